// Include and exclude, the five sorts, and the order handed down at first expansion.
#include "TreeHarness.h"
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

}  // namespace
