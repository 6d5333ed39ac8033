// SPDX-License-Identifier: GPL-3.0-or-later

// The command line: the switches that start without a splash, and folders to add and scan.
#include <gtest/gtest.h>

#include <fstream>

#include "ShellHarness.h"
#include "shell/CommandLineInfo.h"

// Checks the command line at two levels. The first tests hand argument lists to
// CommandLineInfo::Parse and compare the flags, folders and import files it returns. The others
// start the whole program through the harness and look at the tree's top-level items, the
// messages, the dialogs and the scans. Settings and files have to be in place before Start. With a
// splash, messages and scans are looked for after CloseSplashWithKey; without one, running the
// event loop is enough.
TEST(CommandLineInfoTest, SwitchesAndFolders)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool showSplash;
        std::vector<std::string> folders;
    };
    // The two switches match as whole words in either case, after a slash or a dash. An unknown
    // word with a slash is taken as a path, one with a dash is dropped. Folders keep their order
    // and come out tidied: "/tmp/a/../c/" becomes "/tmp/c".
    const Case cases[] = {
        {"nothing", {}, true, {}},
        {"slash Embedding", {"/Embedding"}, false, {}},
        {"dash embedding", {"-embedding"}, false, {}},
        {"slash AUTOMATION", {"/AUTOMATION"}, false, {}},
        {"dash Automation", {"-Automation"}, false, {}},
        {"longer word is a folder", {"/Embeddings"}, true, {"/Embeddings"}},
        {"other options are ignored", {"-x", "--bench-startup"}, true, {}},
        {"folders in order", {"/tmp/b", "/tmp/a/../c/"}, true, {"/tmp/b", "/tmp/c"}},
        {"switch among folders", {"/data", "-Embedding"}, false, {"/data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineInfo info = CommandLineInfo::Parse(c.arguments);
        EXPECT_EQ(info.m_bShowSplash, c.showSplash);
        EXPECT_EQ(info.m_folders, c.folders);
    }
}

TEST(CommandLineInfoTest, ImportTakesEveryFileAfterIt)
{
    // Both spellings feed one list in order: the words after "--import", then the value joined to
    // the second one by "=".
    const CommandLineInfo info =
        CommandLineInfo::Parse({"/tmp", "--import", "a.json", "b.json.zst", "--import=c.gz"});
    EXPECT_EQ(info.m_importFiles, (std::vector<std::string>{"a.json", "b.json.zst", "c.gz"}));
    ASSERT_EQ(info.m_folders.size(), 1u);  // only the folder before --import
    EXPECT_TRUE(CommandLineInfo::Parse({"/tmp"}).m_importFiles.empty());
}

TEST(CommandLineInfoTest, HelpAndVersionAreAskedFor)
{
    // One dash is not enough for these two, unlike for the embedding switches.
    const CommandLineInfo none = CommandLineInfo::Parse({"/tmp", "-help", "-version"});
    EXPECT_FALSE(none.m_bPrintHelp || none.m_bPrintVersion);
    const CommandLineInfo both = CommandLineInfo::Parse({"/tmp", "--version", "--help"});
    EXPECT_TRUE(both.m_bPrintHelp && both.m_bPrintVersion);
    EXPECT_EQ(both.m_folders, std::vector<std::string>{"/tmp"});
}

class CommandLineTest : public ShellHarness {};

TEST_F(CommandLineTest, EmbeddingStartsWithoutSplashAndWithoutTheSequence)
{
    for (const char* switchText : {"/Embedding", "-automation"}) {
        SCOPED_TRACE(switchText);
        // Both the dialog and the automatic scan would otherwise follow the splash.
        Store("Startup Options", "New User Tips", 1);
        Store("Startup Options", "AutoStart", 1);
        Start({switchText});
        EXPECT_EQ(g_splashWindow, nullptr);
        // A key press would close a splash and set off what follows it; the passes through the
        // event loop then give queued work the chance to appear before its absence is checked.
        QTest::keyClick(frame(), Qt::Key_Space);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(dialogs.empty());
        EXPECT_EQ(Workers(), 0u);
        // Stopping here lets the next switch begin with a new start of the program.
        Stop();
    }
}

TEST_F(CommandLineTest, FoldersAreAddedAndTheFirstIsScannedInsteadOfTheSequence)
{
    const std::string missing = fixture / "Missing";
    // The missing folder stands between two good ones, to show that it is left out without ending
    // the list: Beta and Alpha still become items 1 and 2, in the order given.
    Start({QString::fromStdString(fixture / "Beta"), QString::fromStdString(missing),
           QString::fromStdString(fixture / "Alpha")});
    TreeControl& control = tree()->Tree();
    ASSERT_EQ(control.TopLevelCount(), 3) << "the drive, then Beta and Alpha";
    EXPECT_EQ(tree()->ItemData(control.TopLevelItem(1))->Path(), fixture / "Beta/");
    EXPECT_EQ(tree()->ItemData(control.TopLevelItem(2))->Path(), fixture / "Alpha/");
    EXPECT_TRUE(messages.empty()) << "reported when the splash has gone, not over it";

    CloseSplashWithKey();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QString::fromStdString(missing))) << messages[0].toStdString();
    EXPECT_TRUE(dialogs.empty()) << "no New User Tips";
    EXPECT_TRUE(WaitForScanOf(fixture / "Beta/"));
    EXPECT_EQ(doc()->FindFolderStats(fixture.Path()), nullptr) << "the drive is not scanned";
}

