// SPDX-License-Identifier: GPL-3.0-or-later

// The splash window: what closes it, what it swallows, where it shows, what follows it.
#include <gtest/gtest.h>

#include <QScreen>

#include "ShellHarness.h"

// Counts the key presses that reach one widget.
class KeyPressCounter : public QObject {
  public:
    explicit KeyPressCounter(QObject* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) ++count;
        return false;
    }
    int count = 0;
};

class SplashTest : public ShellHarness {
  protected:
    void SetUp() override
    {
        ShellHarness::SetUp();
        // The sequence after the splash: the dialog only, answered with "&Continue".
        answer = DialogAnswer::Continue;
    }
    FolderNode* FirstItem() { return tree()->Tree().FirstRootItem(); }
};

TEST_F(SplashTest, ShowsTheSplashPictureCentredOnTheWorkAreaWhileTheFrameIsHidden)
{
    Start();
    ASSERT_NE(g_splashWindow, nullptr);
    EXPECT_EQ(g_splashWindow->size(), QSize(520, 317));
    EXPECT_TRUE(g_splashWindow->isVisible());
    // The frame is shown only after its creation, so the picture centres on the screen.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((g_splashWindow->geometry().center() - centre).manhattanLength(), 1);
}

TEST_F(SplashTest, KeyPressClosesTheSplashIsSwallowedAndStartsTheSequence)
{
    Start();
    tree()->Tree().SelectItem(FirstItem());
    CloseSplashWithKey(&tree()->Tree());
    EXPECT_EQ(g_splashWindow, nullptr);
    EXPECT_EQ(dialogs, std::vector<int>{Res::IDD_NEW_USER_TIPS});
    // Once the splash has gone, keys reach the tree again.
    QTest::keyClick(&tree()->Tree(), Qt::Key_Right);
    EXPECT_TRUE(FirstItem()->IsExpanded());
}

TEST_F(SplashTest, EachClosingPressEndsTheSplashAndReachesNothingElse)
{
    struct PressCase {
        const char* name;
        Qt::MouseButton button;  // Qt::NoButton: the key Right, with or without Alt
        Qt::KeyboardModifiers modifiers;
    };
    const PressCase cases[] = {
        {"key", Qt::NoButton, Qt::NoModifier},
        {"alt key", Qt::NoButton, Qt::AltModifier},
        {"left button", Qt::LeftButton, Qt::NoModifier},
        {"right button", Qt::RightButton, Qt::NoModifier},
        {"middle button", Qt::MiddleButton, Qt::NoModifier},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        Start();
        TreeControl& control = tree()->Tree();
        FolderNode* first = FirstItem();
        if (c.button == Qt::NoButton) {
            // Right would open the selected folder.
            control.SelectItem(first);
            // One event: QTest would press Alt on its own first, which closes the splash alone.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, c.modifiers);
            QApplication::sendEvent(&control, &press);
            QCoreApplication::processEvents();
            EXPECT_FALSE(first->IsExpanded());
        } else {
            // A press on the first row would select it.
            control.SelectItem(nullptr);
            control.clearSelection();
            QTest::mousePress(control.viewport(), c.button, c.modifiers,
                              control.visualRect(control.Model().IndexOf(first)).center());
            QCoreApplication::processEvents();
            EXPECT_TRUE(control.selectionModel()->selectedIndexes().isEmpty());
        }
        EXPECT_EQ(g_splashWindow, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.size(), 1u) << "the sequence runs once";
        Stop(false);
    }
}

