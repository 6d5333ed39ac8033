// SPDX-License-Identifier: GPL-3.0-or-later

// The Largest Files pane: the kept files below the selected folder, types and their filter,
// sorting, the file commands (trash with its corrections and refusals, folder, path, export).
#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "TreeHarness.h"
#include "engine/FileSummaryFormat.h"
#include "tests/support/ReadFile.h"
#include "tests/support/ScanFixtures.h"
#include "tree/LargestFilesModel.h"
#include "tree/LargestFilesPane.h"

namespace {

// Fixture for a pane over a scanned tree of known sizes. SetUp points the trash at a temporary
// folder, writes and scans the files, then builds the pane and reads the root into it. Tests
// choose a row with SelectFile, run a command, and check what ShownPaths, the recorded messages
// and the document's totals say. The pane is not shown unless a test calls show, so tests refresh
// it themselves.
class LargestFiles : public TreeHarness {
protected:
    void SetUp() override
    {
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned. An unset variable and an empty one are both kept as "", and TearDown unsets
        // the variable in either case.
        m_oldDataHome = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", (trashHome.Path() + "data").c_str(), 1);
        TreeHarness::SetUp();
        fixture.DenseFile("Alpha/disk.ISO", 50000);
        fixture.DenseFile("Gamma/app.log", 3000);
        fixture.DenseFile("Gamma/old.log", 2000);
        fixture.DenseFile("Gamma/notes", 10);
        // Set before the scan, since the expected allocated sizes rest on 512-byte clusters: 3000
        // bytes take 6 × 512 = 3072, and 50,000 bytes take 98 × 512 = 50,176.
        doc.m_targetClusterSize = 512;
        doc.m_useDriveClusterSize = 0;
        ScanAndWait(fixture.Path());
        ExpandAndSettle(Root());
        pane = std::make_unique<LargestFilesPane>(&doc);
        // Stands in for the message box: the text is recorded and the current value of answer is
        // returned. As answer is read at each call, a test can change it between two commands.
        services->answerMessage = [this](const QString& text, const QString&, auto) {
            messages.push_back(text.toStdString());
            return answer;
        };
        tree().SelectItem(Root());
        pane->Refresh(true);
    }
    void TearDown() override
    {
        // The pane was built on a pointer to doc, so it goes before the harness takes its own
        // things down.
        pane.reset();
        TreeHarness::TearDown();
        // The environment belongs to the whole process, so without this later tests would inherit
        // a trash path inside a temporary tree that is gone.
        if (m_oldDataHome.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
    }
    // Reads the rows in model order, so the result reflects the current sort and filters, and
    // comparing it with a list checks content and order together.
    std::vector<std::string> ShownPaths()
    {
        std::vector<std::string> paths;
        for (int row = 0; row < pane->Files().rowCount(); ++row)
            paths.push_back(pane->Files().FileAt(row)->path);
        return paths;
    }
    // Takes a path relative to the fixture; the pane itself is given the full path. The commands
    // that follow act on the file selected here.
    void SelectFile(const std::string& relative) { pane->SelectFile(fixture / relative); }

    TempTree trashHome;
    std::unique_ptr<LargestFilesPane> pane;
    // Bound while the test object is being constructed, before SetUp runs, so the harness must
    // already have created services by then.
    std::vector<std::string>& opened = services->opened;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

private:
    std::string m_oldDataHome;
};

TEST_F(LargestFiles, ShowsTheKeptFilesBelowTheSelectedFolderSortedAndFilteredByType)
{
    // The starting order is by size, largest first: 50,000, 3000, 2000, then file.txt, then notes
    // with 10 bytes. The harness supplies file.txt, so its size has to stay between those of
    // old.log and notes.
    EXPECT_EQ(ShownPaths(), (std::vector<std::string>{fixture / "Alpha/disk.ISO",
                                                      fixture / "Gamma/app.log",
                                                      fixture / "Gamma/old.log",
                                                      fixture / "file.txt", fixture / "Gamma/notes"}));
    tree().SelectItem(Child(Root(), "Gamma"));
    pane->Refresh();
    EXPECT_EQ(pane->Folder(), fixture / "Gamma/");
    EXPECT_EQ(pane->Files().rowCount(), 3);
    pane->FilesView()->sortByColumn(LargestFilesModel::NameColumn, Qt::AscendingOrder);
    EXPECT_EQ(ShownPaths(), (std::vector<std::string>{fixture / "Gamma/app.log",
                                                      fixture / "Gamma/notes",
                                                      fixture / "Gamma/old.log"}));
    // The types of a folder that was not scanned itself are those of the scan that holds it.
    ASSERT_EQ(pane->Types().rowCount(), 4);
    // The scan holds four types: iso, log, txt and files without an extension, while Gamma alone
    // would give two. The file is named disk.ISO, so this also shows that types are compared in
    // lower case.
    EXPECT_EQ(pane->Types().TypeAt(0)->type, "iso");
    // Choosing a type filters the files to it; the filter stays when the list is read again.
    pane->TypesView()->selectRow(pane->Types().RowOf("log"));
    EXPECT_EQ(pane->Files().TypeFilter(), "log");
    // The selection is unchanged here, so true is passed to have the list read again. The name
    // order chosen earlier must survive as well, which is why app.log still comes before old.log.
    pane->Refresh(true);
    EXPECT_EQ(ShownPaths(), (std::vector<std::string>{fixture / "Gamma/app.log",
                                                      fixture / "Gamma/old.log"}));
    pane->FilterByType(std::nullopt);
    EXPECT_EQ(pane->Files().rowCount(), 3);
}

TEST_F(LargestFiles, MoveToTrashAsksThenCorrectsTheFolderEveryAncestorAndTheList)
{
    // Taken before anything moves, so the checks below compare differences and need not know what
    // else the harness put into the tree.
    const FolderTotals gamma = Totals(fixture / "Gamma/"), root = Totals(fixture.Path());
    SelectFile("Gamma/app.log");
    // Refusing must leave the file on disk, with the question as the one message recorded.
    answer = QMessageBox::No;
    pane->MoveSelectedToTrash();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Move the file " + fixture.Path("Gamma/app.log") + " to the trash?");
    EXPECT_TRUE(std::filesystem::exists(fixture / "Gamma/app.log"));

    answer = QMessageBox::Yes;
    pane->MoveSelectedToTrash();
    // Two questions so far and nothing more: a successful move adds no message of its own.
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(fixture / "Gamma/app.log"));
    EXPECT_TRUE(std::filesystem::exists(trashHome.Path() + "data/Trash/files/app.log"));
    EXPECT_EQ(Totals(fixture / "Gamma/").bytes.Bits(), gamma.bytes.Bits() - 3000);
    EXPECT_EQ(Totals(fixture / "Gamma/").files, gamma.files - 1);
    // Sizes and allocation are corrected by different amounts: Gamma loses the 3000 bytes of the
    // file, while the root loses the 3072 allocated for it. Checking the root shows that the
    // correction climbs to the ancestors.
    EXPECT_EQ(Totals(fixture.Path()).allocated.Bits(), root.allocated.Bits() - 3072);
    // The own part counts files lying directly in Gamma: app.log, old.log and notes before the
    // move, two after it.
    EXPECT_EQ(doc.FindFolderStats(fixture / "Gamma/")->own.Snapshot().files, 3u - 1u);
    // An empty result means that no folder's totals disagree with the rest of the table, which
    // would happen if one ancestor were missed in the correction.
    EXPECT_EQ(FindInconsistentFolder(SnapshotTable(doc.Session()->m_folderStats)), "");
    EXPECT_EQ(pane->Files().RowOf(fixture / "Gamma/app.log"), -1);
    EXPECT_EQ(pane->Types().TypeAt(pane->Types().RowOf("log"))->files, 1u);
}

TEST_F(LargestFiles, AFileThatVanishedChangedOrCannotBeMovedLeavesTheTotalsAlone)
{
    const FolderTotals root = Totals(fixture.Path());
    // Removed behind the pane's back. The list is not read again, so the row is still there to be
    // selected.
    fixture.Remove("Gamma/app.log");
    SelectFile("Gamma/app.log");
    pane->MoveSelectedToTrash();
    // Each attempt in this test adds two messages, the question and then the reason for not
    // moving, so the count goes 2, 4, 6.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "The file " + fixture.Path("Gamma/app.log") +
                               " is no longer there; the totals stay as they are.");

