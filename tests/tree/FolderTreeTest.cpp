// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree's items: top-level items, lazy listing, probes, search and pruning.
#include <QHelpEvent>
#include <QToolTip>

#include "TreeHarness.h"
#include "engine/FolderOrder.h"

namespace {

using FolderTree = TreeHarness;

TEST_F(FolderTree, AddRootItemEndsThePathWithASlashForTheCaller)
{
    std::string path = fixture / "Alpha";
    EXPECT_TRUE(view->AddRootItem(path));
    EXPECT_EQ(path, fixture / "Alpha/");
    // Item 0 is the fixture's root, which the harness has already added.
    FolderNode* item = tree().TopLevelItem(1);
    ASSERT_NE(item, nullptr);
    // A top-level item is named by its full path, so name and path are the same here.
    EXPECT_EQ(Data(item)->Name(), path);
    EXPECT_EQ(Data(item)->Path(), path);
    EXPECT_EQ(Data(item)->flags, ITEM_ROOT);
    EXPECT_TRUE(tree().HasChildrenIndicator(item));
    EXPECT_FALSE(item->IsExpanded());
    EXPECT_EQ(tree().SelectedItem(), nullptr);
    // No check for duplicates: both items lead to the same statistics.
    std::string again = fixture / "Alpha/";
    view->AddRootItem(again);
    // The fixture's root plus the same folder twice.
    EXPECT_EQ(tree().TopLevelCount(), 3);
    EXPECT_EQ(Data(tree().TopLevelItem(2))->Path(), path);
}

struct DriveCase {
    const char* name;
    bool autoAdd;
    bool ignoreRemovable;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of DriveCase.
// Failures then show the case's name and not a dump of its bytes.
void PrintTo(const DriveCase& c, std::ostream* os)
{
    *os << c.name;
}

class DriveRoots : public TreeHarness, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveRoots, FollowTheMountTableAndTheOptions)
{
    view->m_bAutoAddDrives = GetParam().autoAdd;
    view->m_bIgnoreRemovable = GetParam().ignoreRemovable;
    services->drives = {"/", "/media/Stick/", "/home/"};
    services->removable = {"/media/Stick/"};
    // The initial update rebuilds the top level from the drives alone.
    doc.SendInitialUpdate();
    std::vector<std::string> shown;
    for (size_t i = 0; i < tree().TopLevelCount(); ++i)
        shown.push_back(Data(tree().TopLevelItem(i))->Path());
    EXPECT_EQ(shown, GetParam().expected);
}

// The generator turns each case's name into part of the test's name, where GoogleTest accepts
// letters, digits and underscores; spaces or dashes would be refused.
INSTANTIATE_TEST_SUITE_P(
    Options, DriveRoots,
    ::testing::Values(DriveCase{"removable_skipped", true, true, {"/", "/home/"}},
                      DriveCase{"removable_kept", true, false, {"/", "/media/Stick/", "/home/"}},
                      DriveCase{"auto_add_off", false, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderTree, FirstExpansionListsSubfoldersOnly)
{
    // Expanded without settling on purpose: the checks on the expand buttons below need the state
    // before any probe result is delivered.
    tree().SetExpanded(Root(), true);
    EXPECT_EQ(ChildNames(Root()), (std::set<std::string>{"Alpha", "Beta", "Gamma"}))
        << "no files, no dot-folders, no links";
    FolderNode* alpha = Child(Root(), "Alpha");
    EXPECT_EQ(Data(alpha)->Path(), fixture / "Alpha/");
    EXPECT_EQ(Data(alpha)->flags, 0u);
    EXPECT_TRUE(tree().IsExpandedOnce(Root()));
    // Before the probe answers (its results are queued), every child shows an expand button.
    for (size_t i = 0; i < Root()->ChildCount(); ++i)
        EXPECT_TRUE(tree().HasChildrenIndicator(Root()->Child(i)));
    EXPECT_EQ(tree().ItemText(Child(Root(), "Alpha")), "Alpha");
}

// A first expansion lists in name order (letters folded, ties in either order) and every row
// starts with the record its path has, whatever the names: long common starts, names that end
// where another goes on, 255 bytes, bytes that are not UTF-8.
TEST_F(FolderTree, FirstExpansionListsInNameOrderWithEveryRowsRecord)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> folders = {
        {"Mixed", {"b", "B", "a", "A", "abcdefgh", "abcdefghi", "ABCDEFGH1", "abcdefg", "a b",
                   "\xc3\xa9t\xc3\xa9", "\xff\xfe", "aaaaaaaabbbbbbbbZ", "aaaaaaaabbbbbbbby",
                   std::string(255, 'x'), std::string(254, 'x') + "Y", std::string(255, 'X')}},
        {"Shared", {"commonprefix_Z", "commonprefix_a", "commonprefix", "COMMONPREFIX_b",
                    "commonprefix_ab", "commonprefiX"}},
        {"One", {"only"}},
    };
    for (const auto& [folder, names] : folders)
        for (const std::string& name : names) fixture.Folder(folder + "/" + name);
    ScanAndWait(fixture.Path());
    ExpandAndSettle(Root());
    for (const auto& [folder, names] : folders) {
        FolderNode* parent = Child(Root(), folder);
        ASSERT_NE(parent, nullptr) << folder;
        tree().SetExpanded(parent, true);
        ASSERT_EQ(parent->ChildCount(), names.size()) << folder;
        EXPECT_EQ(ChildNames(parent), std::set<std::string>(names.begin(), names.end())) << folder;
        for (size_t i = 0; i < parent->ChildCount(); ++i) {
            FolderNode* node = parent->Child(i);
            if (i > 0) {
                EXPECT_LE(CompareNamesNoCase(parent->Child(i - 1)->Name(), node->Name()), 0)
                    << folder << " row " << i;
            }
            const FolderStatsRef record = doc.FindFolderStats(node->Path());
            EXPECT_NE(record, nullptr) << node->Path();
            EXPECT_EQ(tree().Model().NodeStats(node), record.get()) << node->Path();
        }
        EXPECT_EQ(tree().Model().Inconsistency(), "");
    }
}

// A large folder takes a while to list: the wait cursor shows while its rows go in, and goes.
TEST_F(FolderTree, AFirstExpansionShowsTheWaitCursorWhileItLists)
{
    std::vector<int> shapes;
    // The signal fires just before rows enter the model, so the cursor is sampled in the middle of
    // the listing. -1 stands for no override cursor.
    QObject::connect(&tree().Model(), &QAbstractItemModel::rowsAboutToBeInserted, &tree(), [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shapes.push_back(cursor ? cursor->shape() : -1);
    });
    tree().SetExpanded(Root(), true);
    // A single entry also shows that the three children went in as one batch.
    EXPECT_EQ(shapes, std::vector<int>{Qt::WaitCursor});
    // The override must be taken back when the listing ends, or the wait cursor would stay for the
    // whole application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FolderTree, DotFolderOptionListsDotFolders)
{
    // Set before the first expansion, because that is when the subfolders are read.
    doc.m_includeDotFolders = 1;
    ExpandAndSettle(Root());
    EXPECT_EQ(ChildNames(Root()), (std::set<std::string>{"Alpha", "Beta", "Gamma", ".git"}));
    EXPECT_TRUE(tree().HasChildrenIndicator(Child(Root(), "Beta"))) << "its .svn counts now";
}

TEST_F(FolderTree, ProbesSettleTheExpandButtons)
{
    ExpandAndSettle(Root());
    // Alpha holds Inner, so its probe leaves the button on.
    EXPECT_TRUE(tree().HasChildrenIndicator(Child(Root(), "Alpha")));
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(Root(), "Beta"))) << "only a dot-folder inside";
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(Root(), "Gamma")));
    EXPECT_TRUE(tree().HasChildrenIndicator(Root())) << "top-level items keep theirs";
}

