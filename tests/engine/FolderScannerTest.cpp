// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FolderScanner.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "engine/ClusterSize.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"

namespace {

// Scans real temporary trees and checks the record kept for each folder: its own files, the total
// with everything below, the newest time and the state. Most tests build a tree, scan it with
// ScanAsRoot into a new session and look records up in that session by full path with a final
// slash. The cases cover cluster rounding, dot folders, links, very deep chains, odd names,
// scanning again, stopping early and several threads. The three times below are in rising order,
// so the newest of a set is easy to tell.
constexpr time_t kT1 = 1500000000;  // 2017
constexpr time_t kT2 = 1600000000;  // 2020
constexpr time_t kT3 = 1700000000;  // 2023

// Expected times go through the engine's own conversion, so they are in the same unit as the
// scanned ones.
uint64_t Ticks(time_t seconds)
{
    return TicksFromTimespec(seconds, 0);
}

TEST(ClusterRoundingTest, SizesRoundUpToWholeClusters)
{
    struct Case {
        uint64_t size;
        uint32_t cluster;
        uint64_t allocated;
    };
    // 4,097 bytes need a second cluster and give 8,192, while an empty file takes none. The size
    // just above 5 x 2^32 would lose its upper part in 32-bit arithmetic.
    const Case cases[] = {
        {0, 4096, 0},
        {1, 4096, 4096},
        {4096, 4096, 4096},
        {4097, 4096, 8192},
        {(5ULL << 32) + 1, 4096, (5ULL << 32) + 4096},
        {12345, 1, 12345},
        {12345, 0, 12345},  // no cluster size: no rounding
        {1, 32768, 32768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundUpToClusters(c.size, c.cluster), c.allocated) << c.size << " / " << c.cluster;
}

TEST(FolderScannerTest, FilesAddToOwnAndTotalSubfoldersToTotalOnly)
{
    TempTree tree;
    tree.File("a.bin", 1);
    tree.File("b.bin", 4097);
    tree.File("empty", 0);
    tree.File("sub/c.bin", (5ULL << 32) + 1);
    auto session = NewSession();
    FolderStatsRef root = ScanAsRoot(*session, tree.Key(), 4096);

    const FolderTotals own = root->own.Snapshot(), total = root->total.Snapshot();
    // 1 + 4,097 + 0 bytes; the file in sub/ is left out.
    EXPECT_EQ(own.bytes.Bits(), 4098u);
    // One cluster for the single byte, two for 4,097 bytes and none for the empty file.
    EXPECT_EQ(own.allocated.Bits(), 4096u + 8192u);
    EXPECT_EQ(own.files, 3u);
    EXPECT_EQ(total.bytes.Bits(), 4098u + (5ULL << 32) + 1);
    EXPECT_EQ(total.allocated.Bits(), 4096u + 8192u + (5ULL << 32) + 4096);
    EXPECT_EQ(total.files, 4u);
    FolderStatsRef sub = session->m_folderStats.Find(tree.Key() + "sub/");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->state.load(), SCAN_DONE);
    // The scan reached sub/ from the root, so it does not count as a place where a scan began.
    EXPECT_EQ(sub->isScanRoot.load(), 0u);
    EXPECT_EQ(FindInconsistentFolder(SnapshotTable(session->m_folderStats)), "");
}

TEST(FolderScannerTest, DotFoldersAreSkippedUnlessAskedForButDotFilesCount)
{
    TempTree tree;
    tree.File(".config/settings", 100);
    tree.File(".profile", 7);
    tree.File("docs/.hidden/x", 50);
    for (bool includeDot : {false, true}) {
        auto session = NewSession();
        ScanOptions options;
        options.includeDotFolders = includeDot;
        FolderStatsRef root = ScanAsRoot(*session, tree.Key(), 1, options);
        // With dot folders 100 + 7 + 50 = 157. Without them only the 7 bytes of .profile remain,
        // since a leading dot leaves out folders, not files.
        EXPECT_EQ(root->total.Snapshot().bytes.Bits(), includeDot ? 157u : 7u);
        EXPECT_EQ(session->m_folderStats.Find(tree.Key() + ".config/") != nullptr, includeDot);
        EXPECT_EQ(session->m_folderStats.Find(tree.Key() + "docs/.hidden/") != nullptr, includeDot);
        // docs/ is recorded in both runs, even when the one folder inside it is skipped.
        EXPECT_TRUE(session->m_folderStats.Find(tree.Key() + "docs/"));
    }
}

TEST(FolderScannerTest, FolderOfEmptySubfoldersHasOnlyTimes)
{
    TempTree tree;
    tree.Folder("top/one");
    tree.Folder("top/two");
    // Times are set once all the folders exist, because making an entry changes the modification
    // time of the folder that holds it.
    tree.SetTime("top/one", kT3);
    tree.SetTime("top/two", kT1);
    tree.SetTime("top", kT2);
    auto session = NewSession();
    ScanAsRoot(*session, tree.Key(), 4096);
    FolderStatsRef top = session->m_folderStats.Find(tree.Key() + "top/");
    ASSERT_TRUE(top);
    const FolderTotals own = top->own.Snapshot(), total = top->total.Snapshot();
    EXPECT_EQ(total.bytes.Bits(), 0u);
    EXPECT_EQ(total.files, 0u);
    EXPECT_EQ(own.newest.Ticks(), Ticks(kT2));    // its own entry
    // The later of kT3 from one/ and kT1 from two/ also beats the kT2 of top/ itself.
    EXPECT_EQ(total.newest.Ticks(), Ticks(kT3));  // and its subfolders'
}

TEST(FolderScannerTest, NewestTimeIsTheNewestFileOrFolderEntry)
{
    TempTree tree;
    tree.File("d/old", 1);
    tree.File("d/new", 1);
    tree.SetTime("d/old", kT1);
    tree.SetTime("d/new", kT2);
    tree.SetTime("d", kT1);
    // Otherwise the root's time would be the moment the tree was made, which is later than kT2 and
    // would hide the time under test.
    tree.SetTime("", kT1);
    auto session = NewSession();
    FolderStatsRef root = ScanAsRoot(*session, tree.Key(), 1);
    // The root has no files, so its own newest time is that of its own entry; the newer file in d/
    // reaches only the total.
    EXPECT_EQ(root->own.Snapshot().newest.Ticks(), Ticks(kT1));
    EXPECT_EQ(root->total.Snapshot().newest.Ticks(), Ticks(kT2));
    EXPECT_EQ(session->m_folderStats.Find(tree.Key() + "d/")->own.Snapshot().newest.Ticks(),
              Ticks(kT2));
}

TEST(FolderScannerTest, SymbolicLinksCountAsFilesAndAreNeverFollowed)
{
    TempTree tree;
    tree.File("big/data", 1000000);
    tree.Symlink("links/to-big", tree.Path("big"));
    tree.Symlink("links/to-file", tree.Path("big/data"));
    // This link points to the folder that holds it, so a scan that followed links would go round
    // in it.
    tree.Symlink("links/loop", tree.Path("links"));
    tree.Symlink("links/broken", tree.Path("missing"));
    auto session = NewSession();
    ScanAsRoot(*session, tree.Key(), 1);
    FolderStatsRef links = session->m_folderStats.Find(tree.Key() + "links/");
    ASSERT_TRUE(links);
    const FolderTotals t = links->total.Snapshot();
    EXPECT_EQ(t.files, 4u);
    // The size of a symbolic link is the length of the target path it stores. The 1,000,000 bytes
    // of big/data must not appear, and the broken link counts like the others.
    EXPECT_EQ(t.bytes.Bits(), tree.Path("big").size() + tree.Path("big/data").size() +
                                  tree.Path("links").size() + tree.Path("missing").size());
    EXPECT_FALSE(session->m_folderStats.Find(tree.Key() + "links/to-big/"));
    EXPECT_FALSE(session->m_folderStats.Find(tree.Key() + "links/loop/"));
}

TEST(FolderScannerTest, ChainDeeperThanThePathLimitScansFully)
{
    TempTree tree;
    const std::string name(40, 'd');
    std::string relative;
    const int levels = 300;  // 300 x 41 bytes: far beyond PATH_MAX
    // Made one level at a time relative to the last, since the whole path is too long to use.
    std::string current = tree.Key();
    // The descriptor stands for the folder reached so far. Each call below gets one short name
    // relative to it, so no single path passes the limit.
    int fd = open(tree.Key().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        const int file = openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, "abc", 3), 3);
        close(file);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        // The parent is closed once its child has been opened, so the depth does not use up
        // descriptors.
        close(fd);
        fd = next;
        current += name + "/";
    }
    close(fd);
    // Guards the premise: 300 x 41 is 12,300 bytes before the tree's own path, and a chain within
    // the limit would not test anything.
    ASSERT_GT(current.size(), static_cast<size_t>(PATH_MAX));
    auto session = NewSession();
    FolderStatsRef root = ScanAsRoot(*session, tree.Key(), 1);
    // Each level's file lies beside the next folder, not in it, so the root holds the first file
    // and the deepest folder none.
    EXPECT_EQ(root->total.Snapshot().files, static_cast<uint32_t>(levels));
    EXPECT_EQ(session->m_folderStats.Count(), static_cast<size_t>(levels) + 1);
    // The deepest folder exists, with nothing in it.
    FolderStatsRef deepest = session->m_folderStats.Find(current);
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->total.Snapshot().files, 0u);
}

