// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-scan at the edges: deep trees, small stacks, memory caps and few descriptors.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "cli/ScanCommand.h"
#include "cli/TreeRows.h"
#include "engine/StatisticsDocument.h"
#include "tests/cli/InProcessScan.h"
#include "tests/cli/LimitedRun.h"
#include "tests/history/HistoryFixtures.h"
#include "tests/support/TempTree.h"

namespace {

// Renders the rows straight from the document, without the command line, so that a test can ask
// for them again after the disk has changed.
std::string RowsOf(const StatisticsDocument& doc, const std::string& key, unsigned depth)
{
    std::ostringstream out;
    TreeRowsFormat format;
    format.depth = depth;
    format.filesColumn = true;
    WriteTreeRows(doc, key, format, out);
    return out.str();
}

// Runs a scan of key to its end. The function returns void because ASSERT_TRUE needs that, and a
// failed assertion leaves this function only: the calling test goes on.
void ScanInto(StatisticsDocument& doc, const std::string& key)
{
    doc.m_scanThreads = 2;
    // The expected rows hold exact byte counts, such as 20 for a file of 20 bytes, so no rounding
    // to clusters may come in.
    doc.m_useDriveClusterSize = 0;
    doc.m_targetClusterSize = 0;
    WorkerHandle scan = doc.StartScan(key);
    ASSERT_TRUE(scan.IsValid());
    // A false answer means the scan was still running after a second, so the empty loop waits
    // again, without a limit on the total time.
    while (!scan.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(1))) {
    }
}

TEST(ScanLimitsTest, RowsAreWrittenFromWhatTheScanFoundNotFromTheDisk)
{
    TempTree tree;
    tree.File("top/a/f", 10);
    tree.File("top/a/deeper/f", 20);
    tree.File("top/b/f", 30);
    tree.File("top/own", 1);
    StatisticsDocument doc;
    const std::string key = tree.Path("top/");
    ScanInto(doc, key);
    const std::string before = RowsOf(doc, key, 9);
    // find matches anywhere in the text, so the four dots are a minimum: a row with more dots
    // before the name passes too.
    EXPECT_NE(before.find("....deeper\t20\t1\r\n"), std::string::npos) << before;
    // The folder and its subfolders move away after the scan: the rows stay those it found.
    ASSERT_EQ(rename(tree.Path("top/a/deeper").c_str(), tree.Path("top/b/later").c_str()), 0);
    // From here on the path in key no longer exists, so rows that still match cannot come from a
    // second look at the disk.
    ASSERT_EQ(rename(tree.Path("top").c_str(), tree.Path("moved").c_str()), 0);
    EXPECT_EQ(RowsOf(doc, key, 9), before);
}

TEST(ScanLimitsTest, ADeepChainIsWrittenWholeWithASmallStack)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's frames do not fit the stack limit";
    TempTree tree;
    // A stack of 1 MiB spread over 5,000 levels leaves about 209 bytes for each, which a walk or a
    // writer that recursed once per folder would soon use up. The full path is also about 10,000
    // characters long, more than Linux accepts in one call.
    const int levels = 5000;
    tree.Chain("", levels, "d");
    const LimitedRun run = RunScan({"--depth", "1000000", "--jobs", "1", "--files", tree.Key()},
                                   WithLimit(RLIMIT_STACK, 1024 * 1024, RLIM_INFINITY));
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Rows(), static_cast<size_t>(levels) + 1);
}

TEST(ScanLimitsTest, AChainOfLongNamesFitsInLittleMemory)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space";
    TempTree tree;
    // With its slash each name takes 256 bytes, so the deepest path alone has about 512,000, while
    // the whole address space is capped at 256 MiB.
    const int levels = 2000;
    // Every hundredth level gets a file of 2 bytes. It is made relative to the open folder, since
    // its full path would soon be too long for a system call.
    tree.Chain("", levels, std::string(255, 'n'), [](int fd, int level) {
        if (level % 100 == 0) TempTree::FileAt(fd, "f", 2);
    });
    // Paths of 2,000 long names, one per record, would need about a gigabyte.
    const LimitedRun run = RunScan({"--depth", "1000000", "--jobs", "1", "--files", tree.Key()},
                                   WithLimit(RLIMIT_AS, 256u << 20, RLIM_INFINITY));
    EXPECT_EQ(run.signal, 0);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Rows(), static_cast<size_t>(levels) + 1);
    EXPECT_NE(run.out.find("\t2\t1\r\n"), std::string::npos);  // the root's own file
}

