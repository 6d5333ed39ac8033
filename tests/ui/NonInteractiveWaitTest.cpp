// The refresh's wait for its scan: the event loop keeps running (timers, queued calls, repaints)
// until the worker ends.
#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/threads/WorkerHandle.h"
#include "platform/ui/NonInteractiveWait.h"

namespace {

TEST(NonInteractiveWait, TimersRunWhileTheWorkerIsHeld)
{
    std::atomic<bool> timerFired{false};
    // The worker ends only after the user-interface thread has run a timer: a wait that blocked
    // the thread would never return.
    WorkerHandle worker = StartWorker([&] {
        while (!timerFired.load()) std::this_thread::yield();
    });
    QTimer::singleShot(0, [&] { timerFired = true; });
    NonInteractiveWait::Until(worker);
    EXPECT_TRUE(worker.IsDone());
    EXPECT_TRUE(timerFired.load());
}

TEST(NonInteractiveWait, ReturnsAtOnceForEndedOrInvalidWorkers)
{
    WorkerHandle ended = StartWorker([] {});
    ended.Wait();
    NonInteractiveWait::Until(ended);
    NonInteractiveWait::Until(WorkerHandle());
    SUCCEED();
}

TEST(NonInteractiveWait, WorkerEndingBeforeTheLoopStartsStillEndsTheWait)
{
    for (int i = 0; i < 50; ++i) {
        WorkerHandle quick = StartWorker([] {});
        NonInteractiveWait::Until(quick);
        EXPECT_TRUE(quick.IsDone());
    }
}

}  // namespace
