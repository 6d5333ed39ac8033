// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/threads/SharedWork.h"

#include <system_error>

// Runs numbered work on helper threads and leaves to the calling thread whatever no helper took
// up.
size_t HelperThreads::Start(size_t count, const std::function<void(size_t)>& work)
{
    m_threads.reserve(m_threads.size() + count);
    for (size_t i = 0; i < count; ++i) {
        try {
            m_threads.emplace_back(work, i);
        } catch (const std::system_error&) {
            return i;
        }
    }
    return count;
}

void HelperThreads::Join()
{
    for (std::thread& thread : m_threads) thread.join();
    // Emptied so that a second Join, such as the destructor's, does not join a thread twice, which
    // would throw.
    m_threads.clear();
}

void RunShares(size_t shares, const std::function<void(size_t share)>& work)
{
    if (shares == 0) return;
    HelperThreads helpers;
    const size_t started = helpers.Start(shares - 1, [&work](size_t i) { work(i + 1); });
    // With 4 shares and one helper started, the helper runs share 1 and this thread runs 2, 3 and
    // then 0.
    for (size_t share = started + 1; share < shares; ++share) work(share);
    work(0);
    helpers.Join();
}