// A comb of 1,500 levels (each level holds the next, made first, and sib/f of 2 bytes) and 600
// folders side by side in a wide part (3 bytes each).
void MakeCombAndWide(TempTree& tree)
{
    // The depth of the comb and the width of the other part strain a walk in different ways: the
    // first in folders open above one another, the second in folders waiting side by side.
    tree.Chain("comb", 1500, "z", [](int fd, int) { TempTree::FileAt(fd, "sib/f", 2); });
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 20; ++j)
            tree.DenseFile("wide/t" + std::to_string(i) + "/s" + std::to_string(j) + "/f", 3);
}

TEST(ScanLimitsTest, FewDescriptorsLoseNoFolderWhateverTheThreads)
{
    TempTree tree;
    MakeCombAndWide(tree);
    struct Case {
        rlim_t limit;
        // Null leaves --jobs out, so the program chooses the number of threads itself.
        const char* jobs;
    };
    // Of 12 descriptors three are normally taken by the standard streams, which leaves 9 for 8
    // threads and a comb 1,500 levels deep. Holding one open for each level cannot work.
    for (const Case& c : {Case{1024, "1"}, Case{64, nullptr}, Case{64, "64"}, Case{12, "8"}}) {
        std::vector<std::string> args{"--files", tree.Key()};
        if (c.jobs) args.insert(args.begin(), {"--jobs", c.jobs});
        // The hard limit is lowered along with the soft one, so an unprivileged program cannot
        // raise it again.
        const LimitedRun run = RunScan(args, WithLimit(RLIMIT_NOFILE, c.limit, c.limit));
        const std::string where =
            "limit " + std::to_string(c.limit) + " jobs " + (c.jobs ? c.jobs : "default");
        EXPECT_EQ(run.status, 0) << where;
        EXPECT_EQ(run.err, "") << where;  // never "could not be read"
        // The comb gives 1,500 files of 2 bytes and the wide part 30 * 20 = 600 files of 3 bytes:
        // 3,000 + 1,800 = 4,800 bytes in 2,100 files. One lost folder with a file in it would
        // change both figures.
        EXPECT_NE(run.out.find("\t4,800\t2,100\r\n"), std::string::npos) << where << run.out;
    }
}

// Removes just the digits after the key, so "timestamp":1700000000, becomes "timestamp":, and
// everything around it is still compared. Text without the key comes back unchanged.
std::string WithoutTimestamp(const std::string& json)
{
    std::string text = json;
    const std::string key = "\"timestamp\":";
    if (const size_t at = text.find(key); at != std::string::npos) {
        const size_t end = text.find_first_not_of("0123456789", at + key.size());
        text.erase(at + key.size(), end - at - key.size());
    }
    return text;
}

TEST(ScanLimitsTest, TheNcduExportIsWholeWithFewDescriptorsOrFailsSayingWhy)
{
    TempTree tree;
    MakeCombAndWide(tree);
    const LimitedRun whole = RunScan({"--ncdu", "--jobs", "4", tree.Key()}, {});
    ASSERT_EQ(whole.status, 0) << whole.err;
    struct Case {
        rlim_t limit;
        const char* jobs;
    };
    for (const Case& c : {Case{12, "1"}, Case{12, "8"}, Case{8, "3"}, Case{64, "64"}}) {
        const LimitedRun run = RunScan({"--ncdu", "--jobs", c.jobs, tree.Key()},
                                       WithLimit(RLIMIT_NOFILE, c.limit, c.limit));
        const std::string where = "limit " + std::to_string(c.limit) + " jobs " + c.jobs;
        EXPECT_EQ(run.status, 0) << where;
        EXPECT_EQ(run.err, "") << where;  // never "could not be read"
        EXPECT_EQ(WithoutTimestamp(run.out), WithoutTimestamp(whole.out)) << where;
    }
    // Too few to walk at all: said so, and no file is left (not under a sanitizer, whose own
    // files take those few).
    if (kSanitized) return;
    TempTree outputs;
    const std::string file = outputs.Path("out.json");
    const LimitedRun starved = RunScan({"--ncdu", "--jobs", "1", "-o", file, tree.Key()},
                                       WithLimit(RLIMIT_NOFILE, 5, 5));
    EXPECT_EQ(starved.status, 1);
    EXPECT_EQ(starved.err,
              "kestova-scan: not enough file descriptors to scan " + tree.Key() + " (limit 5)\n");
    EXPECT_NE(access(file.c_str(), F_OK), 0);
}

