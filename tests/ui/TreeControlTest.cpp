// The tree control's item operations, and ids that outlive nothing but their item.
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "platform/ui/TreeControl.h"

namespace {

// Constructors raise this and destructors lower it, so a test can tell whether the tree has
// released its records.
int g_liveRecords = 0;

class NamedRecord : public TreeItemPayload {
public:
    explicit NamedRecord(std::string n) : name(std::move(n)) { ++g_liveRecords; }
    ~NamedRecord() override { --g_liveRecords; }
    std::string name;
};

std::unique_ptr<TreeItemPayload> Rec(const std::string& name)
{
    return std::make_unique<NamedRecord>(name);
}

std::string NameOf(TreeControl& tree, QTreeWidgetItem* item)
{
    auto* record = static_cast<NamedRecord*>(tree.ItemData(item));
    return record ? record->name : std::string("<none>");
}

std::vector<std::string> ChildNames(TreeControl& tree, QTreeWidgetItem* item)
{
    std::vector<std::string> names;
    for (int i = 0; i < item->childCount(); ++i) names.push_back(NameOf(tree, item->child(i)));
    return names;
}

class TreeControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is global and outlives each fixture, so every test starts it again from
        // zero.
        g_liveRecords = 0;
        // The provider must accept null, because an item whose record was taken still has a text
        // to show.
        tree.SetTextProvider([](const TreeItemPayload* p) {
            return p ? QString::fromStdString(static_cast<const NamedRecord*>(p)->name) : QString();
        });
        tree.resize(300, 200);
    }
    TreeControl tree;
};

TEST_F(TreeControlTest, ItemsGoAfterTheLastSiblingAndShowTheirRecordsText)
{
    QTreeWidgetItem* root = tree.InsertItem(nullptr, Rec("root"), true);
    tree.InsertItem(root, Rec("b"), false);
    // Records are held by unique_ptr and cannot be copied out of a braced list, so the lambda
    // fills a vector by moving them in and returns it.
    tree.InsertItems(root, [] {
        std::vector<TreeControl::NewItem> items;
        items.push_back({Rec("a"), true});
        items.push_back({Rec("c"), false});
        return items;
    }());
    tree.InsertItem(root, Rec("d"), true);
    // The order is that of insertion, not of the alphabet: b was there first, the batch a, c
    // follows it, and d comes last.
    EXPECT_EQ(ChildNames(tree, root), (std::vector<std::string>{"b", "a", "c", "d"}));
    EXPECT_EQ(root->child(1)->text(0), "a");
    // The root counts as an item too: 1 + 4 = 5.
    EXPECT_EQ(tree.ItemCount(), 5u);
}

TEST_F(TreeControlTest, IdsFindTheirItemUntilItIsDeletedWithItsSubtree)
{
    QTreeWidgetItem* root = tree.InsertItem(nullptr, Rec("root"), true);
    QTreeWidgetItem* child = tree.InsertItem(root, Rec("child"), true);
    QTreeWidgetItem* grandchild = tree.InsertItem(child, Rec("grandchild"), false);
    // The ids are read while all three items exist. After DeleteItem the pointers child and
    // grandchild dangle, and only the ids may still be used to ask about them.
    const auto rootId = tree.IdOf(root), childId = tree.IdOf(child), grandId = tree.IdOf(grandchild);
    EXPECT_NE(rootId, childId);
    EXPECT_EQ(tree.FindById(grandId), grandchild);
    tree.DeleteItem(child);
    EXPECT_EQ(tree.FindById(childId), nullptr);
    EXPECT_EQ(tree.FindById(grandId), nullptr);
    EXPECT_EQ(tree.FindById(rootId), root);
    EXPECT_EQ(g_liveRecords, 1) << "records are released with their items";
    // A new item never takes an old id.
    QTreeWidgetItem* again = tree.InsertItem(root, Rec("child"), true);
    EXPECT_NE(tree.IdOf(again), childId);
    EXPECT_EQ(tree.FindById(TreeControl::kNoItem), nullptr);
}

TEST_F(TreeControlTest, DeleteChildrenKeepsTheItemAndDeleteAllEmptiesTheTree)
{
    QTreeWidgetItem* root = tree.InsertItem(nullptr, Rec("root"), true);
    tree.InsertItem(root, Rec("x"), true);
    tree.InsertItem(root, Rec("y"), true);
    // Three items become one: both children go, and the root stays with its own record.
    tree.DeleteChildItems(root);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(tree.ItemCount(), 1u);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.ItemCount(), 0u);
    EXPECT_EQ(g_liveRecords, 0);
}

TEST_F(TreeControlTest, IndicatorAndExpandedOnceAreThePrograms)
{
    QTreeWidgetItem* root = tree.InsertItem(nullptr, Rec("root"), true);
    QTreeWidgetItem* leaf = tree.InsertItem(root, Rec("leaf"), false);
    EXPECT_TRUE(tree.HasChildrenIndicator(root));
    EXPECT_FALSE(tree.HasChildrenIndicator(leaf));
    // The indicator is a flag of its own: the leaf still has no child items, yet it must now
    // report that it has children.
    tree.SetHasChildren(leaf, true);
    EXPECT_TRUE(tree.HasChildrenIndicator(leaf));
    EXPECT_FALSE(tree.IsExpandedOnce(root));
    tree.SetExpandedOnce(root);
    EXPECT_TRUE(tree.IsExpandedOnce(root));
}