    // Appending five bytes turns 2000 into 2005, so the file no longer matches what the scan
    // counted. Moving it and subtracting the scanned size would make the totals wrong.
    std::ofstream(fixture / "Gamma/old.log", std::ios::app) << "grown";
    SelectFile("Gamma/old.log");
    pane->MoveSelectedToTrash();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_NE(messages[3].find("has changed since the scan; it was not moved"), std::string::npos);

    // Replaces the real move with one that fails, so the test can check that the reason given by
    // the service ends up at the end of the message.
    services->moveToTrash = [](const std::string&) {
        return TrashOutcome{TrashResult::Failed, "No trash on that file system."};
    };
    SelectFile("Alpha/disk.ISO");
    pane->MoveSelectedToTrash();
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[5], "Could not move " + fixture.Path("Alpha/disk.ISO") +
                               " to the trash. No trash on that file system.");
    EXPECT_TRUE(std::filesystem::exists(fixture / "Alpha/disk.ISO"));
    // The totals still describe the scan, even though app.log is gone and old.log has grown: a
    // refused or failed move corrects nothing, and all five rows stay listed.
    EXPECT_EQ(Totals(fixture.Path()), root);
    EXPECT_EQ(pane->Files().rowCount(), 5);
}

// What the scan counted was swapped for something that a look at name, size and time alone
// takes for it: the file stays, so does what took its place, and nothing reaches the trash.
TEST_F(LargestFiles, AFileSwappedSinceTheScanStaysAndSoDoesWhatTookItsPlace)
{
    TempTree outside;
    struct Case {
        const char* name;
        const char* file;
        // Returns an empty string when the swap could not be made because symbolic links are not
        // available.
        std::function<std::string()> swap;  // the file now found at the file's path
    };
    const Case cases[] = {
        {"a folder on the way swapped for a link to a folder outside the scan", "Gamma/app.log",
         [&] {
             // Gamma is renamed and a link of that name leads outside, so Gamma/app.log now
             // resolves to the twin in the other tree. A move that followed the path would take a
             // file that was never scanned.
             std::filesystem::rename(fixture / "Gamma", fixture / "Gamma.old");
             outside.TwinFile(fixture / "Gamma.old/app.log", "app.log");
             return fixture.TrySymlink("Gamma", outside.Path()) ? outside / "app.log" : "";
         }},
        {"the file replaced by another of the same size and time", "Alpha/disk.ISO",
         [&] {
             // The twin is made beside the original and then renamed over it. Both exist at the
             // same time, so they cannot share an inode number, although path, size and time
             // agree.
             fixture.TwinFile(fixture / "Alpha/disk.ISO", "Alpha/twin");
             std::filesystem::rename(fixture / "Alpha/twin", fixture / "Alpha/disk.ISO");
             return fixture / "Alpha/disk.ISO";
         }},
    };
    const FolderTotals root = Totals(fixture.Path());
    for (const Case& c : cases) {
        const std::string placed = c.swap();
        // Skipping returns from the test body, so the second case is not run either.
        if (placed.empty()) GTEST_SKIP() << "no symbolic links here";
        SelectFile(c.file);
        pane->MoveSelectedToTrash();
        EXPECT_NE(messages.back().find("has changed since the scan; it was not moved"),
                  std::string::npos)
            << c.name << ": " << messages.back();
        // Reads the content through the path returned by the swap, which proves that the
        // replacement itself is still in place and not merely that some entry exists there.
        EXPECT_TRUE(ReadFile(placed).starts_with("ttt")) << c.name << ": what took its place went";
        // The trash folder is new for each test, so even the existence of its files folder would
        // mean that something had been moved.
        EXPECT_FALSE(std::filesystem::exists(trashHome.Path() + "data/Trash/files")) << c.name;
        EXPECT_NE(pane->Files().RowOf(fixture / c.file), -1) << c.name;
    }
    EXPECT_EQ(Totals(fixture.Path()), root);
}

