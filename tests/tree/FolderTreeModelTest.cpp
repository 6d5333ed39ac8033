// SPDX-License-Identifier: GPL-3.0-or-later

// The tree control's model on its own: nodes, ids that outlive nothing but their node, paths made
// from names, and the listed rows kept equal to what the view lays out through every change.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QTest>
#include <string>
#include <vector>

#include "tree/TreeControl.h"

namespace {

// Reads the rows the model says are listed, by row number from the top. ViewRows gets the same
// list from Qt's own layout, so comparing the two shows whether the model's bookkeeping still
// follows the view.
std::vector<std::string> ListedNames(const FolderTreeModel& model)
{
    std::vector<std::string> names;
    for (size_t row = 0; row < model.ListedRowCount(); ++row)
        names.emplace_back(model.RowName(row));
    return names;
}

// The rows the view itself lays out, top to bottom.
std::vector<std::string> ViewRows(TreeControl& tree)
{
    std::vector<std::string> names;
    // indexBelow steps to the next row laid out and so passes over the children of collapsed
    // nodes. In an empty model the first index is invalid and the result is an empty list.
    for (QModelIndex index = tree.model()->index(0, 0); index.isValid();
         index = tree.indexBelow(index))
        names.emplace_back(FolderTreeModel::NodeOf(index)->Name());
    return names;
}

// Starts each test with /data/ holding b, a and c, and a holding a1 and a2: six nodes, all
// collapsed. The names are out of alphabetical order so that a sort has something to move.
class FolderTreeModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.resize(300, 200);
        root = tree.InsertItem(nullptr, "/data/", ITEM_ROOT, true);
        // InsertItems returns the new nodes in the order given, so made[0] is b.
        const std::vector<FolderNode*> made = tree.InsertItems(root, Items({"b", "a", "c"}));
        b = made[0];
        a = made[1];
        c = made[2];
        tree.InsertItems(a, Items({"a1", "a2"}));
    }
    static std::vector<TreeControl::NewItem> Items(std::initializer_list<const char*> names)
    {
        std::vector<TreeControl::NewItem> items;
        for (const char* name : names) items.push_back({name, true});
        return items;
    }
    // Called after each change: the rows must equal the view's, and the model's own check must
    // find nothing wrong.
    void ExpectListedMatchesView()
    {
        EXPECT_EQ(ListedNames(tree.Model()), ViewRows(tree));
        EXPECT_EQ(tree.Model().Inconsistency(), "");
    }

    TreeControl tree;
    FolderNode* root = nullptr;
    FolderNode *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(FolderTreeModelTest, NodesGoAfterTheLastSiblingAndMakeTheirPaths)
{
    EXPECT_EQ(root->ChildCount(), 3u);
    EXPECT_EQ(root->Child(1), a);
    EXPECT_EQ(a->Row(), 1u);
    // The path is joined from the names on the way up: "/data/" + "a/" + "a2/". Just the root's
    // name carries its own slashes.
    EXPECT_EQ(a->Child(1)->Path(), "/data/a/a2/");
    EXPECT_EQ(a->Child(1)->Level(), 2);
    EXPECT_EQ(a->Parent(), root);
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(root->Path(), "/data/");
    EXPECT_EQ(tree.ItemText(c), "c");
    EXPECT_EQ(tree.ItemCount(), 6u);
}

TEST_F(FolderTreeModelTest, IdsFindTheirNodeUntilItGoesWithItsSubtree)
{
    // The ids are taken while the nodes exist; after DeleteItem the pointers to a and its children
    // must not be used.
    const auto rootId = tree.IdOf(root), aId = tree.IdOf(a), a1Id = tree.IdOf(a->Child(0));
    EXPECT_NE(rootId, aId);
    EXPECT_EQ(tree.FindById(a1Id), a->Child(0));
    tree.DeleteItem(a);
    EXPECT_EQ(tree.FindById(aId), nullptr);
    EXPECT_EQ(tree.FindById(a1Id), nullptr);
    EXPECT_EQ(tree.FindById(rootId), root);
    // Six nodes less a, a1 and a2 leave three.
    EXPECT_EQ(tree.ItemCount(), 3u);
    EXPECT_EQ(c->Row(), 1u) << "later siblings move up";
    // A slot used again gives a new id: the old one still finds nothing.
    FolderNode* again = tree.InsertItem(root, "d", 0, false);
    EXPECT_EQ(tree.FindById(aId), nullptr);
    EXPECT_EQ(tree.FindById(tree.IdOf(again)), again);
    EXPECT_EQ(tree.FindById(TreeControl::kNoItem), nullptr);
}

