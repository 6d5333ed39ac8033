// SPDX-License-Identifier: GPL-3.0-or-later

// Start Folder Scan and Refresh: ancestors' totals corrected, subfolders listed again.
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include "TreeHarness.h"
#include "resources/CommandIds.h"

namespace {

// Runs the scan and refresh commands on a selected tree item and compares the document's totals
// and the tree's items before and after. Most tests scan the fixture first, so that there are
// totals to correct, note them, change files behind the document's back, select an item and run
// the command. The selection has to come before the command, which takes its folder from there. On
// a folder that already has statistics the results are read right after the command; on a new
// folder they have to be waited for.
class Refresh : public TreeHarness {
protected:
    // Scans the fixture, expands root, Alpha and Inner, and selects Inner.
    FolderNode* ScanAndSelectInner()
    {
        ScanAndWait(fixture.Path());
        ExpandAndSettle(Root());
        ExpandAndSettle(Child(Root(), "Alpha"));
        FolderNode* inner = Child(Child(Root(), "Alpha"), "Inner");
        tree().SelectItem(inner);
        return inner;
    }

    // Nearest folder first, up to the scanned root, so an index into this list matches the same
    // index in a list of earlier totals.
    std::vector<std::string> Chain() const
    {
        return {fixture / "Alpha/Inner/", fixture / "Alpha/", fixture.Path()};
    }
};

TEST_F(Refresh, ScanningANewFolderReturnsAtOnceAndChangesNoAncestor)
{
    ScanAndWait(fixture.Path());
    // Taken before Fresh exists, so the last check shows that its 5000 bytes were not added to the
    // root.
    const FolderTotals rootBefore = Totals(fixture.Path());
    // A folder made after the scan has no statistics yet: no wait, no correction.
    fixture.Folder("Fresh");
    fixture.DenseFile("Fresh/new.bin", 5000);
    ExpandAndSettle(Root());
    tree().SelectItem(Child(Root(), "Fresh"));
    Run(Cmd::ID_START_FOLDER_SCAN);
    // Qt gives null when no override cursor is set, so both no cursor and a cursor of another
    // shape pass.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    EXPECT_TRUE(!cursor || cursor->shape() != Qt::WaitCursor)
        << "the wait cursor is put back (the scan's busy cursor may show)";
    // The scan may still be running here, and its record may not exist yet, so null has to be
    // ruled out before asking whether it is done.
    EXPECT_TRUE(WaitFor([&] {
        FolderStatsRef stats = doc.FindFolderStats(fixture / "Fresh/");
        return stats && stats->IsDone();
    }));
    EXPECT_EQ(Totals(fixture / "Fresh/").bytes.Bits(), 5000);
    EXPECT_EQ(Totals(fixture.Path()), rootBefore) << "ancestor untouched";
}

TEST_F(Refresh, AddedAndDeletedFilesCorrectEveryScannedAncestor)
{
    ScanAndSelectInner();
    std::vector<FolderTotals> before;
    for (const std::string& path : Chain()) before.push_back(Totals(path));

    // Ten files of 1000 bytes: Inner, Alpha and the root must each gain 10000 bytes and 10 files.
    for (int i = 0; i < 10; ++i) fixture.DenseFile("Alpha/Inner/f" + std::to_string(i), 1000);
    Run(Cmd::ID_REFRESH);
    for (size_t i = 0; i < Chain().size(); ++i) {
        const FolderTotals now = Totals(Chain()[i]);
        EXPECT_EQ(now.bytes.Bits() - before[i].bytes.Bits(), 10000) << Chain()[i];
        EXPECT_EQ(now.files - before[i].files, 10u) << Chain()[i];
        EXPECT_FALSE(before[i].newest.Ticks() > now.newest.Ticks()) << "never older";
    }

    for (int i = 0; i < 10; ++i) fixture.Remove("Alpha/Inner/f" + std::to_string(i));
    // Inner has statistics by now, so this command corrects the ancestors as a refresh does, and
    // taking the ten files away brings bytes and counts back to where they began.
    Run(Cmd::ID_START_FOLDER_SCAN);
    for (size_t i = 0; i < Chain().size(); ++i) {
        const FolderTotals now = Totals(Chain()[i]);
        EXPECT_EQ(now.bytes, before[i].bytes) << Chain()[i];
        EXPECT_EQ(now.files, before[i].files) << Chain()[i];
    }
}

TEST_F(Refresh, CorrectionStopsAtTheFirstAncestorWithoutStatistics)
{
    // The root is left unscanned on purpose: a correction that starts at Inner finds a record for
    // Alpha and none above it.
    ScanAndWait(fixture / "Alpha/");
    ScanAndWait(fixture / "Alpha/Inner/");
    const FolderTotals alphaBefore = Totals(fixture / "Alpha/");
    std::string inner = fixture / "Alpha/Inner/";
    // Inner becomes a second top-level item, at index 1 after the fixture's own, and can be
    // selected without expanding the root.
    view->AddRootItem(inner);
    tree().SelectItem(tree().TopLevelItem(1));
    fixture.DenseFile("Alpha/Inner/x", 300);
    Run(Cmd::ID_REFRESH);
    EXPECT_EQ(Totals(fixture / "Alpha/").bytes.Bits() - alphaBefore.bytes.Bits(), 300);
    // Null, not a record of 300 bytes: a correction makes no statistics for a folder that was not
    // scanned.
    EXPECT_EQ(doc.FindFolderStats(fixture.Path()), nullptr);
}

TEST_F(Refresh, ListsTheSubfoldersOfAnExpandedItemAgain)
{
    ScanAndWait(fixture.Path());
    ExpandAndSettle(Root());
    ExpandAndSettle(Child(Root(), "Alpha"));
    // Ids are compared, not pointers, because a new item could be given the address of the one it
    // replaces.
    const uint64_t oldAlphaId = tree().IdOf(Child(Root(), "Alpha"));
    fixture.Folder("Delta/Sub");
    fixture.Remove("Gamma");
    tree().SelectItem(Root());
    Run(Cmd::ID_REFRESH);
    EXPECT_EQ(ChildNames(Root()), (std::set<std::string>{"Alpha", "Beta", "Delta"}));
    // Probed while listing, not later: the buttons are right at once.
    EXPECT_TRUE(tree().HasChildrenIndicator(Child(Root(), "Delta")));
    EXPECT_FALSE(tree().HasChildrenIndicator(Child(Root(), "Beta")));
    // Alpha was expanded before the refresh, but its replacement starts collapsed and empty and is
    // listed at its own first expansion.
    FolderNode* alpha = Child(Root(), "Alpha");
    EXPECT_NE(tree().IdOf(alpha), oldAlphaId) << "new items replace the old ones";
    EXPECT_FALSE(alpha->IsExpanded());
    EXPECT_FALSE(tree().IsExpandedOnce(alpha));
    EXPECT_EQ(alpha->ChildCount(), 0);
}

TEST_F(Refresh, ANeverExpandedItemGetsNoChildren)
{
    ScanAndWait(fixture.Path());
    tree().SelectItem(Root());
    Run(Cmd::ID_REFRESH);
    // The refresh leaves the listing to the first expansion. Had it added the three subfolders
    // already, the expansion could add them a second time.
    EXPECT_EQ(Root()->ChildCount(), 0);
    tree().SetExpanded(Root(), true);
    EXPECT_EQ(Root()->ChildCount(), 3) << "each subfolder once";
}

TEST_F(Refresh, AVanishedFolderLosesItsTotalsFromItsAncestors)
{
    fixture.DenseFile("Gamma/g.bin", 700);
    ScanAndWait(fixture.Path());
    ExpandAndSettle(Root());
    const FolderTotals rootBefore = Totals(fixture.Path());
    // Held across the refresh to show that the selected item is kept, while the children of a
    // refreshed item are replaced.
    FolderNode* gamma = Child(Root(), "Gamma");
    fixture.Remove("Gamma");
    tree().SelectItem(gamma);
    Run(Cmd::ID_REFRESH);
    EXPECT_EQ(rootBefore.bytes.Bits() - Totals(fixture.Path()).bytes.Bits(), 700);
    EXPECT_EQ(rootBefore.files - Totals(fixture.Path()).files, 1u);
    ASSERT_EQ(Child(Root(), "Gamma"), gamma) << "the refreshed item itself stays";
    EXPECT_FALSE(tree().HasChildrenIndicator(gamma));
}

TEST_F(Refresh, WithNothingSelectedNothingHappens)
{
    Run(Cmd::ID_START_FOLDER_SCAN);
    Run(Cmd::ID_REFRESH);
    EXPECT_EQ(doc.GetFolderCount(), 0u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Refresh, TheWaitKeepsTheWindowAliveWithTheWaitCursor)
{
    ScanAndSelectInner();
    // Atomic because the scan reads it while the user-interface thread writes it.
    std::atomic<bool> timerRan{false};
    Qt::CursorShape shapeDuringWait = Qt::ArrowCursor;
    // The rescan holds until the user-interface thread has run a timer, which it can only do if
    // the wait keeps the event loop going.
    doc.m_beforeListing = [&](const std::string&) {
        while (!timerRan.load()) std::this_thread::yield();
    };
    // A timer of zero length fires when the event loop next runs, which is inside the command's
    // wait. The shape is stored before the flag, as the flag lets the scan go on. A wait that
    // blocked the loop would hang this test, not fail it.
    QTimer::singleShot(0, view, [&] {
        if (const QCursor* cursor = QGuiApplication::overrideCursor())
            shapeDuringWait = cursor->shape();
        timerRan = true;
    });
    Run(Cmd::ID_REFRESH);
    // The hook refers to local variables, so it is taken out before they go.
    doc.m_beforeListing = nullptr;
    EXPECT_TRUE(timerRan.load());
    EXPECT_EQ(shapeDuringWait, Qt::WaitCursor);
}

TEST_F(Refresh, ScanFirstRootSelectsAndScansTheFirstTopLevelItem)
{
    view->ScanFirstRoot();
    EXPECT_EQ(tree().SelectedItem(), Root());
    EXPECT_TRUE(WaitFor([&] {
        FolderStatsRef stats = doc.FindFolderStats(fixture.Path());
        return stats && stats->IsDone();
    }));
    // After the initial update the same call leaves nothing selected, where before it selected the
    // root.
    doc.SendInitialUpdate();
    view->ScanFirstRoot();
    EXPECT_EQ(tree().SelectedItem(), nullptr);
}

TEST_F(Refresh, ScanBusyCursorIsBalancedOnceScansEnd)
{
    ScanAndWait(fixture.Path());
    ScanAndWait(fixture / "Alpha/");
    // Override cursors form a stack, so null comes back only when each one set has been restored;
    // one missed in either scan would make this wait fail.
    EXPECT_TRUE(WaitFor([] { return QGuiApplication::overrideCursor() == nullptr; }));
}

}  // namespace
