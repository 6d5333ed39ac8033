// SPDX-License-Identifier: GPL-3.0-or-later

// View > Show Files: file rows after the subfolders, with their own statistics, in the folder's
// order, in export, removed again without touching anything else; Delete Folder on a file row.
#include <QBuffer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "TreeHarness.h"
#include "resources/CommandIds.h"
#include "tests/support/ReadFile.h"
#include "tests/support/ScanFixtures.h"

namespace {

// Switches file rows on in the tree and checks their order, statistics, export line and deletion.
// Setup gives Gamma three files of known size, fixes the cluster size, scans, and expands the root
// and Gamma, so a test starts with the folders listed and no file rows. The totals of that scan
// are the baseline for what a deletion takes away. For the length of a test XDG_DATA_HOME points
// into a folder of its own, where trashed files can be looked for, and it is put back afterwards.
class ShowFiles : public TreeHarness {
protected:
    void SetUp() override
    {
        // Copied, since setenv may invalidate the pointer that getenv gave. Empty also stands for
        // a variable that was not set, and TearDown then unsets it.
        m_oldDataHome = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
        // Set before the base SetUp and put back after the base TearDown, so the harness runs
        // wholly with the test's own data folder.
        setenv("XDG_DATA_HOME", (trashHome.Path() + "data").c_str(), 1);
        TreeHarness::SetUp();
        fixture.DenseFile("Gamma/big.bin", 9000);
        fixture.DenseFile("Gamma/Small.txt", 10);
        fixture.File("Gamma/.hidden", 3);
        // A fixed cluster size in place of the drive's makes allocated sizes the same on each
        // machine. It is set before the scan that adds them up.
        doc.m_useDriveClusterSize = 0;
        doc.m_targetClusterSize = 1024;
        ScanAndWait(fixture.Path());
        ExpandAndSettle(Root());
        // Gamma has no subfolders, so no rows appear yet, but the delete tests find its file rows
        // right after the show command without expanding it again.
        tree().SetExpanded(Child(Root(), "Gamma"), true);
    }
    void TearDown() override
    {
        TreeHarness::TearDown();
        if (m_oldDataHome.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
    }
    // Keeps the order of the rows, so comparing the result checks the sorting as well as the
    // names.
    std::vector<std::string> Names(FolderNode* parent)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < parent->ChildCount(); ++i)
            names.emplace_back(parent->Child(i)->Name());
        return names;
    }
    FolderNode* Gamma() { return Child(Root(), "Gamma"); }

    // Apart from the fixture, so that trashed files do not enter its scans and totals.
    TempTree trashHome;

private:
    std::string m_oldDataHome;
};

