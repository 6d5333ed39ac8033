// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/threads/WalkerThread.h"

#include <memory>
#include <new>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Starts a joinable thread with a stack size of its own, passing the body through pthread's void
// pointer as a heap object that the new thread takes over.
constexpr size_t kWalkerStack = 8 << 20;  // the sanitizers' frames are larger
#else
constexpr size_t kWalkerStack = 1 << 20;
#endif

void* RunBody(void* arg)
{
    // Owned from here on, so the body and its captures are destroyed before the thread ends, even
    // for a joiner.
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    (*body)();
    return nullptr;
}

}  // namespace

bool StartWalkerThread(std::function<void()> body, pthread_t& id)
{
    auto* owned = new (std::nothrow) std::function<void()>(std::move(body));
    if (!owned) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete owned;
        return false;
    }
    pthread_attr_setstacksize(&attr, kWalkerStack);
    const int failed = pthread_create(&id, &attr, RunBody, owned);
    pthread_attr_destroy(&attr);
    // RunBody never ran, so the body is still ours; after a successful start it may already be
    // deleted and must not be touched.
    if (failed) delete owned;
    return failed == 0;
}
