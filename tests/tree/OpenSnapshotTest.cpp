// SPDX-License-Identifier: GPL-3.0-or-later

// File > Open Snapshot... in the tree: the item shows the stored folders with no disk access,
// says which time it shows, and Start Folder Scan or Refresh turn it into the folder on disk.

#include <QLabel>
#include <QTreeWidget>

#include "FakeDocumentDialogs.h"
#include "TreeHarness.h"
#include "history/SnapshotStore.h"
#include "options/SnapshotChoiceDialog.h"
#include "resources/CommandIds.h"

namespace {

// Fixture for opening stored snapshots as tree items. ScanAndSave scans a folder and waits for the
// store to report its id; Open then answers the choice dialog with a snapshot of that folder and
// returns the new top-level item. Tests change the disk between the two, so that stored and
// current content can be told apart.
class OpenSnapshotTest : public TreeHarness {
protected:
    void SetUp() override
    {
        TreeHarness::SetUp();
        fixture.DenseFile("Alpha/a.bin", 1000);
        fixture.DenseFile("Alpha/Inner/b.bin", 200);
        fixture.DenseFile("Gamma/g.bin", 50);
        // The database lies in a tree of its own, outside the scanned fixture, so that it does not
        // count in the totals being tested.
        doc.SetSnapshotFilePath(files / "snapshots.sqlite");
        doc.SetDialogs(dialogs);
        doc.m_snapshotSaved = [this](const StoreResult&, int64_t id) { saved.push_back(id); };
    }

    // Scans `folder` (a folder of the fixture) and waits until its snapshot is stored.
    void ScanAndSave(const std::string& folder)
    {
        // Counted before the scan starts, because the snapshot may already be stored by the time
        // ScanAndWait returns.
        const size_t before = saved.size();
        ScanAndWait(fixture / folder);
        ASSERT_TRUE(WaitFor([&] { return saved.size() > before; }));
        // A failed ASSERT leaves this helper only; the calling test goes on, with the failure
        // recorded.
        ASSERT_GT(saved.back(), 0);
    }
    // Opens the newest snapshot of `folder` and returns its item.
    FolderNode* Open(const std::string& folder)
    {
        dialogs->chooseSnapshot = [&](const std::vector<SnapshotInfo>& listed) {
            // The first entry for the folder is taken, so it is the newest only as long as the
            // list comes newest first. Without a match the answer is -1, no item appears, and Open
            // returns null after its wait.
            for (const SnapshotInfo& info : listed)
                if (info.folder == fixture / folder) return info.id;
            return int64_t{-1};
        };
        const size_t before = tree().TopLevelCount();
        doc.OnOpenSnapshot();
        if (!WaitFor([&] { return tree().TopLevelCount() > before; })) return nullptr;
        // The opened snapshot is expected as the last top-level item, after those already there.
        return tree().TopLevelItem(tree().TopLevelCount() - 1);
    }
    bool Enabled(int command) { return frame.Router().QueryState(command).IsEnabled(); }
    std::string ToolTip(FolderNode* item) { return tree().Model().ToolTipOf(item).toStdString(); }

