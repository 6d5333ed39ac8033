// SPDX-License-Identifier: GPL-3.0-or-later

// The refresh's wait for its scan: the event loop keeps running (timers, queued calls, repaints)
// until the worker ends; input made meanwhile is dropped, a window's close comes after the wait.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/threads/WorkerHandle.h"
#include "platform/ui/NonInteractiveWait.h"

#ifdef KESTOVA_HAVE_QPA
#include <qpa/qwindowsysteminterface.h>
#endif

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

#ifdef KESTOVA_HAVE_QPA

// Counts the input that reaches it.
class InputRecorder : public QWidget {
public:
    InputRecorder()
    {
        setFocusPolicy(Qt::StrongFocus);
        resize(200, 100);
    }
    int keys = 0;
    int clicks = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

class WaitInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        widget.setFocus();
        window = widget.windowHandle();
        ASSERT_NE(window, nullptr);
    }
    // Input as the window system delivers it: queued, handled when the event loop gets to it.
    void PressKeyAndClick()
    {
        using W = QWindowSystemInterface;
        W::handleKeyEvent<W::AsynchronousDelivery>(window, QEvent::KeyPress, Qt::Key_Down,
                                                   Qt::NoModifier);
        W::handleKeyEvent<W::AsynchronousDelivery>(window, QEvent::KeyRelease, Qt::Key_Down,
                                                   Qt::NoModifier);
        const QPointF at(20, 20);
        W::handleMouseEvent<W::AsynchronousDelivery>(window, at, window->mapToGlobal(at),
                                                     Qt::LeftButton, Qt::LeftButton,
                                                     QEvent::MouseButtonPress);
        W::handleMouseEvent<W::AsynchronousDelivery>(window, at, window->mapToGlobal(at),
                                                     Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease);
    }
    // Waits for a worker that ends only after `during` has run on the user-interface thread
    // and the loop has gone round twice more (so the input it made has been handled).
    void WaitWhile(const std::function<void()>& during)
    {
        std::atomic<bool> release{false};
        WorkerHandle worker = StartWorker([&] {
            while (!release.load()) std::this_thread::yield();
        });
        QTimer::singleShot(0, &widget, [&] {
            during();
            QTimer::singleShot(0, &widget, [&] {
                QTimer::singleShot(0, &widget, [&] { release = true; });
            });
        });
        NonInteractiveWait::Until(worker);
    }
    static void Settle()
    {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }

    InputRecorder widget;
    QWindow* window = nullptr;
};

TEST_F(WaitInput, InputMadeDuringTheWaitIsDroppedNotReplayedAfterIt)
{
    WaitWhile([&] { PressKeyAndClick(); });
    Settle();
    EXPECT_EQ(widget.keys, 0) << "a key pressed during the wait";
    EXPECT_EQ(widget.clicks, 0) << "a click made during the wait";
    // Once the wait is over, input reaches the window again.
    PressKeyAndClick();
    Settle();
    EXPECT_EQ(widget.keys, 1);
    EXPECT_EQ(widget.clicks, 1);
}

TEST_F(WaitInput, AWindowClosedDuringTheWaitClosesAfterIt)
{
    bool visibleDuringWait = false;
    WaitWhile([&] {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window);
        QTimer::singleShot(0, &widget, [&] { visibleDuringWait = widget.isVisible(); });
    });
    EXPECT_TRUE(visibleDuringWait);
    Settle();
    EXPECT_FALSE(widget.isVisible());
}

#endif

}  // namespace
