// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/threads/WorkerHandle.h"

#include <system_error>
#include <thread>

// Lets callers wait for detached threads through a State held jointly by the thread and its
// handles, so it lasts until the last of them lets go. The thread sets the done flag under the
// lock and then notifies; waiters test that flag under the same lock, so an end that came before
// the wait is not missed. A handle without a State counts as ended.
bool WorkerHandle::IsDone() const
{
    if (!m_state) return true;
    std::lock_guard guard(m_state->lock);
    return m_state->done;
}

void WorkerHandle::Wait() const
{
    if (!m_state) return;
    std::unique_lock guard(m_state->lock);
    m_state->ended.wait(guard, [this] { return m_state->done; });
}

bool WorkerHandle::WaitUntil(std::chrono::steady_clock::time_point deadline) const
{
    if (!m_state) return true;
    std::unique_lock guard(m_state->lock);
    // The result is the flag itself, so a worker that ended right at the deadline still counts.
    return m_state->ended.wait_until(guard, deadline, [this] { return m_state->done; });
}

WorkerHandle StartWorker(std::function<void()> body)
{
    auto state = std::make_shared<WorkerHandle::State>();
    try {
        std::thread([state, body = std::move(body)]() mutable {
            body();
            body = nullptr;  // the body's references go before anyone learns that we ended
            std::lock_guard guard(state->lock);
            state->done = true;
            state->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return WorkerHandle();
    }
    return WorkerHandle(std::move(state));
}

bool WaitForWorkers(const std::vector<WorkerHandle>& handles, std::chrono::milliseconds limit)
{
    // One deadline for all handles: with a limit of 500 ms, a first wait of 300 ms leaves 200 ms
    // for the rest.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (const WorkerHandle& handle : handles)
        if (!handle.WaitUntil(deadline)) return false;
    return true;
}