    TempTree files;
    // Shared with the document, so a test can still change the answers after handing the dialogs
    // over.
    std::shared_ptr<FakeDocumentDialogs> dialogs = std::make_shared<FakeDocumentDialogs>();
    std::vector<int64_t> saved;
};

TEST_F(OpenSnapshotTest, RefreshTurnsTheItemIntoItsFolderScannedAfresh)
{
    ScanAndSave("Alpha/");
    fixture.DenseFile("Alpha/grown.bin", 4000);  // the disk moves on; the snapshot does not
    FolderNode* item = Open("Alpha/");
    ASSERT_TRUE(item);
    // The item's name is also the key under which the document finds the imported scan. It is
    // copied because the refresh gives the item another path, and the old key is needed afterwards
    // to check that it finds nothing.
    const std::string key(item->Name());
    ASSERT_NE(key.find(" (snapshot, "), std::string::npos) << key;
    const SnapshotInfo& info = doc.Imported().Holding(key)->scan->Info();
    // The name reads as the folder without its closing slash, then the host, then the snapshot's
    // time in brackets; substr drops that slash.
    EXPECT_TRUE(
        key.starts_with(info.folder.substr(0, info.folder.size() - 1) + " on " + info.host + " ("))
        << key;
    // a.bin with 1000 bytes and b.bin with 200 give 1200. The 4000 bytes written after the save
    // must not appear.
    EXPECT_EQ(Totals(key).bytes.Signed(), 1200);
    const std::string time = FormatSnapshotTime(doc.Imported().Holding(key)->scan->Info().timeMs);
    EXPECT_TRUE(ToolTip(item).starts_with("Snapshot of " + time)) << ToolTip(item);
    tree().SetExpanded(item, true);
    ASSERT_TRUE(Child(item, "Inner"));
    EXPECT_TRUE(ToolTip(Child(item, "Inner")).starts_with("Snapshot of "))
        << ToolTip(Child(item, "Inner"));

    tree().SelectItem(item);
    // The two scan commands can turn the row into a folder on disk, so they are offered; exploring
    // and deleting need a folder on disk and stay off until then.
    EXPECT_TRUE(Enabled(Cmd::ID_START_FOLDER_SCAN));
    EXPECT_TRUE(Enabled(Cmd::ID_REFRESH));
    EXPECT_FALSE(Enabled(Cmd::ID_EXPLORE_FOLDER));
    EXPECT_FALSE(Enabled(Cmd::ID_DELETE_FOLDER));

    const size_t place = item->Row();
    Run(Cmd::ID_REFRESH);
    ASSERT_TRUE(WaitFor([&] {
        FolderStatsRef stats = doc.FindFolderStats(fixture / "Alpha/");
        // 1200 + 4000 = 5200, a sum that the stored data cannot give, so the wait ends only with a
        // fresh scan of the disk.
        return stats && stats->IsDone() && stats->total.Snapshot().bytes.Signed() == 5200;
    }));
    // The same item, in the same place, now the folder on disk, listed from it.
    ASSERT_EQ(tree().TopLevelItem(place), item);
    EXPECT_EQ(item->Path(), fixture / "Alpha/");
    EXPECT_EQ(tree().SelectedItem(), item);
    EXPECT_TRUE(tree().IsExpanded(item));
    EXPECT_EQ(ChildNames(item), (std::set<std::string>{"Inner"}));
    EXPECT_FALSE(view->IsImported(item->Path()));
    EXPECT_EQ(doc.Imported().Count(), 0u);
    EXPECT_FALSE(doc.FindFolderStats(key));
    EXPECT_EQ(ToolTip(item).find("Snapshot"), std::string::npos) << ToolTip(item);
    EXPECT_TRUE(Enabled(Cmd::ID_EXPLORE_FOLDER));
    EXPECT_TRUE(Enabled(Cmd::ID_DELETE_FOLDER));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(tree().Model().Inconsistency(), "");
}

TEST_F(OpenSnapshotTest, StartFolderScanOnASubfolderRowScansThatFolderOnDisk)
{
    ScanAndSave("Alpha/");
    fixture.DenseFile("Alpha/Inner/c.bin", 300);
    FolderNode* item = Open("Alpha/");
    ASSERT_TRUE(item);
    tree().SetExpanded(item, true);
    ASSERT_TRUE(Child(item, "Inner"));
    tree().SelectItem(Child(item, "Inner"));
    Run(Cmd::ID_START_FOLDER_SCAN);
    ASSERT_TRUE(WaitFor([&] {
        FolderStatsRef stats = doc.FindFolderStats(fixture / "Alpha/Inner/");
        // Inner held 200 bytes in the snapshot and gained 300, so 500 shows that the disk was
        // read.
        return stats && stats->IsDone() && stats->total.Snapshot().bytes.Signed() == 500;
    }));
    // Asked from the tree again, not kept from before the command, because the rows below the item
    // may have been replaced.
    FolderNode* selected = tree().SelectedItem();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->Path(), fixture / "Alpha/Inner/");
    EXPECT_EQ(selected->Parent(), item);
    // Scanning a subfolder row converts the whole item: its parent becomes the folder on disk too,
    // and the import is dropped.
    EXPECT_EQ(item->Path(), fixture / "Alpha/");
    EXPECT_EQ(doc.Imported().Count(), 0u);
    EXPECT_EQ(tree().Model().Inconsistency(), "");
}