// With one descriptor beside the standard three, the folder opens but not one below it can:
// every walk says so at once instead of waiting for a descriptor that nothing will give back.
TEST(ScanLimitsTest, TooFewDescriptorsToGoDownAreSaidAtOnce)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's own files take those few descriptors";
    TempTree tree;
    tree.DenseFile("top/sub/f", 3);
    const std::string top = tree.Path("top");
    const std::vector<std::vector<std::string>> cases{{"--jobs", "1"},
                                                      {"--jobs", "64"},
                                                      {"--ncdu"},
                                                      {"--ncdu", "--jobs", "1"},
                                                      {"--drive-usage"}};
    for (std::vector<std::string> args : cases) {
        const std::string where = args[0] + (args.size() > 1 ? " " + args[1] : "");
        args.push_back(top);
        const LimitedRun run = RunScan(args, WithLimit(RLIMIT_NOFILE, 4, 4));
        EXPECT_EQ(run.status, 1) << where;
        EXPECT_EQ(run.err,
                  "kestova-scan: not enough file descriptors to scan " + top + " (limit 4)\n")
            << where;
        if (where == "--drive-usage") continue;  // its search of /proc is slow on so few
        const LimitedRun enough = RunScan(args, WithLimit(RLIMIT_NOFILE, 5, 5));
        EXPECT_EQ(enough.status, 0) << where << enough.err;
    }
}

TEST(ScanLimitsTest, ACapOnMemoryLeavesTheWorkToTheThreadsThatCanRun)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space";
    TempTree tree;
    MakeCombAndWide(tree);
    // At the common default of 8 MiB of stack each, 64 threads would reserve 512 MiB of address
    // space, well over the 200 MiB allowed. Threads that fail to start must not cost a folder or
    // cause a message.
    const LimitedRun run = RunScan({"--files", "--jobs", "64", tree.Key()},
                                   WithLimit(RLIMIT_AS, 200u << 20, RLIM_INFINITY));
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\t4,800\t2,100\r\n"), std::string::npos) << run.out;
}

TEST(ScanLimitsTest, TheNcduExportUnderACapOnMemoryTakesFewerThreads)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space";
    // Text enough to matter: 10,000 files of long names. Threads of full-sized stacks took the
    // room it needs (at which cap depends on how many started: several caps are tried).
    TempTree tree;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
            tree.File("d" + std::to_string(i) + "/" + std::to_string(j) + std::string(200, 'x'), 0);
    const LimitedRun whole = RunScan({"--ncdu", "--jobs", "4", tree.Key()}, {});
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (const rlim_t mib : {90u, 100u, 120u}) {
        const LimitedRun run = RunScan({"--ncdu", "--jobs", "16", tree.Key()},
                                       WithLimit(RLIMIT_AS, mib << 20, RLIM_INFINITY));
        EXPECT_EQ(run.signal, 0) << mib << " MiB";
        EXPECT_EQ(run.status, 0) << mib << " MiB: " << run.err;
        EXPECT_EQ(WithoutTimestamp(run.out), WithoutTimestamp(whole.out)) << mib << " MiB";
    }
}

// A cap on processes: no thread starts, and the scan runs on the one it has.
TEST(ScanLimitsTest, WithoutAThreadToStartTheScanRunsOnItsOwn)
{
    if (kSanitized) GTEST_SKIP() << "the leak checker needs a thread of its own at exit";
    TempTree tree;
    MakeCombAndWide(tree);
    RunOptions options = WithLimit(RLIMIT_NPROC, 1, 1);
    if (geteuid() == 0) {
        options.user = 65534;  // the cap does not bind root
        chmod(tree.Key().c_str(), 0755);
    }
    const LimitedRun rows = RunScan({"--files", tree.Key()}, options);
    if (rows.status == 126 || rows.status == 127) GTEST_SKIP() << "cannot run as another user";
    EXPECT_EQ(rows.status, 0) << rows.err;
    EXPECT_EQ(rows.err, "kestova-scan: could not start a thread: scanning on this one\n");
    EXPECT_NE(rows.out.find("\t4,800\t2,100\r\n"), std::string::npos) << rows.out;
    const LimitedRun ncdu = RunScan({"--ncdu", tree.Key()}, options);
    EXPECT_EQ(ncdu.status, 0) << ncdu.err;
    EXPECT_EQ(ncdu.err, "");
    // The save's rows wait for the end of the scan, and go in then.
    TempTree files;
    chmod(files.Key().c_str(), 0777);
    const std::string db = files / "snapshots.sqlite";
    const LimitedRun saved = RunScan({"--save", "--db", db, tree.Key()}, options);
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(RunSqlite(db,
                        "SELECT count(*), sum(folders = (SELECT count(*) FROM folder)) "
                        "FROM snapshot;"),
              "1|1\n");
}