TEST_F(LargestFiles, FolderPathAndExportActOnTheShownRows)
{
    SelectFile("Gamma/old.log");
    pane->OpenContainingFolder();
    EXPECT_EQ(opened, std::vector<std::string>{fixture / "Gamma/"});
    pane->CopySelectedPath();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), fixture / "Gamma/old.log");

    // The export has to follow the filter: with iso chosen, a single row is written although five
    // files are listed without it.
    pane->FilterByType("iso");
    QBuffer files;
    files.open(QIODevice::WriteOnly);
    ASSERT_TRUE(pane->WriteList(files));
    const std::string iso = fixture / "Alpha/disk.ISO";
    // Fields are separated by tabs and lines end in CR LF, with a row of dashes below the
    // headings. The modified time is taken from the scan's own summaries because the file is
    // created when the test runs.
    EXPECT_EQ(files.data().toStdString(),
              "Size\tAllocated\tModified\tPath\r\n----\t----\t----\t----\r\n50,000\t50,176\t" +
                  IsoTimeText(doc.Session()->m_fileSummaries.LargestBelow(iso, 1)[0].modified) +
                  "\t" + iso + "\r\n");

    // ExportList writes the table of the current tab, so switching to tab 1 gives the type
    // headings instead of those of the files.
    pane->Tabs()->setCurrentIndex(1);
    services->chooseListExportFile = [&]() -> std::optional<std::string> {
        return fixture / "types.txt";
    };
    pane->ExportList();
    EXPECT_TRUE(ReadFile(fixture / "types.txt")
                    .starts_with("Type\tFiles\tSize\tAllocated\r\n----\t----\t----\t----\r\niso\t1\t"));
    // The parent folder does not exist, so the file cannot be created and the failure must be
    // reported with its path.
    services->chooseListExportFile = [&]() -> std::optional<std::string> {
        return fixture / "no/such/folder.txt";
    };
    pane->ExportList();
    EXPECT_EQ(messages.back(), "Error Exporting to " + fixture.Path("no/such/folder.txt"));
}