TEST_F(OpenSnapshotTest, AFolderGoneFromDiskIsSaidAndTheSnapshotStays)
{
    // Both snapshots are stored before anything is removed. Alpha itself stays on disk, so the
    // second case covers a missing subfolder below a folder that still exists.
    ScanAndSave("Gamma/");
    ScanAndSave("Alpha/");
    fixture.Remove("Gamma/g.bin");
    fixture.Remove("Gamma");
    fixture.Remove("Alpha/Inner/b.bin");
    fixture.Remove("Alpha/Inner");
    struct Case {
        const char* folder;
        const char* row;  // below the item, or the item itself when empty
        const char* gone;
    };
    for (const Case& c : {Case{"Gamma/", "", "Gamma/"}, Case{"Alpha/", "Inner", "Alpha/Inner/"}}) {
        SCOPED_TRACE(c.folder);
        messages.clear();
        FolderNode* item = Open(c.folder);
        ASSERT_TRUE(item);
        const std::string key(item->Name());
        FolderNode* row = item;
        // An empty row name means the item itself. Otherwise the item is expanded first, and Inner
        // is listed from the snapshot although the disk no longer has it.
        if (*c.row) {
            tree().SetExpanded(item, true);
            row = Child(item, c.row);
            ASSERT_TRUE(row);
        }
        tree().SelectItem(row);
        Run(Cmd::ID_REFRESH);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(fixture / c.gone), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("no longer on disk"), std::string::npos) << messages[0];
        // An unchanged name, the import and its totals together show that the refused refresh took
        // nothing away from the snapshot.
        EXPECT_EQ(item->Name(), key);
        EXPECT_TRUE(doc.Imported().SnapshotHolding(key));
        EXPECT_TRUE(doc.FindFolderStats(key));
    }
}

// "Total Size" in the lists of Compare With... and Open Snapshot... is the allocated size, as in
// the tree's column of that name, not the files' bytes.
TEST_F(OpenSnapshotTest, TheSnapshotListsTotalSizeIsTheAllocatedSize)
{
    SnapshotInfo info;
    info.id = 7;
    info.folder = fixture.Path();
    // Bytes and allocated size differ on purpose, 1000 against 8192, so showing the wrong one
    // cannot pass.
    info.total.bytes = CInt64::FromBits(1000);
    info.total.allocated = CInt64::FromBits(8192);
    for (const bool automatic : {true, false}) {
        SnapshotChoiceDialog dialog({info}, 7, nullptr, automatic);
        QTreeWidget* list = dialog.List();
        ASSERT_EQ(list->headerItem()->text(2), "Total Size");
        // The last row is the snapshot's in both modes, whatever the list may put ahead of it.
        const QTreeWidgetItem* row = list->topLevelItem(list->topLevelItemCount() - 1);
        EXPECT_EQ(row->text(2), "8,192") << automatic;
        EXPECT_EQ(dialog.ChosenId(), 7);
    }
}

// Open Snapshot's list says what it is for, with or without snapshots; the Compare With texts
// are about the growth chart and the selected folder.
TEST_F(OpenSnapshotTest, OpenSnapshotsTextIsItsOwnNotCompareWiths)
{
    SnapshotInfo info;
    info.id = 7;
    info.folder = fixture.Path();
    struct Case {
        bool automatic;
        std::vector<SnapshotInfo> listed;
        const char* text;
    };
    const Case cases[] = {
        {true, {info}, "The growth chart compares with:"},
        {true, {}, "There is no snapshot of this folder or of a folder above it."},
        {false, {info}, "The snapshot to open:"},
        {false, {}, "No snapshot has been saved yet."},
    };
    for (const Case& c : cases) {
        SnapshotChoiceDialog dialog(c.listed, 7, nullptr, c.automatic);
        // findChild returns the first label it meets, so the heading has to stay the first label
        // in the dialog.
        const QLabel* label = dialog.findChild<QLabel*>();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text().toStdString(), c.text);
    }
}

}  // namespace