TEST_F(FolderTreeModelTest, ListedRowsFollowEveryChangeAsTheViewLaysThemOut)
{
    EXPECT_EQ(ListedNames(tree.Model()), std::vector<std::string>{"/data/"});
    tree.SetExpanded(root, true);
    EXPECT_EQ(ListedNames(tree.Model()), (std::vector<std::string>{"/data/", "b", "a", "c"}));
    tree.SetExpanded(a, true);
    ExpectListedMatchesView();
    // The rows are /data/ 0, b 1, a 2, a1 3, a2 4, c 5: the children of an expanded node push its
    // later siblings down.
    EXPECT_EQ(tree.Model().ListedRowOf(c), 5u);
    // Children appended below an expanded, listed node are listed at once.
    tree.InsertItems(a, Items({"a3"}));
    ExpectListedMatchesView();
    tree.InsertItems(b, Items({"b1"}));  // b is collapsed: nothing listed
    ExpectListedMatchesView();
    // The comparison is three-way, as in string::compare: negative, zero or positive, not a
    // less-than bool.
    tree.SortChildren(root, [](const FolderNode* x, const FolderNode* y) {
        return x->Name().compare(y->Name());
    });
    EXPECT_EQ(ListedNames(tree.Model()),
              (std::vector<std::string>{"/data/", "a", "a1", "a2", "a3", "b", "c"}));
    ExpectListedMatchesView();
    EXPECT_TRUE(tree.IsExpanded(a)) << "a sort keeps the expanded state of the moved rows";
    tree.DeleteChildItems(a);
    ExpectListedMatchesView();
    // Collapsing the root hides everything below it but deletes nothing, so expanding it again
    // brings the rows back.
    tree.SetExpanded(root, false);
    EXPECT_EQ(ListedNames(tree.Model()), std::vector<std::string>{"/data/"});
    tree.SetExpanded(root, true);
    ExpectListedMatchesView();
    tree.DeleteItem(c);
    ExpectListedMatchesView();
    tree.DeleteAllItems();
    EXPECT_EQ(tree.Model().ListedRowCount(), 0u);
}

TEST_F(FolderTreeModelTest, ABulkChangeRebuildsTheRowsOnceAtItsEnd)
{
    // Between Begin and End the listed rows aren't compared, since they are rebuilt at the end;
    // they are read after EndBulkChange.
    tree.Model().BeginBulkChange();
    tree.SetExpanded(root, true);
    tree.SetExpanded(a, true);
    tree.InsertItems(c, Items({"c1"}));
    tree.SetExpanded(c, true);
    tree.Model().EndBulkChange();
    ExpectListedMatchesView();
    // The seven are /data/, b, a, a1, a2, c and c1.
    EXPECT_EQ(ListedNames(tree.Model()).size(), 7u);
}

TEST_F(FolderTreeModelTest, AnIndicatorTurnedOffHidesAnExpandedNodesRows)
{
    tree.SetExpanded(root, true);
    tree.SetExpanded(a, true);
    // The node is not collapsed and its children are not deleted; turning the indicator off is
    // enough to take their rows off the list. The model must agree with the view both then and
    // when it is turned on again.
    tree.SetHasChildren(a, false);
    EXPECT_FALSE(tree.HasChildrenIndicator(a));
    ExpectListedMatchesView();
    tree.SetHasChildren(a, true);
    ExpectListedMatchesView();
}

TEST_F(FolderTreeModelTest, NamesAreBytesAndLongNamesKeepEveryByte)
{
    const std::string invalid = "caf\xe9-\xff\xfe";  // not valid UTF-8
    // 255 bytes is the longest name common Linux file systems allow.
    const std::string longName(255, 'n');
    const std::vector<FolderNode*> made = tree.InsertItems(b, [&] {
        std::vector<TreeControl::NewItem> items;
        items.push_back({invalid, false});
        items.push_back({longName, false});
        return items;
    }());
    // Name and Path must give back the exact bytes; decoding is for the shown text only.
    EXPECT_EQ(made[0]->Name(), invalid);
    EXPECT_EQ(made[0]->Path(), "/data/b/" + invalid + "/");
    EXPECT_EQ(made[1]->Path(), "/data/b/" + longName + "/");
    EXPECT_FALSE(tree.ItemText(made[0]).isEmpty()) << "shown decoded, whatever it decodes to";
}