TEST(ScanLimitsTest, AFolderThatCanBeReadButNotSearchedCountsAsUnreadable)
{
    TempTree tree;
    tree.File("lost/inner/f", 100);
    tree.File("lost/g", 5);
    tree.DenseFile("kept/f", 7);
    // Without the execute bit the names in lost can be listed, but g and inner cannot be examined
    // or entered. The folder then counts as unreadable as a whole, with 0 bytes in 0 files.
    chmod(tree.Path("lost").c_str(), 0644);
    RunOptions options;
    if (geteuid() == 0) {
        options.user = 65534;  // permissions do not bind root: the scan runs as nobody
        chmod(tree.Key().c_str(), 0755);
    }
    const LimitedRun run = RunScan({"--files", "--depth", "1", tree.Key()}, options);
    // By the shell's convention 126 and 127 mean that a command could not be executed or found, so
    // there is no scan to judge.
    if (run.status == 126 || run.status == 127) GTEST_SKIP() << "cannot run as another user";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "kestova-scan: 1 folder could not be read and counted as empty\n");
    EXPECT_NE(run.out.find("...lost\t0\t0\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("...kept\t7\t1\r\n"), std::string::npos) << run.out;
}

TEST(ScanLimitsTest, ABindMountOfAnAncestorIsCountedOnceAndSaid)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    if (std::system("unshare -m true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unshare -m";
    TempTree tree;
    tree.DenseFile("a/f", 3);
    tree.Folder("a/sub/x");
    const std::string a = tree.Path("a");
    // The mount puts a inside itself at a/sub/x, an endless path for a walk that did not recognise
    // the folder. It belongs to the namespace made by unshare and goes away with it, so nothing is
    // unmounted here. The sh after the script fills $0, which makes a $1 and the program $2.
    const std::string script = "mount --rbind \"$1\" \"$1/sub/x\" && exec \"$2\" --files \"$1\"";
    const LimitedRun run =
        RunProgram({"unshare", "-m", "sh", "-c", script, "sh", a, KESTOVA_SCAN_BINARY}, {});
    if (run.err.find("mount") != std::string::npos) GTEST_SKIP() << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\t3\t1\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "kestova-scan: file system loop detected: " + a +
                           "/sub/x/ is the same folder as " + a + "/; not counted\n");
}

TEST(ScanLimitsTest, SmallFaultsOfTheCommandLine)
{
    TempTree tree;
    tree.DenseFile("real/inner/f", 4);
    tree.DenseFile("real/own", 2);
    // dl leads to real/inner, so dl/.. is real. Cancelling the two names as text would give the
    // top of the tree instead, with different rows.
    ASSERT_TRUE(tree.TrySymlink("dl", tree.Path("real/inner")));

    // An empty FOLDER is a usage error, not the root.
    const ScanRun empty = Scan({""});
    EXPECT_EQ(empty.status, 2);
    EXPECT_NE(empty.err.find("FOLDER is empty"), std::string::npos) << empty.err;

    // dl/.. is the parent of where the link leads, as cd and ls find it.
    const ScanRun viaLink = Scan({"--files", "--depth", "1", tree.Path("dl/..")});
    const ScanRun direct = Scan({"--files", "--depth", "1", tree.Path("real")});
    EXPECT_EQ(viaLink.status, 0);
    EXPECT_EQ(viaLink.out, direct.out);
    EXPECT_NE(direct.out.find("....inner\t4\t1\r\n"), std::string::npos) << direct.out;

    // A failed write of the rows says why.
    const LimitedRun full = RunScan({tree.Key()}, WritingTo("/dev/full"));
    EXPECT_EQ(full.status, 1);
    // Every write to /dev/full fails with ENOSPC, which is where the reason in this message comes
    // from.
    EXPECT_EQ(full.err, "kestova-scan: cannot write the output: No space left on device\n");
    const LimitedRun closed = RunScan({tree.Key()}, WritingTo("-"));
    EXPECT_EQ(closed.status, 1);
    // rfind from position 0 is a test for a prefix; the reason that follows is left open.
    EXPECT_EQ(closed.err.rfind("kestova-scan: cannot write the output: ", 0), 0u) << closed.err;
}

}  // namespace
