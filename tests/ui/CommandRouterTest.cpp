// SPDX-License-Identifier: GPL-3.0-or-later

// Commands travel view -> document -> frame -> application; the first that knows one takes it,
// and a command nobody knows shows disabled.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <string>
#include <vector>

#include "EventWait.h"
#include "platform/ui/CommandRouter.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/View.h"

namespace {

// Sets up a route of two views, a document, a frame and an application, each with a command table
// whose handlers write the target's name to this shared log. Some ids appear in two tables, so the
// log shows which target came first. The fixture connects the targets and makes the first view
// active; the tests then execute ids through the frame's router or trigger its actions. Enabled
// state is read by query, or from an action after an update pass, a menu's aboutToShow or the idle
// timer.
std::vector<std::string> g_log;

constexpr int kViewOnly = 100;
constexpr int kViewChecked = 101;
// In the tables of both the document and the frame, so only the order of the route decides who
// logs.
constexpr int kDocAndFrame = 102;
constexpr int kFrameAndApp = 103;
constexpr int kAppOnly = 104;
// In no table, and outside the application's range too.
constexpr int kNobody = 105;
// Has a handler in the document, but its update handler turns it off, so being handled and being
// enabled can be told apart.
constexpr int kDocDisabled = 106;

class TestView : public View {
public:
    using View::View;
    bool OnCommand(int id) override { return Table().Execute(*this, id); }
    bool OnUpdateCommand(CommandUpdate& u) override { return Table().Update(*this, u); }
    void Run() { g_log.push_back("view"); }
    // Leaves the enabled state alone; the action is still expected to be enabled, because the
    // command has a handler.
    void Checked(CommandUpdate& u)
    {
        u.SetCheck(true);
        u.SetText("Checked text");
    }
    static const CommandTable<TestView>& Table()
    {
        using T = CommandTable<TestView>;
        // Built on the first call and shared by all views of the class; the instance comes in as
        // *this with each call. kViewOnly has no update entry, and its handler alone makes it
        // enabled.
        static const T t{T::On(kViewOnly, &TestView::Run), T::On(kViewChecked, &TestView::Run),
                         T::OnUpdate(kViewChecked, &TestView::Checked)};
        return t;
    }
};

class TestDoc : public Document {
public:
    bool OnCommand(int id) override { return Table().Execute(*this, id); }
    bool OnUpdateCommand(CommandUpdate& u) override { return Table().Update(*this, u); }
    void Run() { g_log.push_back("doc"); }
    void Off(CommandUpdate& u) { u.Enable(false); }
    static const CommandTable<TestDoc>& Table()
    {
        using T = CommandTable<TestDoc>;
        static const T t{T::On(kDocAndFrame, &TestDoc::Run), T::On(kDocDisabled, &TestDoc::Run),
                         T::OnUpdate(kDocDisabled, &TestDoc::Off)};
        return t;
    }
};

class TestFrame : public Frame {
public:
    bool OnCommand(int id) override { return Table().Execute(*this, id); }
    bool OnUpdateCommand(CommandUpdate& u) override { return Table().Update(*this, u); }
    void Run() { g_log.push_back("frame"); }
    static const CommandTable<TestFrame>& Table()
    {
        using T = CommandTable<TestFrame>;
        static const T t{T::On(kDocAndFrame, &TestFrame::Run), T::On(kFrameAndApp, &TestFrame::Run)};
        return t;
    }
};

class TestApp : public CommandTarget {
public:
    bool OnCommand(int id) override { return Table().Execute(*this, id); }
    bool OnUpdateCommand(CommandUpdate& u) override { return Table().Update(*this, u); }
    void Run() { g_log.push_back("app"); }
    // Gets the id, as one handler serves the whole range: 5007 logs "app range 5007".
    void Range(int id) { g_log.push_back("app range " + std::to_string(id)); }
    static const CommandTable<TestApp>& Table()
    {
        using T = CommandTable<TestApp>;
        static const T t{T::On(kFrameAndApp, &TestApp::Run), T::On(kAppOnly, &TestApp::Run),
                         T::OnRange(5000, 5010, &TestApp::Range)};
        return t;
    }
};

class CommandRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is global and outlives each fixture, so entries of an earlier test would spoil
        // the size checks.
        g_log.clear();
        splitter = new QSplitter(&frame);
        first = new TestView(splitter);
        second = new TestView(splitter);
        // Lets a mouse click give the pane the focus, which the test that clicks on panes needs.
        first->setFocusPolicy(Qt::ClickFocus);
        second->setFocusPolicy(Qt::ClickFocus);
        frame.setCentralWidget(splitter);
        doc.AddView(first);
        doc.AddView(second);
        frame.SetDocument(&doc);
        frame.Router().SetApplicationTarget(&app);
        // View commands need an active view to be reached; the second view stays off the route
        // until a test activates it.
        frame.SetActiveView(first);
    }

    // Declared before the frame and so destroyed after it: the frame deletes the splitter and the
    // views as its children while their document still exists.
    TestDoc doc;
    TestFrame frame;
    TestApp app;
    QSplitter* splitter = nullptr;
    TestView* first = nullptr;
    TestView* second = nullptr;
};