TEST(FolderScannerTest, NamesAreKeptAsTheirBytes)
{
    TempTree tree;
    // Holds bytes that are not valid UTF-8, control characters, and two names that differ only in
    // case. Folding case would merge Data and DATA into one record of 20 bytes instead of two of
    // 10.
    const std::string names[] = {"caf\xc3\xa9", "bad\xff\xfe", "tab\tname", "line\nbreak", "Data",
                                 "DATA"};
    for (const std::string& n : names) tree.File(n + "/f", 10);
    auto session = NewSession();
    ScanAsRoot(*session, tree.Key(), 1);
    for (const std::string& n : names) {
        FolderStatsRef record = session->m_folderStats.Find(tree.Key() + n + "/");
        ASSERT_TRUE(record) << n;
        EXPECT_EQ(record->total.Snapshot().bytes.Bits(), 10u) << n;
    }
    EXPECT_FALSE(session->m_folderStats.Find(tree.Key() + "Data"));  // no final "/": no key
}

TEST(FolderScannerTest, RescanReplacesSubfolderRecordsAndKeepsVanishedOnes)
{
    TempTree tree;
    tree.File("keep/f", 10);
    tree.File("gone/f", 20);
    auto session = NewSession();
    ScanAsRoot(*session, tree.Key(), 1);
    FolderStatsRef oldKeep = session->m_folderStats.Find(tree.Key() + "keep/");
    FolderStatsRef oldGone = session->m_folderStats.Find(tree.Key() + "gone/");
    tree.Remove("gone");
    tree.File("keep/g", 5);
    FolderStatsRef root = ScanAsRoot(*session, tree.Key(), 1);
    FolderStatsRef newKeep = session->m_folderStats.Find(tree.Key() + "keep/");
    // The second scan puts a new record in place of the old one, so a reference taken before it no
    // longer is the one in the table. The new record counts 10 + 5 bytes.
    EXPECT_NE(newKeep, oldKeep);
    EXPECT_EQ(newKeep->total.Snapshot().bytes.Bits(), 15u);
    // The record of a deleted folder stays in the table as the same object, yet its 20 bytes are
    // not in the root's total, which is 15.
    EXPECT_EQ(session->m_folderStats.Find(tree.Key() + "gone/"), oldGone);
    EXPECT_EQ(root->total.Snapshot().bytes.Bits(), 15u);
}

