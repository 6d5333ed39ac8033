// SPDX-License-Identifier: GPL-3.0-or-later

// What a scan could not see, marked on the folders: unreadable and unsearchable folders (with
// the reason), folders skipped by pattern, walks cut by Stop Scan, other and kernel file systems.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <linux/magic.h>
#include <sstream>

#include "engine/FolderScanner.h"
#include "engine/StatisticsDocument.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"

namespace {

// One line per record below the fixture's root: "relative-key marks detail files bytes".
std::string DescribeTable(ScanSession& session, const std::string& rootKey)
{
    std::ostringstream out;
    for (const auto& [key, snap] : SnapshotTable(session.m_folderStats)) {
        // The marks are read from the live record and the totals from the snapshot, so the two
        // belong together only once the scan has ended.
        FolderStatsRef r = session.m_folderStats.Find(key);
        out << (key == rootKey ? std::string(".") : key.substr(rootKey.size())) << ' '
            << r->Marks() << ' ' << r->MarkDetail() << ' ' << snap.total.files << ' '
            << snap.total.bytes.Bits() << '\n';
    }
    return out.str();
}

std::string DescribeUnreadable(ScanSession& session, const std::string& rootKey)
{
    std::ostringstream out;
    // Each path must start with the root's key, which is cut off to keep the temporary folder's
    // name out of the expected text.
    for (const UnreadableFolder& f : session.UnreadableFolders())
        out << f.path.substr(rootKey.size()) << ": " << std::strerror(f.error) << '\n';
    return out.str();
}

TEST(ScanMarksTest, UnreadableAndUnsearchableFoldersAreMarkedWithTheirReason)
{
    TempTree tree;
    tree.File("fine/f", 10);
    tree.File("locked/inside", 20);     // may not be listed
    tree.File("unsearchable/x", 30);    // listed, but nothing in it may be looked at
    tree.File("unsearchable/y", 40);
    tree.File("deep/closed/z", 50);
    // The scan runs as another user when the test is started by root, and that user must be able
    // to pass through the fixture's root.
    chmod(tree.Key().c_str(), 0755);
    chmod((tree / "locked").c_str(), 0);
    // Read without search permission: the names can be listed, but lstat on each of them fails.
    chmod((tree / "unsearchable").c_str(), 0644);
    chmod((tree / "deep/closed").c_str(), 0311);  // searchable, not listable
    // As root every folder is readable: the scan runs as nobody in a child process.
    auto result = RunInChild([&]() -> std::string {
        if (geteuid() == 0 && !BecomeNobody()) return "cannot become nobody";
        auto session = NewSession();
        ScanAsRoot(*session, tree.Key(), 1);
        // The child hands everything back as one string to be compared in the parent, because a
        // failed expectation inside the child would not reach the parent's test result.
        return DescribeTable(*session, tree.Key()) + "--\n" +
               DescribeUnreadable(*session, tree.Key()) + "count " +
               std::to_string(session->m_unreadableFolders.load());
    });
    ASSERT_TRUE(result);
    const int acces = EACCES;
    const std::string e = std::to_string(acces);
    // Only fine/f is counted, so the root shows 1 file of 10 bytes. An unreadable folder marks
    // itself alone: deep/ stays at 0 although deep/closed/ below it is marked, unlike a cut, which
    // marks the folders above as well.
    EXPECT_EQ(*result, ". 0 0 1 10\n"
                       "deep/ 0 0 0 0\n"
                       "deep/closed/ 1 " + e + " 0 0\n"
                       "fine/ 0 0 1 10\n"
                       "locked/ 1 " + e + " 0 0\n"
                       "unsearchable/ 1 " + e + " 0 0\n"
                       "--\n"
                       "deep/closed/: Permission denied\n"
                       "locked/: Permission denied\n"
                       "unsearchable/: Permission denied\n"
                       "count 3");
}

TEST(ScanMarksTest, ARescanThatCanReadTheFolderDropsItFromTheList)
{
    TempTree tree;
    tree.File("locked/f", 5);
    chmod(tree.Key().c_str(), 0755);
    chmod((tree / "locked").c_str(), 0);
    if (geteuid() == 0) chown((tree / "locked").c_str(), 65534, 65534);  // nobody may open it up
    auto result = RunInChild([&]() -> std::string {
        if (geteuid() == 0 && !BecomeNobody()) return "cannot become nobody";
        auto session = NewSession();
        ScanAsRoot(*session, tree.Key(), 1);
        const std::string before = DescribeUnreadable(*session, tree.Key());
        // Works only for the folder's owner, which is why root gave the folder to nobody
        // beforehand.
        chmod((tree / "locked").c_str(), 0755);
        // The same session scans again, so the entry from the first scan has to be taken off the
        // list and the mark cleared, not just left out of a new list.
        ScanAsRoot(*session, tree.Key(), 1);
        return before + "--\n" + DescribeUnreadable(*session, tree.Key()) +
               std::to_string(session->m_folderStats.Find(tree / "locked/")->Marks());
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "locked/: Permission denied\n--\n0");
}

TEST(ScanMarksTest, SkippedFoldersAreStoredMarkedAndCountNothing)
{
    TempTree tree;
    tree.File("app/node_modules/pkg/index.js", 1000);
    tree.File("app/src/main.c", 10);
    tree.File("thumbs.cache/t", 2000);
    tree.File("build-1/o", 3000);
    tree.File("build-12/o", 4);
    tree.File("var/cache/apt/deb", 5000);
    tree.File("var/cache/own", 6);
    tree.File("x[1]/f", 7000);
    auto patterns = std::make_shared<SkipPatterns>();
    // The patterns cover a plain name at any depth, "*" and "?" wildcards, a full path and escaped
    // brackets. "build-?" takes exactly one character, so build-12 is scanned, and "*.cache" needs
    // the dot, so var/cache is not skipped by it.
    ASSERT_TRUE(patterns->AddLines("node_modules\n*.cache\nbuild-?\n" + tree.Key() +
                                   "var/cache/*\nx\\[1\\]\n"));
    auto session = NewSession();
    ScanOptions options;
    options.skip = patterns;
    FolderStatsRef root = ScanAsRoot(*session, tree.Key(), 1, options);

    // What remains is app/src/main.c with 10 bytes, build-12/o with 4 and var/cache/own with 6.
    // The last one matches the path pattern by name but is a file, and patterns skip folders.
    EXPECT_EQ(root->total.Snapshot().bytes.Bits(), 10u + 4 + 6);
    const std::pair<const char*, const char*> skipped[] = {{"app/node_modules/", "node_modules"},
                                                           {"thumbs.cache/", "*.cache"},
                                                           {"build-1/", "build-?"},
                                                           {"x[1]/", "x\\[1\\]"}};
    for (const auto& [folder, pattern] : skipped) {
        FolderStatsRef r = session->m_folderStats.Find(tree / folder);
        ASSERT_TRUE(r) << folder;
        EXPECT_EQ(r->Marks(), FOLDER_SKIPPED) << folder;
        // For a skipped folder the mark's detail leads to the pattern that matched; for an
        // unreadable one it is the errno value.
        EXPECT_EQ(session->PatternText(r->MarkDetail()), pattern) << folder;
        EXPECT_EQ(r->total.Snapshot(), FolderTotals()) << folder;
        EXPECT_TRUE(r->IsDone()) << folder;
    }
    // Kept out of the table above because its pattern contains the fixture's path, known only at
    // run time.
    FolderStatsRef apt = session->m_folderStats.Find(tree / "var/cache/apt/");
    ASSERT_TRUE(apt);
    EXPECT_EQ(session->PatternText(apt->MarkDetail()), tree.Key() + "var/cache/*");
    EXPECT_FALSE(session->m_folderStats.Find(tree / "app/node_modules/pkg/"));  // not entered
    EXPECT_EQ(session->m_folderStats.Find(tree / "build-12/")->Marks(), 0u);
    EXPECT_EQ(FindInconsistentFolder(SnapshotTable(session->m_folderStats)), "");
}

TEST(ScanMarksTest, StopScanCutsTheRunningWalkAndMarksItAndEveryFolderAbove)
{
    TempTree tree;
    tree.File("a/early/f", 1);
    tree.File("a/stop-here/g", 2);
    tree.File("a/stop-here/below/h", 3);
    tree.File("z/i", 4);
    StatisticsDocument document;
    document.m_scanThreads = 1;
    document.m_targetClusterSize = 1;
    document.m_useDriveClusterSize = 0;
    // Held at a known point: the listing of stop-here asks for the stop itself.
    document.m_beforeListing = [&](const std::string& key) {
        // Runs before the folder is listed, so neither g nor h has been counted when the stop
        // takes effect.
        if (key == tree / "a/stop-here/") document.Session()->StopRunningScans();
    };
    WorkerHandle scan = document.StartScan(tree.Key());
    // The wait is bounded, so a scan that never ends fails the test instead of hanging it.
    ASSERT_TRUE(scan.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30)));

