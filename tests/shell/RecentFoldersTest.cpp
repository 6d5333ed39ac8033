// SPDX-License-Identifier: GPL-3.0-or-later

// Root folders added through the browser and the list of recent additions: its limits, its
// menu items, re-adding from the menu, and what is loaded and saved.
#include <gtest/gtest.h>

#include <QMenu>

#include "FileDialogAnswer.h"
#include "ShellHarness.h"
#include "resources/CommandIds.h"

namespace {

// Drives the add-folder command and the recent-folder commands of a running shell, then compares
// four views of the result: the tree's top level, the list in memory, the File menu after Exit and
// the stored settings. Most additions go through a planted chooser that answers with
// browserAnswer, so a test sets an answer and runs the command in one call. Stored values have to
// be written before the start that should load them, and saved ones are read back after Stop or
// Restart.
class RecentFoldersTest : public ShellHarness {
  protected:
    void SetUp() override
    {
        ShellHarness::SetUp();
        arguments = {"-Embedding"};
    }
    void StartWithBrowser()
    {
        Start(arguments);
        // The lambda reads browserAnswer when it is called, so planting it once serves later
        // answers too.
        services->chooseFolder = [this]() -> std::optional<std::string> { return browserAnswer; };
    }
    void AddThroughBrowser(const std::optional<std::string>& folder)
    {
        // Set before the command runs, because the chooser is asked during Execute; nullopt plays
        // a cancelled dialog.
        browserAnswer = folder;
        frame()->Router().Execute(Cmd::ID_ADD_ROOT_FOLDER);
    }
    void StoreList(const std::vector<std::pair<int, std::string>>& values)
    {
        // The caller picks the numbers, so a test can leave a gap. A failed ASSERT here ends this
        // helper, not the test that called it.
        for (const auto& [number, path] : values)
            ASSERT_TRUE(Profile().WriteString("Last Folders Added", QString::number(number), path));
    }
    std::string StoredEntry(int number)
    {
        // The fallback tells a missing value from a stored path.
        return Profile().ReadString("Last Folders Added", QString::number(number), "<none>");
    }
    QStringList MenuTail()
    {
        QStringList texts;
        const QList<QAction*> actions = frame()->FileMenu()->actions();
        // Starts just after Exit, so the result is empty when Exit is last. If Exit were not in
        // the menu, indexOf would give -1 and the whole menu would be returned.
        for (qsizetype i = actions.indexOf(frame()->Router().Action(Cmd::ID_APP_EXIT)) + 1;
             i < actions.size(); ++i)
            texts << (actions[i]->isSeparator() ? "-" : actions[i]->text());
        return texts;
    }
    std::vector<std::string> TopLevelPaths()
    {
        std::vector<std::string> paths;
        for (size_t i = 0; i < tree()->Tree().TopLevelCount(); ++i)
            paths.push_back(tree()->ItemData(tree()->Tree().TopLevelItem(i))->Path());
        return paths;
    }
    // Both ends are included: Numbered(1, 3) gives /data/f1, /data/f2 and /data/f3.
    static std::vector<std::string> Numbered(int first, int last)
    {
        std::vector<std::string> folders;
        for (int i = first; i <= last; ++i) folders.push_back("/data/f" + std::to_string(i));
        return folders;
    }

    QStringList arguments;
    std::optional<std::string> browserAnswer;
};

}  // namespace

TEST_F(RecentFoldersTest, AnEmptyListLeavesExitLast)
{
    StartWithBrowser();
    EXPECT_TRUE(MenuTail().isEmpty());
    EXPECT_TRUE(frame()->Router().QueryState(Cmd::ID_ADD_ROOT_FOLDER).IsEnabled());
}

TEST_F(RecentFoldersTest, AddingPutsTheFolderInTheTreeAndAtTheFrontOfTheMenu)
{
    StartWithBrowser();
    const std::string alpha = fixture / "Alpha", beta = fixture / "Beta";
    AddThroughBrowser(alpha);
    AddThroughBrowser(beta);
    AddThroughBrowser(alpha);
    EXPECT_EQ(TopLevelPaths(),
              (std::vector<std::string>{fixture.Path(), alpha + "/", beta + "/", alpha + "/"}))
        << "the same folder twice is two items";
    // Adding alpha again moves its entry back to the front: {alpha}, then {beta, alpha}, then
    // {alpha, beta}.
    EXPECT_EQ(frame()->RecentFolders(), (std::vector<std::string>{alpha, beta})) << "but one entry";
    EXPECT_EQ(MenuTail(), QStringList({"-", QString::fromStdString("&1 " + alpha),
                                       QString::fromStdString("&2 " + beta)}));
    EXPECT_TRUE(frame()->Router().QueryState(Cmd::ID_RECENT_FOLDER_FIRST + 1).IsEnabled());
}

TEST_F(RecentFoldersTest, CancellingTheBrowserChangesNothing)
{
    StartWithBrowser();
    AddThroughBrowser(std::nullopt);
    // The one item is the fixture's root, there since the start.
    EXPECT_EQ(TopLevelPaths().size(), 1u);
    EXPECT_TRUE(frame()->RecentFolders().empty());
}

TEST_F(RecentFoldersTest, TheRootKeepsItsSlashAFolderHasNone)
{
    StartWithBrowser();
    AddThroughBrowser("/");
    AddThroughBrowser(fixture / "Alpha");
    // Newest first, so the root, added first, comes second. Cutting its slash as for other folders
    // would leave an empty path.
    EXPECT_EQ(frame()->RecentFolders(), (std::vector<std::string>{fixture / "Alpha", "/"}));
    Stop();
    EXPECT_EQ(StoredEntry(1), fixture / "Alpha");
    EXPECT_EQ(StoredEntry(2), "/");
}

