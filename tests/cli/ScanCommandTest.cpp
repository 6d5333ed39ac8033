// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/ScanCommand.h"
#include "tests/cli/InProcessScan.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempTree.h"

namespace {

// The fixture's root has a random name: the rows show it as ROOT.
std::string WithRootNamed(std::string text, const TempTree& tree)
{
    std::string key = tree.Key();
    // The key ends in a slash. If it stayed, the part after the last slash would be empty, and the
    // loop below would find an empty name forever.
    key.pop_back();
    const std::string name = key.substr(key.rfind('/') + 1);
    // Searches from the start after each replacement, which ends because ROOT doesn't contain the
    // random name.
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), "ROOT");
    return text;
}

// Awkward names, sizes chosen so that every order differs, fixed times.
void MakeGoldenTree(TempTree& tree)
{
    tree.File("Alpha/one", 100);
    tree.File("Alpha/two", 5000);
    tree.File("beta/a", 1);
    tree.File("beta/b", 1);
    tree.File("beta/c", 1);
    // Separates a folder's own bytes from those of its whole subtree. Alpha holds 5,100 bytes
    // itself and beta only 3, but with deeper beta reaches 7,003 and overtakes it. By number of
    // own files beta leads with three against two.
    tree.File("beta/deeper/x", 7000);
    // Tabs and line breaks also separate the fields and rows of the output, so these two names
    // would tear a row apart if they were written as they are.
    tree.File("Gamma/tab\there/f", 300);
    tree.File("Gamma/line\nbreak/f", 20);
    tree.File("Gamma/caf\xc3\xa9 \xf0\x9f\x93\x81/f", 40);
    tree.File("Gamma/\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d/f", 50);
    // The byte 0xff never occurs in valid UTF-8, so this name can't be treated as proper text.
    tree.File("Gamma/bad\xff/f", 60);
    tree.File("Gamma/own-file", 9);
    tree.File(".cache/big", 1000000);
    tree.File(".dotfile", 3);
    tree.Folder("empty");
    tree.File("top-file", 11);
    const std::pair<const char*, time_t> times[] = {
        {"Alpha/one", 1500000000}, {"Alpha/two", 1600000000}, {"beta/a", 1400000000},
        {"beta/b", 1400000000},    {"beta/c", 1400000000},    {"beta/deeper/x", 1650000000},
        {"Gamma/own-file", 1300000000}, {"top-file", 1200000000}, {".dotfile", 1200000000},
        {".cache/big", 1700000000}};
    for (const auto& [path, time] : times) tree.SetTime(path, time);
    for (const char* folder : {"Gamma/tab\there/f", "Gamma/line\nbreak/f",
                               "Gamma/caf\xc3\xa9 \xf0\x9f\x93\x81/f",
                               "Gamma/\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d/f", "Gamma/bad\xff/f"})
        tree.SetTime(folder, 1100000000);
    // Folder times come last because creating a file in a folder changes that folder's
    // modification time. The empty path is the root itself. All of them get a time older than any
    // file's, so a newer date in a report must come from a file.
    for (const char* folder : {"Alpha", "beta/deeper", "beta", "Gamma/tab\there",
                               "Gamma/line\nbreak", "Gamma/caf\xc3\xa9 \xf0\x9f\x93\x81",
                               "Gamma/\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "Gamma/bad\xff", "Gamma",
                               ".cache", "empty", ""})
        tree.SetTime(folder, 1000000000);
}