TEST_F(ShowFiles, FileRowsFollowTheSubfoldersWithTheirOwnStatisticsAndGoAgain)
{
    // Serves twice: as the head of the expected list while files show, and as the whole of it once
    // they are hidden again.
    const std::vector<std::string> folders = Names(Root());
    Run(Cmd::ID_SHOW_FILES);
    EXPECT_TRUE(frame.Router().QueryState(Cmd::ID_SHOW_FILES).IsChecked());
    // Gamma has no subfolders: its files give it an expand button.
    EXPECT_TRUE(Gamma()->HasChildrenIndicator());
    tree().SetExpanded(Gamma(), true);
    std::vector<std::string> expected = folders;
    for (const char* file : {"alias", "file.txt", "fileAlias"}) expected.push_back(file);
    if (!std::filesystem::is_symlink(fixture / "alias")) expected = Names(Root());  // no links here
    EXPECT_EQ(Names(Root()), expected);
    // Names sort without regard to case: by plain byte values Small.txt would come before big.bin.
    EXPECT_EQ(Names(Gamma()), (std::vector<std::string>{".hidden", "big.bin", "Small.txt"}));
    EXPECT_EQ(tree().Model().Inconsistency(), "");

    FolderNode* big = Child(Gamma(), "big.bin");
    ASSERT_TRUE(big && big->IsFile());
    EXPECT_EQ(big->Path(), fixture / "Gamma/big.bin");
    const FolderStats* stats = tree().Model().NodeStats(big);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->total.Snapshot().bytes.Bits(), 9000u);
    // 9000 bytes fill eight clusters of 1024 and part of a ninth, and 9 * 1024 is 9216.
    EXPECT_EQ(stats->total.Snapshot().allocated.Bits(), 9216u);
    EXPECT_EQ(stats->total.Snapshot().files, 1u);
    EXPECT_TRUE(stats->IsDone());
    EXPECT_FALSE(big->HasChildrenIndicator());

    // Sorted by size, the files keep to the end, largest first.
    tree().SelectItem(Gamma());
    Run(Cmd::ID_SORT_FILE_SIZE);
    // The sizes are 9000, 10 and 3 bytes, an order that differs from the one by name above.
    EXPECT_EQ(Names(Gamma()), (std::vector<std::string>{"big.bin", "Small.txt", ".hidden"}));

    // The export names a file as it names a folder.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(view->WriteExport(out));
    // Matches the end of the line, whatever stands before the name. The tab, the comma in 9,000
    // and the CRLF are part of the expected format.
    EXPECT_NE(out.data().toStdString().find(".big.bin\t9,000\r\n"), std::string::npos)
        << out.data().toStdString();

    // The same command switches the rows off again. The subfolders and the root's expansion have
    // to survive that.
    Run(Cmd::ID_SHOW_FILES);
    EXPECT_EQ(Names(Root()), folders);
    EXPECT_TRUE(Names(Gamma()).empty());
    EXPECT_TRUE(tree().IsExpanded(Root()));
    EXPECT_EQ(tree().Model().Inconsistency(), "");
}

TEST_F(ShowFiles, AFolderListedLaterAndARefreshReadTheFilesOfTheirListing)
{
    Run(Cmd::ID_SHOW_FILES);
    // Made after the scan but before Inner is first listed, so its row can come only from the
    // listing.
    fixture.File("Alpha/Inner/late.dat", 5);
    FolderNode* alpha = Child(Root(), "Alpha");
    ExpandAndSettle(alpha);
    tree().SetExpanded(Child(alpha, "Inner"), true);  // its file row is never probed
    EXPECT_EQ(Names(Child(alpha, "Inner")), (std::vector<std::string>{"Deep", "late.dat"}));

    // Gamma's rows are already there, so the new file shows up through the refresh, in its place
    // by name and not at the end.
    fixture.File("Gamma/new.bin", 7);
    tree().SelectItem(Gamma());
    Run(Cmd::ID_REFRESH);
    EXPECT_EQ(Names(Gamma()),
              (std::vector<std::string>{".hidden", "big.bin", "new.bin", "Small.txt"}));
    EXPECT_EQ(tree().Model().Inconsistency(), "");
}

TEST_F(ShowFiles, DeleteFolderOnAFileRowTrashesItAndCorrectsItsFolderAndAncestors)
{
    Run(Cmd::ID_SHOW_FILES);
    const FolderTotals gamma = Totals(fixture / "Gamma/"), root = Totals(fixture.Path());
    // Says yes to each message and keeps its text, so the number of messages tells how many boxes
    // were shown.
    services->answerMessage = [this](const QString& text, const QString&, auto) {
        messages.push_back(text.toStdString());
        return QMessageBox::Yes;
    };
    tree().SelectItem(Child(Gamma(), "big.bin"));
    Run(Cmd::ID_DELETE_FOLDER);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Move the file " + fixture.Path("Gamma/big.bin") + " to the trash?");
    EXPECT_FALSE(std::filesystem::exists(fixture / "Gamma/big.bin"));
    EXPECT_TRUE(std::filesystem::exists(trashHome.Path() + "data/Trash/files/big.bin"));
    EXPECT_EQ(Names(Gamma()), (std::vector<std::string>{".hidden", "Small.txt"}));
    EXPECT_EQ(Totals(fixture / "Gamma/").bytes.Bits(), gamma.bytes.Bits() - 9000);
    // The root gives back nine whole clusters, 9216 bytes, although the file held 9000.
    EXPECT_EQ(Totals(fixture.Path()).allocated.Bits(), root.allocated.Bits() - 9216);
    EXPECT_EQ(Totals(fixture.Path()).files, root.files - 1);
    EXPECT_EQ(FindInconsistentFolder(SnapshotTable(doc.Session()->m_folderStats)), "");

    // A file changed since it was listed stays, and so do the totals.
    std::ofstream(fixture / "Gamma/Small.txt", std::ios::app) << "more";
    tree().SelectItem(Child(Gamma(), "Small.txt"));
    Run(Cmd::ID_DELETE_FOLDER);
    // One message from the first deletion and two from this one, the confirmation and then the
    // refusal, which is therefore at index 2.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[2].find("has changed since the scan"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(fixture / "Gamma/Small.txt"));
    // The same figure as after the first deletion: the refused one takes nothing off.
    EXPECT_EQ(Totals(fixture / "Gamma/").bytes.Bits(), gamma.bytes.Bits() - 9000);
}