TEST_F(TreeControlTest, TakenRecordsLeaveTheItemWithout)
{
    QTreeWidgetItem* root = tree.InsertItem(nullptr, Rec("root"), true);
    // The returned record is not kept, so it is destroyed at once and the live count falls to 0
    // although the item itself stays in the tree.
    tree.TakeItemData(root);
    EXPECT_EQ(tree.ItemData(root), nullptr);
    EXPECT_EQ(g_liveRecords, 0);
    EXPECT_EQ(root->text(0), "");
}

TEST_F(TreeControlTest, SortChildrenUsesTheComparatorAndKeepsExpandedRows)
{
    QTreeWidgetItem* root = tree.InsertItem(nullptr, Rec("root"), true);
    for (const char* n : {"delta", "alpha", "charlie", "bravo"}) tree.InsertItem(root, Rec(n), true);
    // Insertion order is delta, alpha, charlie, bravo, so index 2 is charlie.
    QTreeWidgetItem* charlie = root->child(2);
    tree.InsertItem(charlie, Rec("inner"), false);
    root->setExpanded(true);
    charlie->setExpanded(true);
    // The comparator is three-way, like std::string::compare: negative, zero or positive, not a
    // bool.
    tree.SortChildren(root, [](const TreeItemPayload* a, const TreeItemPayload* b) {
        return static_cast<const NamedRecord*>(a)->name.compare(
            static_cast<const NamedRecord*>(b)->name);
    });
    EXPECT_EQ(ChildNames(tree, root),
              (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
    EXPECT_TRUE(charlie->isExpanded());
    // Comparing pointers shows that sorting moved the existing item and did not build a new one,
    // so pointers held by callers stay good.
    EXPECT_EQ(root->child(2), charlie);
}

TEST_F(TreeControlTest, IconsFollowTheExpandedState)
{
    QPixmap closedPixmap(16, 16), openPixmap(16, 16);
    closedPixmap.fill(Qt::red);
    openPixmap.fill(Qt::blue);
    tree.SetFolderIcons(QIcon(closedPixmap), QIcon(openPixmap));
    QTreeWidgetItem* root = tree.InsertItem(nullptr, Rec("root"), true);
    tree.InsertItem(root, Rec("child"), false);
    // Reads the centre pixel of the icon afresh on each call, so the same lambda serves before and
    // after expanding.
    const auto color = [&] {
        return root->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8);
    };
    EXPECT_EQ(color(), QColor(Qt::red));
    root->setExpanded(true);
    EXPECT_EQ(color(), QColor(Qt::blue));
}

// Adds 40 top-level rows to a shown tree. At 200 pixels high they could all fit only if each were
// 5 pixels or less, so there is something to scroll.
class TreeGeometryTest : public TreeControlTest {
protected:
    void SetUp() override
    {
        TreeControlTest::SetUp();
        for (int i = 0; i < 40; ++i) tree.InsertItem(nullptr, Rec("row" + std::to_string(i)), false);
        tree.show();
        // Row rectangles and hit tests need a laid-out window. A fatal failure here makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }
};

TEST_F(TreeGeometryTest, RowsSpanTheViewportAndHitTestFindsThem)
{
    QTreeWidgetItem* first = tree.FirstVisibleItem();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NameOf(tree, first), "row0");
    QTreeWidgetItem* second = tree.NextVisibleItem(first);
    EXPECT_EQ(NameOf(tree, second), "row1");
    const QRect r0 = tree.RowRect(first), r1 = tree.RowRect(second);
    EXPECT_EQ(r0.left(), 0);
    EXPECT_EQ(r0.width(), tree.viewport()->width());
    // QRect::bottom() is the last pixel inside the rectangle, so touching rows differ by one: a
    // row from 0 to 19 is followed by one whose top is 20.
    EXPECT_EQ(r1.top(), r0.bottom() + 1);
    // At the right edge of a row, whatever the text width.
    EXPECT_EQ(tree.HitTest(QPoint(tree.viewport()->width(), r1.center().y())), second);
}

TEST_F(TreeGeometryTest, ScrollPositionCountsRows)
{
    std::vector<std::pair<int, int>> moves;
    QObject::connect(&tree, &TreeControl::RowsScrolled, &tree,
                     [&](int before, int after) { moves.emplace_back(before, after); });
    tree.SetScrollRow(3);
    EXPECT_EQ(tree.ScrollRow(), 3);
    EXPECT_EQ(NameOf(tree, tree.FirstVisibleItem()), "row3");
    // The size is asserted before moves[0] is read. A jump of three rows must arrive as one
    // signal, (0, 3), not as three single steps.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(0, 3));
}

TEST_F(TreeGeometryTest, NothingBelowTheLastRow)
{
    tree.DeleteAllItems();
    tree.InsertItem(nullptr, Rec("only"), false);
    // The single row sits at the top, so a point 2 pixels above the viewport's lower edge is in
    // the empty space and must hit no item.
    EXPECT_EQ(tree.HitTest(QPoint(5, tree.viewport()->height() - 2)), nullptr);
}

}  // namespace