// The Owners tab: the selected folder's owners by user or by group, named from the user
// database; choosing one filters the files, as do their age and their size.
TEST_F(LargestFiles, OwnersOfTheSelectedFolderAndTheFileFiltersByOwnerAgeAndSize)
{
    if (geteuid() != 0) GTEST_SKIP() << "owners are set with chown, which needs root";
    const time_t now = time(nullptr);
    const struct {
        const char* path;
        uid_t uid;
        gid_t gid;
        time_t daysOld;
    } owners[] = {{"Alpha/disk.ISO", 4242, 100, 400},
                  {"Gamma/app.log", 65534, 65534, 2},
                  {"Gamma/old.log", 4242, 65534, 800},
                  {"Gamma/notes", 0, 0, 30},
                  {"file.txt", 0, 0, 1},
                  {"big.bin", 0, 0, 100}};
    // 3 << 20 is 3,145,728 bytes, or 3 MiB, which makes this the one file above the 2 MiB limit
    // used further down.
    fixture.File("big.bin", 3 << 20);
    for (const auto& o : owners) {
        ASSERT_EQ(lchown((fixture / o.path).c_str(), o.uid, o.gid), 0);
        fixture.SetTime(o.path, now - o.daysOld * 86400);
    }
    // The scan made in SetUp saw the former owners and times, so the tree has to be scanned again
    // before the pane can show the new ones.
    ScanAndWait(fixture.Path());
    tree().SelectItem(Child(Root(), "Gamma"));
    pane->Refresh(true);
    auto shown = [&](int row, int column) {
        return pane->Owners().data(pane->Owners().index(row, column), Qt::DisplayRole).toString();
    };
    // The name of user 65534 differs between systems and may be missing, so the expected text is
    // looked up, with the number as the fallback.
    const passwd* nobody = getpwuid(65534);
    ASSERT_EQ(pane->Owners().rowCount(), 3);  // of Gamma alone, though only the root was scanned
    EXPECT_EQ(shown(0, 0), nobody ? QString(nobody->pw_name) : QStringLiteral("65534"));
    EXPECT_EQ(shown(0, FileTypesModel::SizeColumn), QStringLiteral("3,000"));
    EXPECT_EQ(shown(1, 0), QStringLiteral("4242"));
    EXPECT_EQ(shown(2, 0), QStringLiteral("root"));
    pane->OwnersView()->sortByColumn(FileTypesModel::TypeColumn, Qt::AscendingOrder);
    // Ordering by the numeric id would put root, with id 0, first. By the text shown, 4242 comes
    // before root and before the name or number of user 65534.
    EXPECT_EQ(shown(0, 0), QStringLiteral("4242"));  // by the names shown

    pane->OwnersView()->selectRow(pane->Owners().RowOf("4242"));
    EXPECT_EQ(ShownPaths(), (std::vector<std::string>{fixture / "Gamma/old.log"}));
    EXPECT_EQ(pane->OwnerFilterBox()->currentText(), QStringLiteral("4242"));
    // Clears the owner filter, which would otherwise still hide files in the age and size cases
    // below.
    pane->FilterByOwner(std::nullopt);
    EXPECT_EQ(ShownPaths().size(), 3u);

    // By group: app.log and old.log share one.
    pane->ByGroupBox()->setChecked(true);
    ASSERT_EQ(pane->Owners().rowCount(), 2);
    // The row is found by the group id as text, so the check does not depend on what the group is
    // called on this system.
    EXPECT_EQ(pane->Owners().TypeAt(pane->Owners().RowOf("65534"))->files, 2u);
    pane->ByGroupBox()->setChecked(false);

    struct AgeCase {
        const char* name;
        int age;
        int days;
        int largerThanMiB;
        std::vector<std::string> files;
    };
    tree().SelectItem(Root());
    pane->Refresh(true);
    // The expected lists keep the size order. With 365 days, disk.ISO at 400 and old.log at 800
    // remain, while big.bin at 100 does not. AnyAge ignores the 7 days, and a size limit of 0 lets
    // even the 10 bytes of notes through.
    for (const AgeCase& c :
         {AgeCase{"older_than_a_year",
                  LargestFilesPane::OlderThan,
                  365,
                  0,
                  {"Alpha/disk.ISO", "Gamma/old.log"}},
          AgeCase{"changed_this_week",
                  LargestFilesPane::ChangedWithin,
                  7,
                  0,
                  {"Gamma/app.log", "file.txt"}},
          AgeCase{"any_age",
                  LargestFilesPane::AnyAge,
                  7,
                  0,
                  {"big.bin", "Alpha/disk.ISO", "Gamma/app.log", "Gamma/old.log", "file.txt",
                   "Gamma/notes"}},
          AgeCase{"larger_than_two_mebibytes", LargestFilesPane::AnyAge, 7, 2, {"big.bin"}},
          AgeCase{"larger_and_changed_this_week", LargestFilesPane::ChangedWithin, 7, 2, {}}}) {
        // The enum value is used directly as the combo box index, so the two orders must match.
        // All three controls are set for each case because the pane keeps its settings from one
        // case to the next.
        pane->AgeBox()->setCurrentIndex(c.age);
        pane->DaysBox()->setValue(c.days);
        pane->LargerThanBox()->setValue(c.largerThanMiB);
        std::vector<std::string> expected;
        for (const std::string& f : c.files) expected.push_back(fixture / f);
        EXPECT_EQ(ShownPaths(), expected) << c.name;
    }
}