// A file row whose file was swapped since its listing for one of the same name, size and time
// stays, and so does the file that took its place.
TEST_F(ShowFiles, DeleteFolderOnAFileRowSwappedSinceItsListingMovesNothing)
{
    Run(Cmd::ID_SHOW_FILES);
    TempTree outside;
    // Both steps are functions because their time matters: the row is fetched before the swap, and
    // once more after the command to see whether it is still the same item.
    struct Case {
        const char* name;
        std::function<FolderNode*()> row;
        std::function<std::string()> swap;  // the file now found at the row's path
    };
    // The second case uses a file of the root, as the first leaves Gamma renamed on disk.
    const Case cases[] = {
        {"its folder swapped for a link to a folder outside the scan",
         [&] { return Child(Gamma(), "big.bin"); },
         [&] {
             // The twin is made from the file in its renamed folder. The row's unchanged path then
             // leads through the link to a file outside the fixture.
             std::filesystem::rename(fixture / "Gamma", fixture / "Gamma.old");
             outside.TwinFile(fixture / "Gamma.old/big.bin", "big.bin");
             return fixture.TrySymlink("Gamma", outside.Path()) ? outside / "big.bin" : "";
         }},
        {"the file replaced by another of the same size and time",
         [&] { return Child(Root(), "file.txt"); },
         [&] {
             // The rename puts the twin over the original. Name, size and time stay equal, so
             // comparing those cannot tell the two apart.
             fixture.TwinFile(fixture / "file.txt", "twin");
             std::filesystem::rename(fixture / "twin", fixture / "file.txt");
             return fixture / "file.txt";
         }},
    };
    const FolderTotals root = Totals(fixture.Path());
    services->answerMessage = [this](const QString& text, const QString&, auto) {
        messages.push_back(text.toStdString());
        return QMessageBox::Yes;
    };
    for (const Case& c : cases) {
        FolderNode* row = c.row();
        ASSERT_TRUE(row && row->IsFile()) << c.name;
        const std::string placed = c.swap();
        // This leaves the whole test, so without links the second case does not run either.
        if (placed.empty()) GTEST_SKIP() << "no symbolic links here";
        tree().SelectItem(row);
        Run(Cmd::ID_DELETE_FOLDER);
        EXPECT_NE(messages.back().find("has changed since the scan; it was not moved"),
                  std::string::npos)
            << c.name << ": " << messages.back();
        // The twin's content begins with these letters, so this shows that the file at the path is
        // still there and still the twin.
        EXPECT_TRUE(ReadFile(placed).starts_with("ttt")) << c.name << ": what took its place went";
        // Not even the trash's folder for files exists, since nothing has been trashed in this
        // test.
        EXPECT_FALSE(std::filesystem::exists(trashHome.Path() + "data/Trash/files")) << c.name;
        EXPECT_EQ(c.row(), row) << c.name << ": the row stays";
    }
    EXPECT_EQ(Totals(fixture.Path()), root);
}

}  // namespace