TEST(FolderScannerTest, StopEndsEveryLevelAndMarksEnteredFoldersDone)
{
    TempTree tree;
    // Makes 20 folders of 5 subfolders each; with the root that is 1 + 20 + 100 = 121 folders.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 5; ++j) tree.File("d" + std::to_string(i) + "/e" + std::to_string(j) + "/f", 1);
    for (unsigned threads : {1u, 4u}) {
        auto session = NewSession();
        std::atomic<int> listed{0};
        ScanOptions options;
        options.threads = threads;
        options.beforeListing = [&](const std::string&) {
            // The atomic increment gives each listing its own number, so exactly one thread sees
            // 10 and asks for the stop, even with four threads.
            if (++listed == 10) session->RequestStop();
        };
        ScanAsRoot(*session, tree.Key(), 1, options);
        const auto table = SnapshotTable(session->m_folderStats);
        // Fewer records than folders show that the stop cut the scan short.
        EXPECT_LT(table.size(), 121u);
        // A folder that was entered must not be left as still scanning, even if its subfolders
        // were never reached.
        for (const auto& [key, snap] : table) EXPECT_EQ(snap.state, SCAN_DONE) << key;
        EXPECT_EQ(FindInconsistentFolder(table), "");
    }
}

// A tree of many shapes: wide and deep folders, empty ones, files of many sizes.
void MakeMixedTree(TempTree& tree, int folders)
{
    // A fixed seed gives the same tree on every run, and unsigned arithmetic wraps without
    // undefined behaviour.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    // The empty string stands for the top of the tree. It also keeps the list from being empty, so
    // the remainder below never divides by zero.
    std::vector<std::string> made{""};
    for (int i = 0; i < folders; ++i) {
        // The parent is picked among folders already made, so it exists. Early folders get more
        // chances and grow wide, while late picks grow deep.
        const std::string parent = made[next() % made.size()];
        const std::string folder = parent + "f" + std::to_string(i) + "/";
        tree.Folder(folder);
        made.push_back(folder);
        const int files = static_cast<int>(next() % 8);
        for (int j = 0; j < files; ++j)
            tree.File(folder + "x" + std::to_string(j), next() % 100000);
    }
}

TEST(FolderScannerTest, ParallelScanGivesTheTotalsOfTheSingleThreadedOne)
{
    TempTree tree;
    MakeMixedTree(tree, 400);
    auto one = NewSession();
    ScanAsRoot(*one, tree.Key(), 4096);
    const auto expected = SnapshotTable(one->m_folderStats);
    // 400 made folders and the root.
    EXPECT_EQ(expected.size(), 401u);
    EXPECT_EQ(FindInconsistentFolder(expected), "");
    for (unsigned threads : {2u, 8u}) {
        auto many = NewSession();
        ScanOptions options;
        options.threads = threads;
        ScanAsRoot(*many, tree.Key(), 4096, options);
        const auto got = SnapshotTable(many->m_folderStats);
        // Equal sizes come first: together with finding every expected key below, they mean that
        // neither table has a folder the other lacks.
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& [key, snap] : expected) {
            const Snapshot& g = got.at(key);
            EXPECT_EQ(g.total, snap.total) << key;
            EXPECT_EQ(g.own, snap.own) << key;
            EXPECT_EQ(g.state, SCAN_DONE) << key;
        }
    }
}

}  // namespace