TEST_F(LargestFiles, TheTabAndTheOrdersSurviveSavingTheState)
{
    pane->Tabs()->setCurrentIndex(1);
    pane->FilesView()->sortByColumn(LargestFilesModel::ModifiedColumn, Qt::AscendingOrder);
    const QByteArray state = pane->SaveState();
    LargestFilesPane other(&doc);
    other.RestoreState(state);
    EXPECT_EQ(other.Tabs()->currentIndex(), 1);
    EXPECT_EQ(other.Files().SortColumn(), LargestFilesModel::ModifiedColumn);
    EXPECT_EQ(other.Files().SortOrder(), Qt::AscendingOrder);
    // Text that is no saved state must leave the tab restored a moment ago as it is, and not reset
    // it.
    other.RestoreState("garbage");  // ignored
    EXPECT_EQ(other.Tabs()->currentIndex(), 1);
}

}  // namespace

TEST_F(LargestFiles, TheFolderColumnTakesTheSpareWidth)
{
    pane->resize(900, 300);
    pane->show();
    // The column widths are compared only after the window is exposed, when the layout has been
    // applied to the 900-pixel width.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    const QHeaderView* header = pane->FilesView()->horizontalHeader();
    const int folder = header->sectionSize(LargestFilesModel::FolderColumn);
    for (int column : {LargestFilesModel::NameColumn, LargestFilesModel::SizeColumn,
                       LargestFilesModel::AllocatedColumn, LargestFilesModel::ModifiedColumn})
        EXPECT_GT(folder, header->sectionSize(column)) << column;
    // Eliding in the middle keeps both the start and the end of a long path readable.
    EXPECT_EQ(pane->FilesView()->textElideMode(), Qt::ElideMiddle);
}

TEST_F(LargestFiles, HiddenItReadsNothingUntilShown)
{
    // Live updates change the store all the time; a hidden pane's timer must not read it.
    tree().SelectItem(Child(Root(), "Gamma"));
    const uint64_t reads = pane->Reads();
    pane->Poll();
    EXPECT_EQ(pane->Reads(), reads);
    // The selection has moved to Gamma, yet the pane still names the root, because its folder
    // changes only with a read.
    EXPECT_EQ(pane->Folder(), fixture.Path());
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    EXPECT_EQ(pane->Folder(), fixture / "Gamma/");
    const uint64_t shown = pane->Reads();
    // Showing the pane must catch up with the selection. The number of reads this takes is left
    // open.
    EXPECT_GT(shown, reads);
    tree().SelectItem(Root());
    pane->Poll();
    // Exactly one more read: the test runs no event loop after taking the count, so the pane's
    // timer cannot add another.
    EXPECT_EQ(pane->Reads(), shown + 1);
    EXPECT_EQ(pane->Folder(), fixture.Path());
}
