// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Work shared among a few threads, the calling thread among them.
//
// A thread the system will not start (too many processes, no memory for its stack) is not an
// error here: the work it would have done runs on the threads that did start, so a caller gets
// the same result with less parallelism and never sees std::system_error.
//
// Threading: a HelperThreads object belongs to the thread that made it, which starts and joins
// its helpers; the work runs on several threads at once and must be safe for that. Nothing
// outlives the call or the object: every helper is joined before RunShares returns and before
// a HelperThreads object is destroyed.

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

class HelperThreads {
public:
    HelperThreads() = default;
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;
    ~HelperThreads() { Join(); }

    // Starts up to `count` threads, the i-th running work(i) for i = 0 .. count - 1, and stops
    // at the first one the system refuses. Returns how many started.
    size_t Start(size_t count, const std::function<void(size_t)>& work);
    // Waits for every started thread to end.
    void Join();

private:
    std::vector<std::thread> m_threads;
};

// Runs work(share) for every share in [0, shares) and returns when all have run: share 0 and
// any share whose thread could not start run on the calling thread. No share runs twice.
void RunShares(size_t shares, const std::function<void(size_t share)>& work);