TEST_F(SplashTest, MouseMovesAndKeyReleasesLeaveTheSplash)
{
    Start();
    QTest::mouseMove(frame(), QPoint(50, 50));
    QTest::mouseMove(g_splashWindow, QPoint(10, 10));
    QTest::keyRelease(frame(), Qt::Key_A);
    QTest::mouseRelease(frame(), Qt::LeftButton, {}, QPoint(50, 50));
    QCoreApplication::processEvents();
    EXPECT_NE(g_splashWindow, nullptr);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(SplashTest, ShortcutsDoNotFireWhileTheSplashShows)
{
    Start();
    frame()->activateWindow();
    const int columns = frame()->Splitter()->GetColumnCount();
    // F6 would move to the next pane; here it only closes the splash.
    View* active = frame()->GetActiveView();
    QTest::keyClick(frame(), Qt::Key_F6);
    QCoreApplication::processEvents();
    EXPECT_EQ(g_splashWindow, nullptr);
    EXPECT_EQ(frame()->GetActiveView(), active);
    EXPECT_EQ(frame()->Splitter()->GetColumnCount(), columns);
}

TEST_F(SplashTest, ClickOnTheSplashItselfClosesIt)
{
    Start();
    QTest::mouseClick(g_splashWindow, Qt::LeftButton, {}, QPoint(100, 100));
    QCoreApplication::processEvents();
    EXPECT_EQ(g_splashWindow, nullptr);
    EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(SplashTest, TheTimerClosesTheSplashWithoutInput)
{
    CSplashWindow::s_displayMilliseconds = 1;
    Start();
    EXPECT_TRUE(WaitFor([] { return g_splashWindow == nullptr; }));
    EXPECT_TRUE(WaitFor([this] { return !dialogs.empty(); }));
    EXPECT_EQ(dialogs, std::vector<int>{Res::IDD_NEW_USER_TIPS});
}

TEST_F(SplashTest, NothingClosesTheSplashWhileItIsBeingShown)
{
    // Showing the picture runs the pending events before the event loop does. A timer already
    // due or a press already queued then must not pull the picture from under its own creation
    // nor start the sequence before the main window is complete: the picture closes at the first
    // tick of the loop instead, and the press reaches nothing else.
    struct Case {
        const char* name;
        bool pressQueued;  // else the display time is 0, so the timer is due at once
    };
    const Case cases[] = {{"timer due", false}, {"press queued", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        QWidget elsewhere;
        KeyPressCounter presses(&elsewhere);
        CSplashWindow::s_displayMilliseconds = c.pressQueued ? 24 * 3600 * 1000 : 0;
        if (c.pressQueued)
            QCoreApplication::postEvent(
                &elsewhere, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
        Start();
        ASSERT_NE(g_splashWindow, nullptr);
        EXPECT_TRUE(g_splashWindow->isVisible());
        EXPECT_TRUE(dialogs.empty()) << "the sequence waits for the event loop";
        EXPECT_TRUE(WaitFor([] { return g_splashWindow == nullptr; }));
        EXPECT_TRUE(WaitFor([this] { return !dialogs.empty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs, std::vector<int>{Res::IDD_NEW_USER_TIPS});
        EXPECT_EQ(presses.count, 0);
        Stop(false);
    }
}

TEST_F(SplashTest, TitleBarPressesCloseTheSplashOtherButtonsDoNot)
{
    struct Case {
        const char* name;
        QEvent::Type type;
        Qt::MouseButton button;
        bool closes;
    };
    const Case cases[] = {
        {"title bar, left", QEvent::NonClientAreaMouseButtonPress, Qt::LeftButton, true},
        {"title bar, right", QEvent::NonClientAreaMouseButtonPress, Qt::RightButton, true},
        {"title bar, middle", QEvent::NonClientAreaMouseButtonPress, Qt::MiddleButton, true},
        {"back button", QEvent::MouseButtonPress, Qt::BackButton, false},
        {"title bar release", QEvent::NonClientAreaMouseButtonRelease, Qt::LeftButton, false},
        {"double click", QEvent::MouseButtonDblClick, Qt::LeftButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        QMouseEvent event(c.type, QPointF(5, 5), QPointF(5, 5), c.button, c.button, Qt::NoModifier);
        QApplication::sendEvent(frame(), &event);
        EXPECT_EQ(g_splashWindow == nullptr, c.closes);
        Stop(false);
    }
}

TEST_F(SplashTest, ClosingTheFrameWhileTheSplashShowsEndsBothWithoutTheSequence)
{
    Start();
    frame()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(g_splashWindow, nullptr);
    EXPECT_TRUE(dialogs.empty());
}
