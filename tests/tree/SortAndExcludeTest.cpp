// SPDX-License-Identifier: GPL-3.0-or-later

// Include and exclude, the five sorts, and the order handed down at first expansion.
#include "TreeHarness.h"
#include "engine/FolderOrder.h"
#include "resources/CommandIds.h"

namespace {

class SortAndExclude : public TreeHarness {
protected:
    void SetUp() override
    {
        TreeHarness::SetUp();
        // Sizes and counts chosen so that each order differs: Alpha 100 B in 1 file, Beta 300 B
        // in 3 files, Gamma 200 B in 10 files.
        fixture.DenseFile("Alpha/a", 100);
        for (int i = 0; i < 3; ++i) fixture.DenseFile("Beta/b" + std::to_string(i), 100);
        for (int i = 0; i < 10; ++i) fixture.DenseFile("Gamma/g" + std::to_string(i), 20);
        fixture.DenseFile("Alpha/Inner/x", 5);
        fixture.Folder("Alpha/Big");
        fixture.DenseFile("Alpha/Big/y", 50);
        ScanAndWait(fixture.Path());
        ExpandAndSettle(Root());
        tree().SelectItem(Root());
    }
    std::vector<std::string> Names(FolderNode* parent)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < parent->ChildCount(); ++i) names.emplace_back(parent->Child(i)->Name());
        return names;
    }
    // The children in the reverse of their order, so that ties have an order of their own to keep.
    void Reverse(FolderNode* parent)
    {
        tree().ReorderChildren(parent, [](std::vector<FolderNode*>& children) {
            std::reverse(children.begin(), children.end());
        });
    }
    std::string Order(FolderNode* parent)
    {
        std::string order;
        for (size_t i = 0; i < parent->ChildCount(); ++i) order.append(Data(parent->Child(i))->Name()).append(" ");
        return order;
    }
};

TEST_F(SortAndExclude, EachSortOrdersTheSelectedFoldersChildren)
{
    EXPECT_EQ(Order(Root()), "Alpha Beta Gamma ") << "a first expansion sorts by name";
    const std::pair<int, const char*> cases[] = {
        {Cmd::ID_SORT_FILE_SIZE, "Beta Gamma Alpha "},
        {Cmd::ID_SORT_FILE_COUNT, "Gamma Beta Alpha "},
        {Cmd::ID_SORT_TOTAL_SIZE, "Gamma Beta Alpha "},  // 10 files take 10 clusters
        {Cmd::ID_SORT_NAME, "Alpha Beta Gamma "},
    };
    for (const auto& [command, order] : cases) {
        Run(command);
        EXPECT_EQ(Order(Root()), order) << command;
    }
}

TEST_F(SortAndExclude, AnOrderChosenAboveSpreadsOneLevelAtEachFirstExpansion)
{
    Run(Cmd::ID_SORT_FILE_SIZE);
    FolderNode* alpha = Child(Root(), "Alpha");
    ExpandAndSettle(alpha);
    EXPECT_EQ(Order(alpha), "Big Inner ");
    EXPECT_EQ(Data(alpha)->SortOrder(), SORT_FILE_SIZE);
    // Only the parent is asked: Alpha's own order now decides for its children.
    tree().SelectItem(alpha);
    Run(Cmd::ID_SORT_NAME);
    EXPECT_EQ(Order(alpha), "Big Inner ");
    EXPECT_EQ(Data(Root())->SortOrder(), SORT_FILE_SIZE);
}

TEST_F(SortAndExclude, ExcludingMarksTheFolderAndItsListedDescendantsOnly)
{
    FolderNode* alpha = Child(Root(), "Alpha");
    tree().SelectItem(alpha);
    Run(Cmd::ID_EXCLUDE_FROM_CHART);
    EXPECT_TRUE(Data(alpha)->IsExcluded());
    EXPECT_FALSE(Data(Child(Root(), "Beta"))->IsExcluded());
    EXPECT_FALSE(Data(Root())->IsExcluded());
    // Folders listed later start included, whatever their parent.
    ExpandAndSettle(alpha);
    EXPECT_FALSE(Data(Child(alpha, "Inner"))->IsExcluded());

    tree().SelectItem(Root());
    Run(Cmd::ID_EXCLUDE_FROM_CHART);
    for (FolderNode* item : {Root(), alpha, Child(alpha, "Inner"), Child(Root(), "Gamma")})
        EXPECT_TRUE(Data(item)->IsExcluded()) << Data(item)->Name();
    Run(Cmd::ID_INCLUDE_IN_CHART);
    for (FolderNode* item : {Root(), alpha, Child(alpha, "Inner"), Child(Root(), "Gamma")})
        EXPECT_FALSE(Data(item)->IsExcluded()) << Data(item)->Name();
}