struct RouteCase {
    const char* name;
    int id;
    const char* takenBy;  // null: nobody
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RouteCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds the parameter to the existing fixture, so each case starts from the same freshly wired
// route.
class CommandRouteTable : public CommandRouterTest,
                          public ::testing::WithParamInterface<RouteCase> {};

TEST_P(CommandRouteTable, FirstTargetOnTheRouteTakesTheCommand)
{
    const RouteCase& c = GetParam();
    const bool taken = frame.Router().Execute(c.id);
    EXPECT_EQ(taken, c.takenBy != nullptr);
    if (c.takenBy) {
        // Exactly one entry: had the route gone on after the document took kDocAndFrame, "frame"
        // would follow "doc".
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_EQ(g_log[0], c.takenBy);
    } else {
        EXPECT_TRUE(g_log.empty());
    }
    // For these ids, enabled and taken must agree. kDocDisabled is left out of the table because
    // there they differ.
    EXPECT_EQ(frame.Router().QueryState(c.id).IsEnabled(), c.takenBy != nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Route, CommandRouteTable,
    ::testing::Values(RouteCase{"view", kViewOnly, "view"},
                      RouteCase{"document_before_frame", kDocAndFrame, "doc"},
                      RouteCase{"frame_before_application", kFrameAndApp, "frame"},
                      RouteCase{"application", kAppOnly, "app"},
                      RouteCase{"range_handler", 5007, "app range 5007"},
                      RouteCase{"nobody", kNobody, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandRouterTest, UpdateHandlerSetsCheckAndTextOfTheAction)
{
    QAction* action = frame.Router().Action(kViewChecked);
    // Runs the update pass directly, so the test does not wait for the idle timer.
    frame.Router().UpdateAllActions();
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(action->text(), "Checked text");
}

TEST_F(CommandRouterTest, UpdateHandlerCanDisableAHandledCommand)
{
    EXPECT_FALSE(frame.Router().QueryState(kDocDisabled).IsEnabled());
}

TEST_F(CommandRouterTest, ViewCommandsFollowTheActiveView)
{
    // Without an active view the route loses its first stop, and with it kViewOnly.
    frame.SetActiveView(nullptr);
    EXPECT_FALSE(frame.Router().QueryState(kViewOnly).IsEnabled());
    // The document is still on the route through the frame.
    EXPECT_TRUE(frame.Router().QueryState(kDocAndFrame).IsEnabled());
    frame.SetActiveView(second);
    EXPECT_TRUE(frame.Router().QueryState(kViewOnly).IsEnabled());
}

TEST_F(CommandRouterTest, ClickingAPaneMakesItTheActiveView)
{
    frame.resize(400, 300);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // The second pane is clicked first because the first is already active, and clicking that one
    // would prove nothing. The waits allow for focus changes that arrive through the event loop.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return frame.GetActiveView() == second; }));
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return frame.GetActiveView() == first; }));
}

TEST_F(CommandRouterTest, ActionTriggersRouteTheCommand)
{
    frame.Router().Action(kAppOnly)->trigger();
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "app");
}

TEST_F(CommandRouterTest, MenuActionsAreUpdatedBeforeTheMenuOpens)
{
    // No idle pass may run here, or the action could already be disabled before the menu signal is
    // sent.
    frame.Router().SetIdleInterval(0);
    QAction* action = frame.Router().Action(kViewOnly);
    QMenu menu;
    menu.addAction(action);
    frame.Router().WatchMenu(&menu);
    frame.SetActiveView(nullptr);
    EXPECT_TRUE(action->isEnabled()) << "no update pass ran yet";
    // QMenu sends this signal just before it shows; emitting it by hand tests the update without
    // opening a popup.
    emit menu.aboutToShow();
    EXPECT_FALSE(action->isEnabled());
}

TEST_F(CommandRouterTest, IdleTimerUpdatesToolbarActions)
{
    QAction* action = frame.Router().Action(kViewOnly);
    // No menu is watched and no pass is called here, so only the timer can disable the action.
    frame.Router().SetIdleInterval(10);
    frame.SetActiveView(nullptr);
    EXPECT_TRUE(WaitFor([&] { return !action->isEnabled(); }));
}

TEST_F(CommandRouterTest, ActionTextsComeFromTheStringTable)
{
    QAction* action = frame.Router().Action(32774);
    EXPECT_EQ(action->toolTip(), "Start Folder Scan");
    // One string serves both texts: its prompt becomes the status tip and its tooltip part the
    // tool tip.
    EXPECT_EQ(action->statusTip(), "Start scan of the selected folder");
    // A string without a tooltip part shows its prompt.
    EXPECT_EQ(frame.Router().Action(32785)->toolTip(), "Recalc sizes for selected folder");
}

}  // namespace