TEST_F(CommandLineTest, AFolderThatIsAlreadyATopLevelItemIsSelectedAndScannedNotAddedAgain)
{
    std::string drive = fixture.Path();
    // Without its final slash the argument is spelled differently from the item's path, and must
    // still be recognised as the same folder.
    if (drive.ends_with('/')) drive.pop_back();
    Start({QString::fromStdString(drive)});
    TreeControl& control = tree()->Tree();
    ASSERT_EQ(control.TopLevelCount(), 1) << "the drive's own item, no second one";
    CloseSplashWithKey();
    EXPECT_TRUE(dialogs.empty()) << "no New User Tips";
    EXPECT_EQ(control.SelectedItem(), control.TopLevelItem(0));
    EXPECT_TRUE(WaitForScanOf(drive + "/"));
}

TEST_F(CommandLineTest, ImportedFilesAreWhatOpensWithoutNewUserTipsOrTheAutomaticScan)
{
    Store("Startup Options", "New User Tips", 1);
    Store("Startup Options", "AutoStart", 1);
    const std::string file = fixture / "scan.json";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Start reads it. It holds a small ncdu export with the single folder "/srv".
    std::ofstream(file) << R"([1,2,{"progname":"ncdu","progver":"1.18"},[{"name":"/srv"}]])";
    Start({"--import", QString::fromStdString(file)});
    CloseSplashWithKey();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.empty()) << "no New User Tips";
    EXPECT_EQ(doc()->FindFolderStats(fixture.Path()), nullptr) << "the drive is not scanned";
}

TEST_F(CommandLineTest, MissingFoldersAreReportedAtOnceWithoutSplash)
{
    Start({"-Embedding", QString::fromStdString(fixture / "Missing")});
    // The report comes from the event loop, not from Start itself, so the loop has to run before
    // the messages are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Workers(), 0u);
}

TEST_F(CommandLineTest, LinksAreResolvedThroughTheFileSystemAndAFileIsNotAFolder)
{
    // "inner/.." is Alpha as ls and cd see it (the parent of the folder the link reaches), not
    // the fixture folder that striking out the name would give.
    if (!fixture.TrySymlink("toBeta", fixture / "Beta") ||
        !fixture.TrySymlink("inner", fixture / "Alpha/Inner"))
        GTEST_SKIP() << "no symbolic links here";
    const std::string file = fixture / "file.txt";
    Start({"-Embedding", QString::fromStdString(fixture / "toBeta"),
           QString::fromStdString(fixture / "inner/.."), QString::fromStdString(file)});
    TreeControl& control = tree()->Tree();
    ASSERT_EQ(control.TopLevelCount(), 3) << "the drive, Beta and Alpha; not the file";
    // The item carries the path of the folder the link leads to, not "toBeta/".
    EXPECT_EQ(tree()->ItemData(control.TopLevelItem(1))->Path(), fixture / "Beta/");
    EXPECT_EQ(tree()->ItemData(control.TopLevelItem(2))->Path(), fixture / "Alpha/");
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QString::fromStdString(file) + " is not a folder.");
}