TEST_F(SortAndExclude, FoldersWithoutStatisticsCompareEqualAndNamesStillSort)
{
    fixture.Folder("Delta");
    fixture.Folder("Alpha2");
    tree().SelectItem(Root());
    Run(Cmd::ID_REFRESH);  // re-lists the root's subfolders, unscanned ones included
    Run(Cmd::ID_SORT_NAME);
    EXPECT_EQ(Order(Root()), "Alpha Alpha2 Beta Delta Gamma ");
    Run(Cmd::ID_SORT_FILE_SIZE);  // the refresh scanned them all: empty folders go last
    EXPECT_EQ(Order(Root()).substr(0, 17), "Beta Gamma Alpha ");
}

TEST_F(SortAndExclude, TheNameSortIsTheStableOrderOfFoldedNames)
{
    // Long names sharing their first 16 bytes, names of exactly 16, names equal but for case,
    // punctuation between the cases, bytes beyond ASCII.
    const std::vector<std::string> names = {
        "abcdefghijklmnopq", "ABCDEFGHIJKLMNOPq", "abcdefghijklmnop", "abcdefghijklmnoP",
        "abcdefghijklmnopa", "abcdefghijklmnopZ", "abcdefghijklmnopqr", "abcdefghijklmno",
        "abc", "ABD", "ab", "a", "\xc3\xa9t\xc3\xa9", "z", "Z_", "_", "~", "\x80", "\xff", "A"};
    for (const std::string& name : names) fixture.Folder("Names/" + name);
    tree().SelectItem(Root());
    Run(Cmd::ID_REFRESH);
    FolderNode* parent = Child(Root(), "Names");
    ASSERT_NE(parent, nullptr);
    ExpandAndSettle(parent);
    ASSERT_EQ(parent->ChildCount(), names.size());
    for (int round = 0; round < 2; ++round) {
        Reverse(parent);
        std::vector<std::string> expected = Names(parent);
        std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return FoldedName(a) < FoldedName(b);
        });
        tree().SelectItem(parent);
        Run(Cmd::ID_SORT_NAME);
        EXPECT_EQ(Names(parent), expected) << "round " << round;
        EXPECT_EQ(tree().Model().Inconsistency(), "");
    }
}

TEST_F(SortAndExclude, FoldersOfEqualTotalsKeepTheirOrderInEachSort)
{
    // Equal sizes, counts and (for the empty ones) no newest file: ties in every order.
    fixture.DenseFile("Ties/t1/f", 100);
    fixture.DenseFile("Ties/t2/f", 100);
    fixture.DenseFile("Ties/t3/f", 300);
    fixture.DenseFile("Ties/t4/f", 100);
    fixture.Folder("Ties/t5");
    fixture.DenseFile("Ties/t6/f", 300);
    fixture.Folder("Ties/t7");
    ScanAndWait(fixture.Path());
    tree().SelectItem(Root());
    Run(Cmd::ID_REFRESH);
    FolderNode* parent = Child(Root(), "Ties");
    ASSERT_NE(parent, nullptr);
    ExpandAndSettle(parent);
    const std::string base = fixture.Path() + "Ties/";
    const std::pair<int, int (*)(const FolderTotals*, const FolderTotals*)> orders[] = {
        {Cmd::ID_SORT_FILE_SIZE, CompareFileSize},
        {Cmd::ID_SORT_TOTAL_SIZE, CompareTotalSize},
        {Cmd::ID_SORT_FILE_COUNT, CompareFileCount},
        {Cmd::ID_SORT_DAYS_OLD, CompareDaysOld}};
    for (const auto& [command, compare] : orders) {
        Reverse(parent);
        std::vector<std::string> expected = Names(parent);
        std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
            const FolderTotals x = Totals(base + a + "/"), y = Totals(base + b + "/");
            return compare(&x, &y) < 0;
        });
        tree().SelectItem(parent);
        Run(command);
        EXPECT_EQ(Names(parent), expected) << command;
        EXPECT_EQ(tree().Model().Inconsistency(), "");
    }
}

}  // namespace
