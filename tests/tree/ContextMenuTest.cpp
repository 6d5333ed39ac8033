// SPDX-License-Identifier: GPL-3.0-or-later

// The tree's context menu: a right click selects the row under the pointer before the menu
// shows; the keyboard opens it at the selected row; its items are those of menu 135, enabled
// as the command route's update handlers say, and a chosen item acts on the selected row.
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include "TreeHarness.h"
#include "resources/CommandIds.h"

namespace {

// A tree with one update rule of its own, so that the menu can be seen to follow the route:
// top-level rows cannot be deleted.
class GuardedTreeView : public CDorvaneView {
public:
    using CDorvaneView::CDorvaneView;
    bool OnUpdateCommand(CommandUpdate& update) override
    {
        // Other commands keep the view's own rules, so the delete item alone differs.
        if (update.Id() != Cmd::ID_DELETE_FOLDER) return CDorvaneView::OnUpdateCommand(update);
        update.MarkHandled();
        const FolderNode* selected = Tree().SelectedItem();
        // Off both with no selection and for a row without a parent, which is what makes a
        // top-level row differ from its children.
        update.Enable(selected && selected->Parent());
        return true;
    }
};

struct MenuItem {
    std::string text;
    bool enabled;
    // Compares text and enabled state, so whole menus can be checked with one `EXPECT_EQ`.
    bool operator==(const MenuItem&) const = default;
};

// Lets GoogleTest print readable items when two menus differ.
std::ostream& operator<<(std::ostream& out, const MenuItem& item)
{
    return out << item.text << (item.enabled ? "" : " (disabled)");
}

}  // namespace

class ContextMenu : public TreeHarness {
protected:
    CDorvaneView* MakeView(QWidget* parent) override { return new GuardedTreeView(parent); }

    void SetUp() override
    {
        TreeHarness::SetUp();
        ShowWindow();
        ExpandAndSettle(Root());
        // Takes the place of showing the menu: it records what would have been shown and, when
        // `choose` is set, triggers that item at once. Tests therefore set `choose` before they
        // open the menu.
        services->popupMenu = [this](QMenu& menu, const QPoint& globalPos) {
            ++shown;
            shownAt = globalPos;
            // Taken at this moment, not after the event, to prove that the selection changed
            // before the menu appeared.
            selectedWhenShown = tree().SelectedItem();
            // A test may open several menus; the list describes the latest, while `shown` counts
            // them all.
            items.clear();
            for (QAction* action : menu.actions())
                items.push_back({action->isSeparator() ? "-" : action->text().toStdString(),
                                 action->isEnabled()});
            if (choose.empty()) return;
            // Compares the raw action text, so `choose` must include the "&" of the shortcut
            // letter.
            for (QAction* action : menu.actions())
                if (action->text().toStdString() == choose) action->trigger();
        };
    }

    QPoint RowCenter(FolderNode* item) { return VisualRect(item).center(); }
    QRect VisualRect(FolderNode* item) { return tree().visualRect(tree().Model().IndexOf(item)); }
    QPoint ToGlobal(QPoint viewportPoint) { return tree().viewport()->mapToGlobal(viewportPoint); }
    // Sends the context-menu request alone, with no mouse press before it, so a changed selection
    // comes from handling the request itself. The point is in viewport coordinates, as
    // `VisualRect` gives them.
    void RightClick(QPoint viewportPoint)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, viewportPoint, ToGlobal(viewportPoint));
        QCoreApplication::sendEvent(tree().viewport(), &event);
    }

    int shown = 0;
    QPoint shownAt;
    FolderNode* selectedWhenShown = nullptr;
    std::vector<MenuItem> items;
    std::string choose;
    // Bound when the fixture is constructed, before `SetUp`, so `services` must already point to
    // its object by then.
    std::vector<std::string>& opened = services->opened;
};