TEST_F(FolderTree, ExpandingAgainListsNothingAndStartsNoProbe)
{
    ExpandAndSettle(Root());
    // The count is kept and compared after processEvents, so that a probe started by mistake has a
    // chance to show up.
    const int probes = probed;
    tree().SetExpanded(Root(), false);
    tree().SetExpanded(Root(), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(Root()->ChildCount(), 3);
    EXPECT_EQ(probed, probes);
}

TEST_F(FolderTree, ExpandingAVanishedFolderShowsNoChildren)
{
    ExpandAndSettle(Root());
    FolderNode* alpha = Child(Root(), "Alpha");
    // Alpha is listed as a row but has not been expanded yet, so its first listing meets a folder
    // that is gone.
    fixture.Remove("Alpha");
    tree().SetExpanded(alpha, true);
    EXPECT_EQ(alpha->ChildCount(), 0);
    // The failed listing still counts as the first expansion.
    EXPECT_TRUE(tree().IsExpandedOnce(alpha));
}

TEST_F(FolderTree, FindItemByPathIsExactAndCaseSensitive)
{
    ExpandAndSettle(Root());
    ExpandAndSettle(Child(Root(), "Alpha"));
    // The start item is passed by reference and replaced when the search succeeds, so it is set
    // again before the next search from the root.
    FolderNode* item = Root();
    ASSERT_TRUE(view->FindItemByPath(item, fixture / "Alpha/Inner/"));
    EXPECT_EQ(Data(item)->Name(), "Inner");
    item = Root();
    EXPECT_FALSE(view->FindItemByPath(item, fixture / "alpha/Inner/"));
    // Paths of items end with a slash, so the same folder written without one does not match.
    EXPECT_FALSE(view->FindItemByPath(item, fixture / "Alpha/Inner"));
    item = Root();
    EXPECT_FALSE(view->FindItemByPath(item, fixture / "Alpha/Inner/Deep/"))
        << "Inner was never expanded, so Deep has no item";
    // The search runs on over the start item's following siblings, never back.
    item = Root()->Child(2);
    EXPECT_FALSE(view->FindItemByPath(item, Data(Root()->Child(0))->Path()));
    // From child 1 the search reaches its later sibling, child 2; from child 2, above, it did not
    // go back to child 0.
    item = Root()->Child(1);
    EXPECT_TRUE(view->FindItemByPath(item, Data(Root()->Child(2))->Path()));
}

// Folders that came or went below listed rows. Before a rescan (UpdateListedFolders) the rows
// follow the disk at every listed level below the item; when a watched folder's subfolders came
// or went (UpdateListedSubfolders) its own rows follow and those below are left to their own
// folders' changes, never listed again there.
struct RelistCase {
    const char* name;
    bool (CDorvaneView::*update)(const std::string& path);
    size_t innerRows;  // Alpha/Inner/Deep left the disk
};

void PrintTo(const RelistCase& c, std::ostream* os)
{
    *os << c.name;
}

class Relisting : public TreeHarness, public ::testing::WithParamInterface<RelistCase> {};

TEST_P(Relisting, RowsFollowTheDiskBelowTheItem)
{
    const auto update = [&](const std::string& path) { return (view->*GetParam().update)(path); };
    ExpandAndSettle(Root());
    ExpandAndSettle(Child(Root(), "Alpha"));
    ExpandAndSettle(Child(Child(Root(), "Alpha"), "Inner"));
    fixture.Remove("Alpha/Inner/Deep");
    fixture.Remove("Beta");
    fixture.Folder("Delta");
    EXPECT_TRUE(update(fixture.Path()));
    EXPECT_EQ(ChildNames(Root()), (std::set<std::string>{"Alpha", "Delta", "Gamma"}));
    FolderNode* inner = Child(Child(Root(), "Alpha"), "Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->ChildCount(), GetParam().innerRows);
    EXPECT_TRUE(inner->IsExpanded());
    EXPECT_FALSE(update(fixture / "Nowhere/"));
}

INSTANTIATE_TEST_SUITE_P(
    Updates, Relisting,
    ::testing::Values(RelistCase{"BeforeARescan", &CDorvaneView::UpdateListedFolders, 0},
                      RelistCase{"SubfoldersCameOrWent", &CDorvaneView::UpdateListedSubfolders, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderTree, PruneOfAVanishedFolderLeavesItsItems)
{
    ExpandAndSettle(Root());
    ExpandAndSettle(Child(Root(), "Alpha"));
    fixture.Remove("Alpha");
    EXPECT_TRUE(view->UpdateListedFolders(fixture / "Alpha/"));
    ASSERT_NE(Child(Root(), "Alpha"), nullptr);
    EXPECT_EQ(Child(Root(), "Alpha")->ChildCount(), 1);
}

TEST_F(FolderTree, AFolderReplacedByALinkCountsAsVanished)
{
    ExpandAndSettle(Root());
    fixture.Remove("Gamma");
    if (!fixture.TrySymlink("Gamma", fixture / "Alpha")) GTEST_SKIP() << "no symbolic links here";
    view->UpdateListedFolders(fixture.Path());
    EXPECT_EQ(Child(Root(), "Gamma"), nullptr);
}

// Counting of dot folders turned on or off, then a rescan of everything: the listed rows follow
// at once, at every listed level, and so do the expand buttons.
struct DotFolderCase {
    const char* name;
    bool countedAfter;
    std::set<std::string> rootNames;
};

void PrintTo(const DotFolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class DotFoldersRescan : public TreeHarness, public ::testing::WithParamInterface<DotFolderCase> {};

TEST_P(DotFoldersRescan, ListedRowsFollowTheOption)
{
    const bool counted = GetParam().countedAfter;
    doc.m_includeDotFolders = counted ? 0 : 1;
    ScanAndWait(fixture.Path());
    ExpandAndSettle(Root());
    // Beta holds only .svn: it can be opened while dot folders count.
    if (!counted) ExpandAndSettle(Child(Root(), "Beta"));
    doc.m_includeDotFolders = counted ? 1 : 0;
    doc.RecalcAll();
    for (WorkerHandle& scan : doc.ScansAboveOrBelow(fixture.Path())) scan.Wait();
    EXPECT_EQ(ChildNames(Root()), GetParam().rootNames);
    FolderNode* beta = Child(Root(), "Beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_TRUE(WaitFor([&] { return tree().HasChildrenIndicator(beta) == counted; }));
    if (counted) {
        FolderNode* git = Child(Root(), ".git");
        ASSERT_NE(git, nullptr);
        EXPECT_TRUE(WaitFor([&] { return tree().HasChildrenIndicator(git); }));
    } else {
        EXPECT_EQ(beta->ChildCount(), 0u);
    }
    EXPECT_EQ(tree().Model().Inconsistency(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Option, DotFoldersRescan,
    ::testing::Values(DotFolderCase{"TurnedOn", true, {".git", "Alpha", "Beta", "Gamma"}},
                      DotFolderCase{"TurnedOff", false, {"Alpha", "Beta", "Gamma"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderTree, SelectionGivesPathRecordAndStatistics)
{
    std::string text = "unchanged";
    // With nothing selected the caller's string is left as it was, not cleared.
    view->GetSelectedPath(text);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(view->GetSelectedItemData(), nullptr);
    EXPECT_EQ(view->LookupItemStats(), nullptr);
    tree().SelectItem(Root());
    // Asks through the document this time, which must give the path of the view's selection.
    doc.GetSelectedFolderPath(text);
    EXPECT_EQ(text, fixture.Path());
    ScanAndWait(fixture.Path());
    // Both lookups must lead to the same record once the scan has made one.
    EXPECT_EQ(view->LookupItemStats(), doc.FindFolderStats(fixture.Path()));
}

TEST_F(FolderTree, InitialUpdateRemovesAddedRoots)
{
    ExpandAndSettle(Root());
    // The update builds the top level anew, so the root added by the harness goes, together with
    // the children listed below it.
    doc.SendInitialUpdate();
    EXPECT_EQ(tree().TopLevelCount(), 0);
    EXPECT_EQ(tree().ItemCount(), 0u);
}

TEST_F(FolderTree, FreeAllItemDataReleasesEveryRecord)
{
    ExpandAndSettle(Root());
    // The id is read while the child exists; afterwards it is the only thing left that can be
    // asked about.
    const auto childId = tree().IdOf(Root()->Child(0));
    view->FreeAllItemData();
    // The records are the items' nodes: they go with the items, and ids find nothing.
    EXPECT_EQ(tree().ItemCount(), 0u);
    // An empty tree has no first root, so this gives null.
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(tree().FindById(childId), nullptr);
    EXPECT_EQ(tree().Model().ListedRowCount(), 0u);
    // The search therefore starts from null and must report that nothing was found.
    FolderNode* item = Root();
    EXPECT_FALSE(view->FindItemByPath(item, fixture.Path()));
}

}  // namespace

namespace {

TEST_F(FolderTree, AsteriskExpandsEverythingBelowTheSelectedFolder)
{
    tree().SelectItem(Root());
    QTest::keyClick(&tree(), Qt::Key_Asterisk);
    FolderNode* alpha = Child(Root(), "Alpha");
    FolderNode* beta = Child(Root(), "Beta");
    ASSERT_NE(alpha, nullptr);
    FolderNode* inner = Child(alpha, "Inner");
    ASSERT_NE(inner, nullptr);
    FolderNode* deep = Child(inner, "Deep");
    ASSERT_NE(deep, nullptr);
    for (FolderNode* item : {Root(), alpha, inner, deep, beta}) EXPECT_TRUE(item->IsExpanded());
    // Each folder's own listing settles its expand button; no probe is needed.
    EXPECT_FALSE(tree().HasChildrenIndicator(deep));
    EXPECT_FALSE(tree().HasChildrenIndicator(beta)) << "its only subfolder begins with a dot";
    EXPECT_TRUE(tree().HasChildrenIndicator(alpha));
    std::vector<std::string> rows;
    const FolderTreeModel& model = tree().Model();
    for (size_t row = 0; row < model.ListedRowCount(); ++row) rows.emplace_back(model.RowName(row));
    EXPECT_EQ(rows, (std::vector<std::string>{fixture.Path(), "Alpha", "Inner", "Deep", "Beta",
                                              "Gamma"}));
    EXPECT_EQ(model.Inconsistency(), "");
    EXPECT_EQ(probed.load(), 0);
    // The view lays out the same rows.
    QModelIndex index = tree().model()->index(0, 0);
    for (const std::string& name : rows) {
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(FolderTreeModel::NodeOf(index)->Name(), name);
        index = tree().indexBelow(index);
    }
    EXPECT_FALSE(index.isValid());
}

TEST_F(FolderTree, AsteriskListsBelowFoldersListedBeforeOnceAndInOrder)
{
    fixture.Folder("Alpha/Inner/Deep/Deeper");
    fixture.Folder("Alpha/Zed");
    fixture.Folder("Alpha/able");
    fixture.DenseFile("Alpha/Inner/Deep/Deeper/f", 10);
    ScanAndWait(fixture.Path());
    fixture.Folder("Alpha/Inner/Unscanned");
    // Listed before, then collapsed: its children are in the tree, theirs are not.
    ExpandAndSettle(Root());
    FolderNode* alpha = Child(Root(), "Alpha");
    ASSERT_NE(alpha, nullptr);
    ExpandAndSettle(alpha);
    tree().SetExpanded(alpha, false);
    tree().SelectItem(Root());
    QTest::keyClick(&tree(), Qt::Key_Asterisk);
    std::vector<std::pair<int, std::string>> rows;
    const FolderTreeModel& model = tree().Model();
    for (size_t row = 0; row < model.ListedRowCount(); ++row) {
        rows.emplace_back(model.RowLevel(row), std::string(model.RowName(row)));
        EXPECT_TRUE(model.IsRowExpanded(row)) << model.RowName(row);
    }
    EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{
                        {0, fixture.Path()}, {1, "Alpha"}, {2, "able"}, {2, "Inner"}, {3, "Deep"},
                        {4, "Deeper"}, {3, "Unscanned"}, {2, "Zed"}, {1, "Beta"}, {1, "Gamma"}}));
    // Each row's statistics are the record under its path (none for the folder made after the
    // scan), as the charts would look them up.
    for (size_t row = 0; row < model.ListedRowCount(); ++row)
        EXPECT_EQ(model.RowStats(row), doc.FindFolderStats(model.RowPath(row)).get()) << model.RowPath(row);
    EXPECT_EQ(model.RowStats(6), nullptr);
    FolderNode* inner = Child(alpha, "Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(tree().HasChildrenIndicator(inner));
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(alpha, "Zed")));
    EXPECT_EQ(inner->SortOrder(), SORT_NAME) << "listed in the first expansion's order";
    EXPECT_EQ(model.Inconsistency(), "");
}

}  // namespace

TEST_F(FolderTree, ACutNameKeepsItsEndAndItsTooltipShowsItWhole)
{
    const std::string longName = "applications-of-the-whole-team-d3000";
    fixture.Folder(longName);
    ShowWindow();
    splitter->setSizes({180, 320});
    tree().SetExpanded(Root(), true);
    QCoreApplication::processEvents();
    const QModelIndex cut = tree().Model().IndexOf(Child(Root(), longName));
    const QModelIndex fits = tree().Model().IndexOf(Child(Root(), "Gamma"));
    ASSERT_TRUE(cut.isValid() && fits.isValid());
    EXPECT_EQ(tree().textElideMode(), Qt::ElideMiddle) << "the end, d3000, stays";
    EXPECT_EQ(tree().CutName(cut).toStdString(), longName);
    EXPECT_TRUE(tree().CutName(fits).isEmpty());
    const QRect row = tree().visualRect(cut);
    QHelpEvent help(QEvent::ToolTip, row.center(), tree().viewport()->mapToGlobal(row.center()));
    QCoreApplication::sendEvent(tree().viewport(), &help);
    EXPECT_EQ(QToolTip::text().toStdString(), longName);
}

// The view keeps one item per row it lays out. Its list holds room for those rows, not for the
// next power of two of their bytes, and gives the room of collapsed rows back. 1,700 rows of 40
// bytes are just past 64 KiB: a list grown by doubling would hold 3,276.
TEST_F(FolderTree, TheViewKeepsRoomForTheRowsItShowsOnly)
{
    ShowWindow();  // the view lays its rows out before it paints them
    tree().doItemsLayout();
    if (tree().RowItemRoom() == 0)
        GTEST_SKIP() << "built without Qt's private headers: the view sizes its list itself";
    tree().SetExpanded(Root(), true);
    FolderNode* wide = Child(Root(), "Gamma");
    ASSERT_NE(wide, nullptr);
    const auto fits = [this] {
        QCoreApplication::processEvents();  // the layout and paint the view puts off until then
        const size_t rows = tree().Model().ListedRowCount();
        const size_t room = tree().RowItemRoom();
        return room >= rows && room <= rows + rows / 8 + 64;
    };
    // Rows of the model alone (as many folders on disk would only make the fixture slow), added
    // once it is expanded, as a first expansion lists them.
    tree().SetExpandedOnce(wide);
    tree().SetExpanded(wide, true);
    std::vector<TreeControl::NewItem> rows(1700);
    for (size_t i = 0; i < rows.size(); ++i) rows[i].name = "f" + std::to_string(i);
    tree().InsertItems(wide, std::move(rows));
    ASSERT_GT(tree().Model().ListedRowCount(), 1700u);
    EXPECT_TRUE(fits()) << tree().RowItemRoom() << " for " << tree().Model().ListedRowCount();
    tree().SetExpanded(wide, false);
    EXPECT_TRUE(fits()) << "a collapse gives the room back: " << tree().RowItemRoom();
    tree().SetExpanded(wide, true);
    EXPECT_TRUE(fits()) << "expanded again: " << tree().RowItemRoom();
}
