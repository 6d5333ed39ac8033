// SPDX-License-Identifier: GPL-3.0-or-later

// Work shared among threads: every share runs once, also when no thread may start.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads/SharedWork.h"
#include "tests/support/ChildProcess.h"

namespace {

// Which shares ran, and on how many threads, as "0 1 2 ... / threads N".
std::string RunAndDescribe(size_t shares)
{
    std::vector<int> runs(shares, 0);
    std::mutex lock;
    std::vector<std::thread::id> threads;
    RunShares(shares, [&](size_t share) {
        std::lock_guard guard(lock);
        ++runs[share];
        if (std::find(threads.begin(), threads.end(), std::this_thread::get_id()) == threads.end())
            threads.push_back(std::this_thread::get_id());
    });
    std::string out;
    for (size_t s = 0; s < shares; ++s) out += std::to_string(runs[s]) + " ";
    return out + "/ threads " + std::to_string(threads.size());
}

}  // namespace

TEST(SharedWorkTest, EveryShareRunsOnceOnItsOwnThread)
{
    EXPECT_EQ(RunAndDescribe(0), "/ threads 0");
    EXPECT_EQ(RunAndDescribe(1), "1 / threads 1");
    EXPECT_EQ(RunAndDescribe(4), "1 1 1 1 / threads 4");
}

TEST(SharedWorkTest, SharesWhoseThreadCannotStartRunOnTheCaller)
{
    // No new thread may start: the user's process count is at its limit (as nobody, since the
    // limit does not bind root).
    const auto result = RunInChild([]() -> std::string {
        if (geteuid() == 0 && !BecomeNobody()) return "skip";
        const rlimit one{1, 1};
        if (setrlimit(RLIMIT_NPROC, &one) != 0) return "skip";
        HelperThreads helpers;
        const size_t started = helpers.Start(3, [](size_t) {});
        return std::to_string(started) + " | " + RunAndDescribe(5);
    });
    ASSERT_TRUE(result);
    if (*result == "skip") GTEST_SKIP() << "cannot limit the number of threads here";
    EXPECT_EQ(*result, "0 | 1 1 1 1 1 / threads 1");
}