TEST_F(ContextMenu, ARightClickSelectsTheRowUnderThePointerAndExploreOpensIt)
{
    FolderNode* gamma = Child(Root(), "Gamma");
    // Another row is selected first, so that finding Gamma selected can only be the click's doing.
    tree().SelectItem(Child(Root(), "Alpha"));
    choose = "&Explore";
    // Through the window, as the desktop delivers a click, so that the press becomes the
    // context-menu request.
    QTest::mouseClick(frame.windowHandle(), Qt::RightButton, Qt::NoModifier,
                      tree().viewport()->mapTo(&frame, RowCenter(gamma)));
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(selectedWhenShown, gamma);
    EXPECT_EQ(shownAt, ToGlobal(RowCenter(gamma)));
    EXPECT_EQ(opened, std::vector<std::string>{Data(gamma)->Path()});
}

TEST_F(ContextMenu, ARightClickBelowTheLastRowKeepsTheSelection)
{
    FolderNode* beta = Child(Root(), "Beta");
    tree().SelectItem(beta);
    const QPoint below(10, tree().viewport()->height() - 2);
    // Guards the test's premise: if the rows ever filled the viewport, the click would hit one and
    // the test would check something else.
    ASSERT_EQ(tree().HitTest(below), nullptr);
    RightClick(below);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(tree().SelectedItem(), beta);
}

TEST_F(ContextMenu, ItsItemsAreMenu135EnabledByTheUpdatePass)
{
    const std::vector<MenuItem> onChild{
        {"&Start Folder Scan", true}, {"-", true},          {"&Explore", true},
        {"Delete Folder...", true},   {"-", true},          {"&Add to Chart", true},
        {"&Remove from Chart", true}};
    std::vector<MenuItem> onRoot = onChild;
    // Index 3 is "Delete Folder...", which `GuardedTreeView` turns off for the root; the other
    // items must stay the same.
    onRoot[3].enabled = false;

    RightClick(RowCenter(Child(Root(), "Beta")));
    EXPECT_EQ(items, onChild);
    RightClick(RowCenter(Root()));
    EXPECT_EQ(items, onRoot);
}

TEST_F(ContextMenu, AChosenItemGoesToTheTreeEvenWhenTheChartWasActive)
{
    // With the chart active, the command could go to the wrong view; the right click has to make
    // the tree active before the item is triggered.
    frame.SetActiveView(chart);
    FolderNode* alpha = Child(Root(), "Alpha");
    choose = "&Explore";
    RightClick(RowCenter(alpha));
    EXPECT_EQ(frame.GetActiveView(), view);
    EXPECT_EQ(opened, std::vector<std::string>{Data(alpha)->Path()});
}

struct KeyCase {
    const char* name;
    // Receives the tree widget and opens the menu by one keyboard route; both routes must meet the
    // same expectations.
    std::function<void(QWidget& tree)> press;
};

class ContextMenuKey : public ContextMenu, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ContextMenuKey, OpensTheMenuAtTheSelectedRow)
{
    FolderNode* gamma = Child(Root(), "Gamma");
    tree().SelectItem(gamma);
    GetParam().press(tree());
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(tree().SelectedItem(), gamma);
    const QRect row = VisualRect(gamma);
    // The menu hangs from the row's lower left corner. `QRect::bottom()` is the last pixel line
    // inside the row: with top 20 and height 18 it is 37.
    EXPECT_EQ(shownAt, ToGlobal(QPoint(row.left(), row.bottom())));
}

// The last argument names each case, which gives test names ending in "/ShiftF10" and "/MenuKey".
INSTANTIATE_TEST_SUITE_P(
    Key, ContextMenuKey,
    ::testing::Values(KeyCase{"ShiftF10",
                              [](QWidget& tree) {
                                  QTest::keyClick(&tree, Qt::Key_F10, Qt::ShiftModifier);
                              }},
                      KeyCase{"MenuKey",
                              [](QWidget& tree) {
                                  // What the desktop sends for the menu key.
                                  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(),
                                                          tree.mapToGlobal(QPoint()));
                                  // The event carries the tree's own corner as its position, so
                                  // the test passes only if the menu is placed by the selected row
                                  // instead.
                                  QCoreApplication::sendEvent(&tree, &event);
                              }}),
    [](const auto& info) { return std::string(info.param.name); });