    const auto marks = [&](const std::string& folder) {
        FolderStatsRef r = document.FindFolderStats(tree / folder);
        // 99 stands for a folder without a record, which the checks below must tell apart from a
        // record with no marks.
        return r ? r->Marks() : 99u;
    };
    EXPECT_EQ(marks(""), FOLDER_CUT);
    EXPECT_EQ(marks("a/"), FOLDER_CUT);
    EXPECT_EQ(marks("a/stop-here/"), FOLDER_CUT);
    EXPECT_TRUE(document.FindFolderStats(tree / "a/stop-here/")->IsDone());
    EXPECT_EQ(document.FindFolderStats(tree / "a/stop-here/")->total.Snapshot().files, 0u);
    // How far these two got before the stop is left open. a/early/ must have a record, finished or
    // cut, whereas z/ may also never have been reached and then gives 99.
    const uint32_t early = marks("a/early/"), last = marks("z/");
    // Folders finished before the stop keep their counts unmarked; what was counted stays.
    EXPECT_TRUE(early == 0 || early == FOLDER_CUT);
    EXPECT_TRUE(last == 0 || last == 99u || last == FOLDER_CUT);
    EXPECT_EQ(FindInconsistentFolder(SnapshotTable(document.Session()->m_folderStats)), "");

    // A scan asked for after the stop runs to its end and replaces the cut records.
    document.m_beforeListing = nullptr;
    // The hook has been cleared first, since it would otherwise stop this scan at the same folder.
    // All four files, f, g, h and i, must now be counted.
    WorkerHandle again = document.StartScan(tree.Key());
    ASSERT_TRUE(again.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    EXPECT_EQ(marks(""), 0u);
    EXPECT_EQ(marks("a/stop-here/"), 0u);
    EXPECT_EQ(document.FindFolderStats(tree.Key())->total.Snapshot().files, 4u);
}

TEST(ScanMarksTest, AScanStoppedWhileItWaitsForItsTurnLeavesTheTableAlone)
{
    TempTree tree;
    tree.File("f", 100);
    StatisticsDocument document;
    WorkerHandle first = document.StartScan(tree.Key());
    ASSERT_TRUE(first.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    FolderStatsRef before = document.FindFolderStats(tree.Key());
    // Declared outside the block so that the handle outlives the lock.
    WorkerHandle waiting;
    {
        // Holding the scan lock keeps the second scan waiting for its turn, so the stop is sure to
        // come before it has touched a record. The lock must be released before the wait below, or
        // the scan could not get its turn and end.
        std::lock_guard hold(document.Session()->m_scanLock);
        waiting = document.StartScan(tree.Key());
        document.StopScans();
    }
    ASSERT_TRUE(waiting.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    // The first scan's record must still be the one in the table, and without the mark of a cut.
    EXPECT_EQ(document.FindFolderStats(tree.Key()), before);
    EXPECT_EQ(before->Marks(), 0u);
}

bool MakeFile(const std::string& path, off_t size)
{
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    // ftruncate sets the size without writing data, and is not tried when open failed. The result
    // is returned rather than asserted because the caller runs in a child process.
    const bool made = fd >= 0 && ftruncate(fd, size) == 0;
    if (fd >= 0) close(fd);
    return made;
}

bool IsProcMount(const char* path)
{
    struct statfs fs {};
    // Checks the type and not just the path, since /proc may be missing or be an ordinary folder.
    return statfs(path, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

TEST(ScanMarksTest, AScanOfAKernelFileSystemDoesNotEnterIt)
{
    if (!IsProcMount("/proc")) GTEST_SKIP() << "no proc file system at /proc";
    auto session = NewSession();
    FolderStatsRef root = ScanAsRoot(*session, "/proc/", 1);
    EXPECT_EQ(root->Marks(), FOLDER_KERNEL_FS);
    EXPECT_EQ(root->total.Snapshot().files, 0u);
    // The one record is the root's own: it is stored with its mark, and nothing below it gets a
    // record.
    EXPECT_EQ(session->m_folderStats.Count(), 1u);
}

// Mounts below the fixture in a mount namespace of its own: nested tmpfs, a proc, a bind mount.
TEST(ScanMarksTest, OtherFileSystemsAreEnteredOnlyWhenCrossingAndKernelOnesNever)
{
    TempTree tree;
    tree.File("own", 1);
    tree.Folder("tmp");
    tree.Folder("proc");
    auto result = RunInChild([&]() -> std::string {
        if (!EnterPrivateMountNamespace()) return "skip";
        if (mount("tmpfs", (tree / "tmp").c_str(), "tmpfs", 0, "size=1m") != 0) return "skip";
        // Comes after the first mount, because inner has to exist inside the new tmpfs; a folder
        // made earlier would be hidden beneath it.
        mkdir((tree / "tmp/inner").c_str(), 0755);
        if (mount("tmpfs", (tree / "tmp/inner").c_str(), "tmpfs", 0, "size=1m") != 0) return "skip";
        if (mount("proc", (tree / "proc").c_str(), "proc", 0, nullptr) != 0) return "skip";
        // Written after all the mounts, so that the files land in the mounted file systems and not
        // in the folders they cover.
        if (!MakeFile(tree / "tmp/a", 20) || !MakeFile(tree / "tmp/inner/b", 300)) return "no files";
        std::string out;
        for (bool cross : {false, true}) {
            // A new session for each run, so that the second count of records does not include
            // those of the first.
            auto session = NewSession();
            ScanOptions options;
            options.crossMounts = cross;
            FolderStatsRef root = ScanAsRoot(*session, tree.Key(), 1, options);
            out += std::to_string(root->total.Snapshot().bytes.Bits()) + " " +
                   std::to_string(session->m_folderStats.Count()) + "\n";
        }
        return out;
    });
    ASSERT_TRUE(result);
    // Only a missing right to mount skips the test. Any other message from the child, such as "no
    // files", fails the comparison, where crossing must give 1 + 20 + 300 = 321 bytes.
    if (*result == "skip") GTEST_SKIP() << "mounts need root and a mount namespace";
    // Without crossing: the root only (tmp and proc are other file systems); crossing: the
    // root, tmp and tmp/inner, never proc.
    EXPECT_EQ(*result, "1 1\n321 3\n");
}

}  // namespace
