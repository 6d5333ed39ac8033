// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Holds a worker at a known point: the worker calls Pass(), which blocks until the test calls
// Open(); WaitUntilHeld() returns once a worker is blocked there. Once open, Pass() returns at once.

#include <condition_variable>
#include <mutex>

class WorkerGate {
public:
    void Pass()
    {
        std::unique_lock guard(m_lock);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return m_open; });
    }
    void WaitUntilHeld()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_held; });
    }
    void Open()
    {
        {
            std::lock_guard guard(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_open = false;
};
