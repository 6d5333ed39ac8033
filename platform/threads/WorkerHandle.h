// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Worker threads whose end can be waited for after the thread itself has gone.
//
// StartWorker runs a body on a new, detached std::thread. The returned handle shares a small
// completion object with the thread: the thread marks it done as the very last thing it does, and
// any number of copies of the handle, on any thread, may wait for that, with or without a limit.
// A handle outlives its thread and the thread outlives nothing but its body's own references.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class WorkerHandle {
public:
    WorkerHandle() = default;

    bool IsValid() const { return m_state != nullptr; }
    bool IsDone() const;
    // Waits without limit.
    void Wait() const;
    // True if the worker had ended by the deadline.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) const;

private:
    friend WorkerHandle StartWorker(std::function<void()> body);
    struct State {
        mutable std::mutex lock;
        mutable std::condition_variable ended;
        bool done = false;
    };
    explicit WorkerHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::shared_ptr<State> m_state;
};

// An invalid handle when no thread could be created.
WorkerHandle StartWorker(std::function<void()> body);

// Waits for every handle with one overall limit; true if all had ended in time. Any number of
// handles; invalid handles count as ended.
bool WaitForWorkers(const std::vector<WorkerHandle>& handles, std::chrono::milliseconds limit);

// Asks `question` on a worker and waits at most `limit` for the answer: nothing when it did not
// come in time (a mount that does not answer, a dead network share) or no thread could start.
// A worker that never returns stays blocked where it is, holding only its own copy of the
// question; the caller goes on.
template <typename T>
std::optional<T> AskWithTimeout(std::function<T()> question, std::chrono::milliseconds limit)
{
    auto answer = std::make_shared<std::optional<T>>();
    auto lock = std::make_shared<std::mutex>();
    const WorkerHandle worker = StartWorker([question = std::move(question), answer, lock] {
        T value = question();
        std::lock_guard guard(*lock);
        *answer = std::move(value);
    });
    if (!worker.IsValid() || !worker.WaitUntil(std::chrono::steady_clock::now() + limit))
        return std::nullopt;
    std::lock_guard guard(*lock);
    return *answer;
}