TEST(ScanCommandTest, OutputMatchesTheGoldenFiles)
{
    TempTree tree;
    MakeGoldenTree(tree);
    struct Case {
        const char* golden;
        std::vector<std::string> options;
    };
    // The counting these files were made with, before allocation, links once and dot folders
    // became the defaults: the flags that give it back keep them byte for byte.
    const std::vector<std::string> old = {"--count-links-each", "--skip-dot-folders"};
    const Case cases[] = {
        {"depth0.txt", {"--cluster-size", "4096"}},
        {"depth2-files.txt", {"--cluster-size", "4096", "--depth", "2", "--files"}},
        {"sort-size.txt", {"--cluster-size", "4096", "--depth", "1", "--sort", "size"}},
        {"sort-total.txt", {"--cluster-size", "4096", "--depth", "1", "--sort", "total"}},
        {"sort-files.txt",
         {"--cluster-size", "4096", "--depth", "1", "--sort", "files", "--files"}},
        {"sort-age.txt", {"--cluster-size", "4096", "--depth", "1", "--sort", "age"}},
        {"long.txt", {"--clusters", "--cluster-size", "512", "--depth", "3", "--long"}},
        {"hidden.txt",
         {"--cluster-size", "0", "--depth", "1", "--hidden", "--count-links-each", "--files"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        // The parser refuses --skip-dot-folders together with --hidden, so the old flags are left
        // out for a case that asks for dot folders. That case therefore lists --count-links-each
        // itself.
        if (std::find(args.begin(), args.end(), "--hidden") == args.end())
            args.insert(args.end(), old.begin(), old.end());
        args.push_back(tree.Key());
        const ScanRun run = Scan(args);
        EXPECT_EQ(run.status, 0) << c.golden << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.golden;
        const std::string golden = std::string(KESTOVA_GOLDEN_DIR) + "/" + c.golden;
        // With this variable set, the golden file is rewritten from the present output just before
        // it is read back, so such a run passes whatever was written. Check the changed files
        // before keeping them.
        if (getenv("KESTOVA_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << WithRootNamed(run.out, tree);
        EXPECT_EQ(WithRootNamed(run.out, tree), ReadFile(golden)) << c.golden;
    }
}

TEST(ScanCommandTest, LargestFilesAndTypesMatchTheGoldenFiles)
{
    TempTree tree;
    MakeGoldenTree(tree);
    // One name ends in IMG and the other in img, so the types report shows how letter case is
    // handled. Adding the files moves the times of Alpha and beta to the present, which is
    // harmless only as long as these reports print no folder times.
    tree.File("Alpha/Disk.IMG", 3000);
    tree.File("beta/sparse-huge.img", 1ULL << 42);  // larger than the disk
    tree.SetTime("Alpha/Disk.IMG", 1500000000);
    tree.SetTime("beta/sparse-huge.img", 1500000000);
    struct Case {
        const char* golden;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"largest.txt", {"--cluster-size", "4096", "--largest", "20", "--skip-dot-folders"}},
        {"largest-hidden.txt", {"--cluster-size", "4096", "--largest", "3", "--hidden"}},
        {"types.txt", {"--cluster-size", "512", "--types", "--skip-dot-folders"}},
        {"types-disk-usage.txt", {"--disk-usage", "--types", "--hidden"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back("--count-links-each");
        args.push_back(tree.Key());
        const ScanRun run = Scan(args);
        EXPECT_EQ(run.status, 0) << c.golden << ": " << run.err;
        std::string out = run.out;
        // These reports hold full paths, so the whole key is replaced and not just the last name
        // as in WithRootNamed. The key ends in a slash, hence the slash after ROOT.
        for (size_t at; (at = out.find(tree.Key())) != std::string::npos;)
            out.replace(at, tree.Key().size(), "ROOT/");
        const std::string golden = std::string(KESTOVA_GOLDEN_DIR) + "/" + c.golden;
        if (getenv("KESTOVA_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << out;
        EXPECT_EQ(out, ReadFile(golden)) << c.golden;
    }
    // The folder rows are untouched by the summaries, and --largest counts below FOLDER only.
    const ScanRun below = Scan({"--cluster-size", "1", "--largest", "100", tree.Path("Alpha")});
    // Two header lines and the three files of Alpha: one, two and Disk.IMG. A larger count would
    // mean that files outside the given folder got in.
    EXPECT_EQ(std::count(below.out.begin(), below.out.end(), '\n'), 2 + 3) << below.out;
}

TEST(ScanCommandTest, SingleAndManyThreadsWriteTheSameRows)
{
    TempTree tree;
    MakeGoldenTree(tree);
    // Depth 9 is deeper than the tree, so every folder gets a row and a difference in order or
    // totals between one and eight threads can't hide. Both runs name the same root, so the text
    // is compared unchanged.
    const ScanRun one = Scan({"--jobs", "1", "--depth", "9", "--long", "--hidden", tree.Key()});
    const ScanRun many = Scan({"--jobs", "8", "--depth", "9", "--long", "--hidden", tree.Key()});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, many.out);
}

TEST(ScanCommandTest, RootAndRelativeFoldersAreNamedByTheirAbsolutePath)
{
    TempTree tree;
    tree.File("sub/f", 5);
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // The working directory belongs to the whole process. It is set back right after the relative
    // scan, or later tests would start inside a folder that is removed with the tree.
    ASSERT_EQ(chdir(tree.Key().c_str()), 0);
    const ScanRun relative = Scan({"--cluster-size", "1", "sub/../sub/"});
    ASSERT_EQ(chdir(cwd), 0);
    const ScanRun absolute = Scan({"--cluster-size", "1", tree.Key() + "sub"});
    // The roundabout path with its ".." and closing slash must give the very same text as the
    // plain absolute one.
    EXPECT_EQ(relative.out, absolute.out);
    EXPECT_NE(absolute.out.find("...sub\t5\r\n"), std::string::npos) << absolute.out;
}

TEST(ScanCommandTest, BadFoldersFailWithAMessageAndNoOutput)
{
    TempTree tree;
    tree.File("plain-file", 10);
    struct Case {
        std::string folder;
        const char* reason;
    };
    const Case cases[] = {
        {tree.Path("missing"), "No such file or directory"},
        {tree.Path("plain-file"), "Not a directory"},
    };
    for (const Case& c : cases) {
        const ScanRun run = Scan({c.folder});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The reason is the system's own error text, so the exact match also depends on messages
        // being in English. Status 1 stands for a scan that failed, status 2 for a command line
        // that was refused.
        EXPECT_EQ(run.err, "kestova-scan: " + c.folder + ": " + c.reason + "\n");
    }
    const ScanRun usage = Scan({"--depth"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("--depth needs a value"), std::string::npos);
}

TEST(ScanCommandTest, OutputFileIsWrittenOrTheFailureSaid)
{
    TempTree tree;
    tree.File("f", 5);
    // Here f is a plain file, and the system would refuse to walk through it to its parent. The
    // scan can succeed only if the path is shortened as text before the folder is opened.
    const ScanRun toFile = Scan({"--cluster-size", "1", "-o", tree.Path("out.txt"), tree.Key() + "f/.."});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_NE(ReadFile(tree.Path("out.txt")).find("Path\tSize\r\n----\t----\r\n"), std::string::npos);

    const ScanRun bad = Scan({"-o", tree.Path("no/such/folder/out.txt"), tree.Key()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("cannot write " + tree.Path("no/such/folder/out.txt")), std::string::npos);
}

TEST(ScanCommandTest, TheProgramExitsWithTheDocumentedStatus)
{
    TempTree tree;
    tree.File("f", 5);
    // Runs the built program through the shell, unlike the tests above that call Scan. The
    // arguments are not quoted, so the tree's path must hold no spaces or shell characters.
    auto status = [](const std::string& args) {
        const std::string command = std::string(KESTOVA_SCAN_BINARY) + " " + args + " >/dev/null 2>&1";
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, not the exit code. A program ended by a signal gives
        // -1, which matches none of the expected values.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status(tree.Key()), 0);
    EXPECT_EQ(status(tree.Path("missing")), 1);
    EXPECT_EQ(status("--no-such-option " + tree.Key()), 2);
    EXPECT_EQ(status("--clusters --disk-usage " + tree.Key()), 2);
    EXPECT_EQ(status("--help"), 0);
}

}  // namespace