TEST_F(RecentFoldersTest, AdditionsKeepNine)
{
    StartWithBrowser();
    for (const std::string& folder : Numbered(1, 9)) AddThroughBrowser(folder);
    ASSERT_EQ(frame()->RecentFolders().size(), 9u);
    AddThroughBrowser("/data/f10");
    ASSERT_EQ(frame()->RecentFolders().size(), 9u);
    EXPECT_EQ(frame()->RecentFolders().front(), "/data/f10");
    // f1 to f9 fill the list with f9 in front; f10 pushes out f1, which leaves f2 at the end.
    EXPECT_EQ(frame()->RecentFolders().back(), "/data/f2") << "the oldest went";
    EXPECT_EQ(MenuTail().size(), 10) << "a separator and nine items";
}

TEST_F(RecentFoldersTest, TenStoredLoadTenAndTheTenthComesBackAfterASave)
{
    std::vector<std::pair<int, std::string>> stored;
    for (int i = 1; i <= 10; ++i) stored.push_back({i, "/data/f" + std::to_string(i)});
    StoreList(stored);
    StartWithBrowser();
    // Loading takes all ten: the limit of nine applies when a folder is added.
    EXPECT_EQ(frame()->RecentFolders(), Numbered(1, 10));
    const QStringList tail = MenuTail();
    ASSERT_EQ(tail.size(), 11);
    EXPECT_EQ(tail[10], "&10 /data/f10");
    EXPECT_EQ(frame()->FileMenu()->actions().last(), frame()->Router().Action(5009));

    AddThroughBrowser("/data/new");
    std::vector<std::string> expected = {"/data/new"};
    // From ten entries one addition drops two, f9 and f10: the new folder and f1 to f8 make nine.
    for (const std::string& folder : Numbered(1, 8)) expected.push_back(folder);
    EXPECT_EQ(frame()->RecentFolders(), expected) << "the new one and the eight newest";
    Restart(arguments);
    // The save writes numbers 1 to 9, with the new folder at 1 and f8 at 9. Number 10 keeps its
    // old f10, so the next load finds an unbroken run of ten.
    EXPECT_EQ(StoredEntry(9), "/data/f8");
    EXPECT_EQ(StoredEntry(10), "/data/f10") << "a value beyond the list stays";
    ASSERT_EQ(frame()->RecentFolders().size(), 10u);
    EXPECT_EQ(frame()->RecentFolders().back(), "/data/f10") << "and is loaded again";
}

TEST_F(RecentFoldersTest, AGapEndsTheList)
{
    StoreList({{1, "/data/a"}, {2, "/data/b"}, {4, "/data/d"}});
    StartWithBrowser();
    // Loading stops at the missing number 3 and never reaches the value under 4.
    EXPECT_EQ(frame()->RecentFolders(), (std::vector<std::string>{"/data/a", "/data/b"}));
}

TEST_F(RecentFoldersTest, ReAddingFromTheMenuGivesTheEntryASlashForGood)
{
    const std::string alpha = fixture / "Alpha";
    StoreList({{1, alpha}});
    StartWithBrowser();
    frame()->Router().Execute(Cmd::ID_RECENT_FOLDER_FIRST);
    EXPECT_EQ(TopLevelPaths().back(), alpha + "/");
    // The entry itself is rewritten with the slash the tree's path has, while its menu text keeps
    // the old spelling.
    EXPECT_EQ(frame()->RecentFolders(), std::vector<std::string>{alpha + "/"});
    EXPECT_EQ(MenuTail().last().toStdString(), "&1 " + alpha) << "the menu is not rebuilt";
    // An identifier without an entry does nothing.
    frame()->Router().Execute(Cmd::ID_RECENT_FOLDER_FIRST + 5);
    // Still the fixture's root and the one folder re-added above.
    EXPECT_EQ(TopLevelPaths().size(), 2u);

    AddThroughBrowser(alpha);
    // Entries are matched by exact spelling, so the path without a slash goes in front instead of
    // replacing the other.
    EXPECT_EQ(frame()->RecentFolders(), (std::vector<std::string>{alpha, alpha + "/"}))
        << "the two spellings are two entries";
    Stop();
    EXPECT_EQ(StoredEntry(2), alpha + "/");
}

TEST_F(RecentFoldersTest, TheBrowserOpensAtTheFolderAddedLast)
{
    Start(arguments);  // the real browser: no answer is planted
    const QString added = QString::fromStdString(fixture / "Alpha/Inner");
    {
        // Each answer has a block of its own, so it is destroyed before the next one is made for
        // another dialog.
        FileDialogAnswer user(added);
        ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_ADD_ROOT_FOLDER));
        ASSERT_TRUE(user.Answered());
    }
    ASSERT_EQ(TopLevelPaths().back(), fixture / "Alpha/Inner/");
    {
        // A dialog of another kind (a file written elsewhere) does not move where it opens.
        FileDialogAnswer user(QString::fromStdString(fixture / "Beta/out.txt"));
        QFileDialog::getSaveFileName(nullptr, {}, QString::fromStdString(fixture / "Beta"));
        ASSERT_TRUE(user.Answered());
    }
    FileDialogAnswer user(QString::fromStdString(fixture / "Beta"));
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_ADD_ROOT_FOLDER));
    ASSERT_TRUE(user.Answered());
    // The dialog must open in the added folder itself, not its parent, and not in Beta, where the
    // save dialog was.
    EXPECT_EQ(user.OpenedIn().toStdString(), added.toStdString());
}