TEST_F(FolderTreeModelTest, RowsByNumberMatchTheirRectanglesAndHits)
{
    tree.show();
    // Rectangles and hits depend on a real layout, so the window has to be exposed first, and the
    // events pending after the expansion are processed before a rectangle is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.SetExpanded(root, true);
    QCoreApplication::processEvents();
    const QRect second = tree.ListedRowRect(1);
    const QRect shown = tree.visualRect(tree.Model().IndexOf(b));
    EXPECT_EQ(second.top(), shown.top());
    EXPECT_EQ(second.height(), shown.height());
    // ListedRowRect spans the whole viewport, so its width is checked against that and not against
    // the view's item rectangle.
    EXPECT_EQ(second.width(), tree.viewport()->width());
    EXPECT_EQ(tree.HitTest(second.center()), b);
    EXPECT_EQ(tree.FirstVisibleItem(), root);
    EXPECT_EQ(tree.NextVisibleItem(root), b);
    EXPECT_EQ(tree.NextVisibleItem(c), nullptr);
    // Row 3 is c, the last one listed; a pixel below its bottom edge belongs to no row.
    EXPECT_EQ(tree.HitTest(QPoint(5, tree.ListedRowRect(3).bottom() + 1)), nullptr);
}

TEST(FolderTreeModelMemory, ARowCostsItsNodeTwoSlotsAndItsName)
{
    FolderTreeModel model;
    FolderNode* top = model.AppendChildren(nullptr, {{"/data/", true}}, ITEM_ROOT)[0];
    // Expanded before the children are added, so their places among the listed rows are part of
    // the cost measured.
    model.SetExpanded(top, true);
    constexpr size_t kRows = 100000;
    std::vector<FolderTreeModel::NewChild> children(kRows);
    // Starting at 1000000 gives each number seven digits, so every name is 8 bytes long and the
    // first can stand for all.
    for (size_t i = 0; i < kRows; ++i) children[i].name = "f" + std::to_string(1000000 + i);
    const size_t nameBytes = children.front().name.size();
    // The names fit in their strings (no heap of their own); the list of them is freed by the
    // call, so it counts back in.
    const size_t given = children.capacity() * sizeof(FolderTreeModel::NewChild);
    // In glibc uordblks leaves out blocks taken directly with mmap, which large arrays may be;
    // hblkhd adds those.
    const auto heap = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    const size_t before = heap();
    model.AppendChildren(top, std::move(children));
    // The growth of the heap plus the freed input list, spread over the rows. With 8-byte names
    // the limit below is 64 + 8 + 1 = 73 bytes a row.
    const double perRow = (double(heap()) - double(before) + double(given)) / kRows;
    ASSERT_EQ(model.ListedRowCount(), kRows + 1);
    // A 56-byte node, its slot in its parent's list and among the listed rows, and its name:
    // a row shown in a million costs what the view adds (40 bytes) on top of this.
    EXPECT_LE(perRow, 64.0 + nameBytes + 1) << "bytes per row";
    EXPECT_EQ(model.Inconsistency(), "");
}

TEST(FolderTreeModelMemory, TreesAliveAtOnceKeepTheirOwnNodes)
{
    FolderTreeModel first, second;
    FolderNode* a = first.AppendChildren(nullptr, {{"/a/", true}}, ITEM_ROOT)[0];
    FolderNode* b = second.AppendChildren(nullptr, {{"/b/", true}}, ITEM_ROOT)[0];
    FolderNode* a1 = first.AppendChildren(a, {{"one", false}})[0];
    FolderNode* b1 = second.AppendChildren(b, {{"two", false}})[0];
    EXPECT_EQ(a1->Path(), "/a/one/");
    EXPECT_EQ(b1->Path(), "/b/two/");
    EXPECT_EQ(b1->Parent(), b);
    // Ends the life of a and a1. The second model's pointers and ids must still work, and the
    // first must take new nodes after being cleared.
    first.Clear();
    EXPECT_EQ(b->Child(0), b1);
    EXPECT_EQ(second.FindById(second.IdOf(b1)), b1);
    FolderNode* again = first.AppendChildren(nullptr, {{"/c/", true}}, ITEM_ROOT)[0];
    EXPECT_EQ(first.AppendChildren(again, {{"three", false}})[0]->Path(), "/c/three/");
    EXPECT_EQ(b1->Path(), "/b/two/");
}

}  // namespace
