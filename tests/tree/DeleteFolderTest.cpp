// SPDX-License-Identifier: GPL-3.0-or-later

// Delete Folder: to the trash only when confirmed, ancestors corrected only on success.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "TreeHarness.h"
#include "platform/shell/FreedesktopTrash.h"
#include "resources/CommandIds.h"
#include "tests/support/ReadFile.h"

namespace {

// Deletes folders through the menu command and checks the disk, the trash, the messages and the
// scanned totals together. SetUp scans a small tree and expands it down to Inner, so that the
// tests can select nodes at once. A test steers the outcome through `answer`, which the message
// handler returns, and through services->moveToTrash, which takes the place of the real move while
// it is set.
class DeleteFolder : public TreeHarness {
protected:
    void SetUp() override
    {
        // The trash lives on the fixture's own file system, under a data folder of the test's.
        m_oldDataHome = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", (trashHome.Path() + "data").c_str(), 1);
        TreeHarness::SetUp();
        // Three files of 5000 bytes give Inner 15000 bytes and 3 files, the amounts the ancestors
        // must lose. They have to exist before the scan to be counted.
        for (int i = 0; i < 3; ++i) fixture.DenseFile("Alpha/Inner/f" + std::to_string(i), 5000);
        ScanAndWait(fixture.Path());
        ExpandAndSettle(Root());
        ExpandAndSettle(Child(Root(), "Alpha"));
        // The handler reads `answer` at each question, so a test can change it between two
        // commands.
        services->answerMessage = [this](const QString& text, const QString& caption, auto) {
            messages.push_back(text.toStdString());
            captions.push_back(caption.toStdString());
            return answer;
        };
    }
    void TearDown() override
    {
        // The base class is torn down first, while XDG_DATA_HOME still names the test's data
        // folder; then the old value is put back.
        TreeHarness::TearDown();
        if (m_oldDataHome.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
    }
    // Looked up afresh on each call, so after a delete it gives null instead of a dangling
    // pointer.
    FolderNode* Inner() { return Child(Child(Root(), "Alpha"), "Inner"); }

    TempTree trashHome;
    std::vector<std::string> captions;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

private:
    std::string m_oldDataHome;
};

TEST_F(DeleteFolder, ConfirmedDeleteMovesToTheTrashAndCorrectsEveryScannedAncestor)
{
    // Taken before the command as the base for the differences below.
    const FolderTotals alpha = Totals(fixture / "Alpha/"), root = Totals(fixture.Path());
    tree().SelectItem(Inner());
    Run(Cmd::ID_DELETE_FOLDER);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(captions[0], "Confirm Folder Delete");
    EXPECT_EQ(messages[0],
              "Are you sure you want to remove the folder Inner and move all its\n"
              "contents to the Recycle Bin?");
    EXPECT_FALSE(std::filesystem::exists(fixture / "Alpha/Inner"));
    EXPECT_TRUE(std::filesystem::exists(trashHome.Path() + "data/Trash/files/Inner/f0"));
    EXPECT_TRUE(std::filesystem::exists(trashHome.Path() + "data/Trash/info/Inner.trashinfo"));
    EXPECT_EQ(Child(Child(Root(), "Alpha"), "Inner"), nullptr);
    // 3 * 5000 = 15000 bytes leave Alpha, and the same amount leaves the root: each scanned folder
    // above Inner is corrected, not just its parent.
    EXPECT_EQ(Totals(fixture / "Alpha/").bytes.Bits(), alpha.bytes.Bits() - 15000);
    EXPECT_EQ(Totals(fixture / "Alpha/").files, alpha.files - 3);
    EXPECT_EQ(Totals(fixture.Path()).bytes.Bits(), root.bytes.Bits() - 15000);
    EXPECT_FALSE(doc.FindFolderStats(fixture / "Alpha/Inner/"));
}

TEST_F(DeleteFolder, AnsweringNoOrAFailedMoveChangesNothing)
{
    const FolderTotals alpha = Totals(fixture / "Alpha/");
    tree().SelectItem(Inner());
    // The first run stops at the question. The second is confirmed, but the replaced move fails,
    // so it gets past the question and still must leave the totals and the item alone.
    answer = QMessageBox::No;
    Run(Cmd::ID_DELETE_FOLDER);
    EXPECT_TRUE(std::filesystem::exists(fixture / "Alpha/Inner/f0"));
    EXPECT_NE(Inner(), nullptr);

    answer = QMessageBox::Yes;
    services->moveToTrash = [](const std::string&) {
        return TrashOutcome{TrashResult::Failed, "The trash is full."};
    };
    Run(Cmd::ID_DELETE_FOLDER);
    ASSERT_EQ(messages.size(), 3u);  // two questions, one report
    EXPECT_NE(messages[2].find("The trash is full."), std::string::npos);
    EXPECT_NE(Inner(), nullptr);
    EXPECT_EQ(Totals(fixture / "Alpha/"), alpha);
    EXPECT_TRUE(std::filesystem::exists(fixture / "Alpha/Inner/f0"));
}

TEST_F(DeleteFolder, ADriveRootIsNeverMovedAndALinkIsMovedAsTheLink)
{
    std::string slash = "/";
    view->AddRootItem(slash);
    // The fixture's root is top-level item 0, so the added items get 1 and, further down, 2.
    tree().SelectItem(tree().TopLevelItem(1));
    // Reaching this replacement fails the test, and it also keeps the real move from ever being
    // called on "/".
    services->moveToTrash = [](const std::string&) -> TrashOutcome {
        ADD_FAILURE() << "a drive root reached the trash";
        return {};
    };
    Run(Cmd::ID_DELETE_FOLDER);
    // One message in all: the refusal comes instead of the question, not after it.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("is the root of a drive or a mount point"), std::string::npos);

    // With no replacement set, the command moves to the real trash under trashHome again.
    services->moveToTrash = nullptr;
    std::string link = fixture / "alias";  // a link to Alpha, added as a top-level item
    view->AddRootItem(link);
    tree().SelectItem(tree().TopLevelItem(2));
    Run(Cmd::ID_DELETE_FOLDER);
    // is_symlink looks at the link itself, where exists would follow it to Alpha.
    EXPECT_FALSE(std::filesystem::is_symlink(fixture / "alias"));
    EXPECT_TRUE(std::filesystem::exists(fixture / "Alpha/Inner/f0")) << "the target stays";
    EXPECT_TRUE(std::filesystem::is_symlink(trashHome.Path() + "data/Trash/files/alias"));
}

// A folder reached through a link since the scan is not the folder the scan counted: nothing
// goes to the trash, neither the link nor its target.
TEST_F(DeleteFolder, AFolderReachedThroughALinkSinceTheScanStays)
{
    TempTree outside;
    struct Case {
        const char* name;
        // A function, because the item is looked up before the swap and again after the command to
        // see that the same node is still there.
        std::function<FolderNode*()> item;
        std::function<bool()> swap;  // false when the system makes no links
        std::string stays;           // what the link leads to now
    };
    const Case cases[] = {
        {"a folder on the way swapped for a link to a folder outside the scan",
         [&] { return Inner(); },
         [&] {
             // Renaming frees the name for the link. The folder outside gets an Inner/f0 of the
             // same name and size as the scanned one, so neither of these can tell the two apart.
             std::filesystem::rename(fixture / "Alpha", fixture / "Alpha.old");
             outside.DenseFile("Inner/f0", 5000);
             return fixture.TrySymlink("Alpha", outside.Path());
         },
         outside / "Inner/f0"},
        {"the folder itself swapped for a link", [&] { return Child(Root(), "Beta"); },
         [&] {
             std::filesystem::rename(fixture / "Beta", fixture / "Beta.old");
             outside.DenseFile("beta/kept", 10);
             return fixture.TrySymlink("Beta", outside / "beta");
         },
         outside / "beta/kept"},
    };
    const FolderTotals root = Totals(fixture.Path());
    for (const Case& c : cases) {
        // Fetched before the swap, so the selected node is the one the scan knew, while the disk
        // now leads elsewhere.
        FolderNode* item = c.item();
        ASSERT_NE(item, nullptr) << c.name;
        if (!c.swap()) GTEST_SKIP() << "no symbolic links here";
        tree().SelectItem(item);
        Run(Cmd::ID_DELETE_FOLDER);
        EXPECT_NE(messages.back().find("has changed since the scan; it was not moved"),
                  std::string::npos)
            << c.name << ": " << messages.back();
        EXPECT_TRUE(std::filesystem::exists(c.stays)) << c.name;
        // Not even the trash's files folder may have been created.
        EXPECT_FALSE(std::filesystem::exists(trashHome.Path() + "data/Trash/files")) << c.name;
        EXPECT_EQ(c.item(), item) << c.name << ": the item stays";
    }
    EXPECT_EQ(Totals(fixture.Path()), root);
}

}  // namespace

namespace {

// Moved through the open folder the caller reached: the info file names where the item really
// was, and an item that is no longer the one checked stays.
TEST(FreedesktopTrash, AMoveThroughTheFolderNamesItsRealPathAndKeepsAnotherFile)
{
    TempTree place;
    const char* old = getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (place.Path() + "data").c_str(), 1);
    place.DenseFile("real/item", 10);
    place.DenseFile("real/other", 10);
    if (!place.TrySymlink("via", place / "real")) GTEST_SKIP() << "no symbolic links here";
    // The descriptor is opened through the link but refers to the folder real/, which is how the
    // true path can be found later.
    const int folder = open((place / "via/").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    struct stat other {};
    ASSERT_EQ(stat((place / "real/other").c_str(), &other), 0);
    // The identity passed belongs to real/other, so it doesn't match the file now called item and
    // the move is refused.
    EXPECT_FALSE(
        MoveToFreedesktopTrashAt(folder, "item", place / "via/item", IdentityOf(other)).moved);
    EXPECT_TRUE(std::filesystem::exists(place / "real/item"));
    // Without an expected identity the same call goes through.
    const TrashMove move = MoveToFreedesktopTrashAt(folder, "item", place / "via/item");
    close(folder);
    ASSERT_TRUE(move.moved) << move.error;
    const std::string info = ReadFile(place.Path() + "data/Trash/info/item.trashinfo");
    // The caller passed via/item, yet the info file must name real/item.
    EXPECT_NE(info.find("/real/item\nDeletionDate="), std::string::npos) << info;
    if (saved.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST(FreedesktopTrash, AnyNameGoesWithItsExactPathAndClashesGetNewNames)
{
    TempTree place;
    const char* old = getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (place.Path() + "data").c_str(), 1);
    // A byte that is not valid UTF-8, a space and a percent sign: all three must be escaped in the
    // info file.
    const std::string name = "bad\xff name%";
    for (int round = 0; round < 2; ++round) {
        place.Folder(name + "/inside");
        const TrashMove move = MoveToFreedesktopTrash(place / name);
        ASSERT_TRUE(move.moved) << move.error;
        // The first round's folder is still in the trash, so the second one with the same name is
        // stored with ".2" added.
        const std::string stored = round == 0 ? name : name + ".2";
        EXPECT_EQ(move.trashedAs, place.Path() + "data/Trash/files/" + stored);
        EXPECT_TRUE(std::filesystem::exists(move.trashedAs + "/inside"));
        const std::string info =
            ReadFile(place.Path() + "data/Trash/info/" + stored + ".trashinfo");
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u);
        // The byte 0xff becomes %FF, the space %20 and the percent sign %25. Both rounds expect
        // the same path, because it tells where the folder came from, not the name it is stored
        // under.
        EXPECT_NE(info.find("/bad%FF%20name%25\nDeletionDate="), std::string::npos) << info;
    }
    EXPECT_FALSE(MoveToFreedesktopTrash(place / "missing").moved);
    if (saved.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
