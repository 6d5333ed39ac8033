// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "engine/StatisticsDocument.h"
#include "history/ScanSnapshot.h"
#include "history/SnapshotIndex.h"
#include "tests/history/HistoryFixtures.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"

namespace {

// Nested folders, names with odd bytes, an empty folder, a dot folder, a set time.
void FillMixedTree(TempTree& dir)
{
    dir.File("a/one", 100);
    dir.File("a/b/two", 5000);
    dir.File("a/b/c/three", 1);
    dir.File("bad\xff name/f", 7);
    dir.File("tab\there/f", 9);
    dir.Folder("empty");
    dir.File("top", 3);
    dir.File(".hidden/x", 1000);
    dir.SetTime("a/b", 1600000000);
}

// A scanned fixture becomes a snapshot whose every folder, total and own share matches the table.
TEST(ScanSnapshotTest, HoldsEveryScannedFolderWithItsTotalsAndOwnFiles)
{
    TempTree dir;
    FillMixedTree(dir);
    auto session = NewSession();
    ScanAsRoot(*session, dir.Key(), 4096);
    const auto table = SnapshotTable(session->m_folderStats);

    ScanSettings settings;
    settings.clusterSize = 4096;
    const SnapshotTree tree = SnapshotFromTable(session->m_folderStats, dir.Key(), settings);
    ASSERT_EQ(tree.folders.size(), table.size());
    EXPECT_EQ(tree.info.folder, dir.Key());
    EXPECT_EQ(tree.info.clusterSize, 4096u);
    EXPECT_FALSE(tree.info.host.empty());
    EXPECT_GT(tree.info.timeMs, 1700000000000);

    const std::vector<FolderTotals> own = OwnTotals(tree);
    for (uint32_t i = 0; i < tree.folders.size(); ++i) {
        const std::string path = FolderPath(tree, i);
        SCOPED_TRACE(path);
        ASSERT_TRUE(table.count(path));
        EXPECT_TRUE(tree.folders[i].total == table.at(path).total);
        EXPECT_TRUE(own[i] == table.at(path).own);
        if (i > 0) {
            EXPECT_LT(tree.folders[i].parent, i);
        }
    }
}

TEST(ScanSnapshotTest, OnlyTheFolderAndWhatLiesBelowIt)
{
    auto session = NewSession();
    session->m_folderStats.Set("/x/", MakeRecord(Totals(10, 10)));
    session->m_folderStats.Set("/x/a/", MakeRecord(Totals(4, 4)));
    // This path starts with the same letters as /x/ but is its sibling, so a match that ignored
    // the slash would wrongly take it in.
    session->m_folderStats.Set("/xa/", MakeRecord(Totals(1, 1)));
    session->m_folderStats.Set("/y/", MakeRecord(Totals(1, 1)));
    const SnapshotTree tree = SnapshotFromTable(session->m_folderStats, "/x/", {});
    ASSERT_EQ(tree.folders.size(), 2u);
    EXPECT_EQ(tree.folders[1].name, "a");
    // A folder the table does not know gives a tree without folders, not a tree with an empty
    // root.
    EXPECT_TRUE(SnapshotFromTable(session->m_folderStats, "/z/", {}).folders.empty());
}

// Records are followed by their parents, not their paths: a later scan of a subfolder (stored
// under its whole path) stays in, a record whose parent has left the table does not.
TEST(ScanSnapshotTest, FollowsParentRecordsAndTheSubfoldersScannedOnTheirOwn)
{
    auto session = NewSession();
    FolderStatsTable& table = session->m_folderStats;
    const FolderStatsRef root = MakeRecord(Totals(100, 100));
    table.Set("/x/", root);
    const FolderStatsRef a = MakeRecord(Totals(40, 40));
    table.SetChild(root, "a", a);
    const FolderStatsRef rescanned = MakeRecord(Totals(30, 30));
    table.Set("/x/a/b/", rescanned);  // Refresh of /x/a/b/ after /x/ was scanned
    table.SetChild(rescanned, "c", MakeRecord(Totals(5, 5)));
    const FolderStatsRef gone = MakeRecord(Totals(9, 9));
    table.SetChild(root, "gone", gone);
    table.SetChild(gone, "orphan", MakeRecord(Totals(1, 1)));
    // Only the record of gone is removed. The one for orphan stays behind and still names gone as
    // its parent.
    table.Remove("/x/gone/");

    const SnapshotTree tree = SnapshotFromTable(table, "/x/", {});
    std::map<std::string, int64_t> bytes;
    for (uint32_t i = 0; i < tree.folders.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(tree.folders[i].parent, i);
        }
        bytes[FolderPath(tree, i)] = tree.folders[i].total.bytes.Signed();
    }
    // Comparing the whole map also shows folders that should not be there: gone would add 9 bytes
    // and orphan 1 under paths of their own.
    EXPECT_EQ(bytes, (std::map<std::string, int64_t>{
                         {"/x/", 100}, {"/x/a/", 40}, {"/x/a/b/", 30}, {"/x/a/b/c/", 5}}));
    EXPECT_EQ(tree.folders[0].name, "/x/");
}

// A table big enough to be read by several threads gives every folder once, parents first.
TEST(ScanSnapshotTest, ABigTableGivesEveryFolderOnceParentsFirst)
{
    auto session = NewSession();
    FolderStatsTable& table = session->m_folderStats;
    std::vector<FolderStatsRef> records{MakeRecord(Totals(0, 0))};
    table.Set("/big/", records[0]);
    for (uint32_t i = 1; i < 30000; ++i) {
        // The size doubles as the folder's number, so a folder can be recognised wherever it ends
        // up in the tree.
        records.push_back(MakeRecord(Totals(i, i)));
        // Each folder takes four children: 1 to 4 go under the root, 5 to 8 under d1.
        table.SetChild(records[(i - 1) / 4], "d" + std::to_string(i), records.back());
    }
    const SnapshotTree tree = SnapshotFromTable(table, "/big/", {});
    ASSERT_EQ(tree.folders.size(), records.size());
    std::vector<bool> seen(records.size());
    for (uint32_t i = 1; i < tree.folders.size(); ++i) {
        const SnapshotFolder& f = tree.folders[i];
        ASSERT_LT(f.parent, i);
        // The number is read back from the size, and name and parent are worked out from it. For 5
        // the parent is (5 - 1) / 4 = 1, so d1; for 4 it is 0, the root, whose name is its whole
        // path.
        const auto n = static_cast<uint32_t>(f.total.bytes.Signed());
        ASSERT_EQ(f.name, "d" + std::to_string(n));
        const std::string parent = tree.folders[f.parent].name;
        ASSERT_EQ(parent, (n - 1) / 4 == 0 ? "/big/" : "d" + std::to_string((n - 1) / 4));
        // No number may come twice. Together with the equal counts above, this means that each
        // record was taken exactly once.
        ASSERT_FALSE(seen[n]);
        seen[n] = true;
    }
}

// Each folder's path with its totals and own newest time.
std::map<std::string, std::pair<FolderTotals, uint64_t>> RowsByPath(const SnapshotTree& tree)
{
    std::map<std::string, std::pair<FolderTotals, uint64_t>> rows;
    for (uint32_t i = 0; i < tree.folders.size(); ++i)
        rows[FolderPath(tree, i)] = {tree.folders[i].total, tree.folders[i].ownNewest.Ticks()};
    return rows;
}

// The rows a scan of several threads hands over while it runs, streamed into the snapshot file,
// store the snapshot made from the table the scan left: every folder (a skipped one too) once,
// with its totals and its own newest time.
TEST(ScanSnapshotTest, RowsStreamedDuringTheScanSaveTheSnapshotOfItsTable)
{
    TempTree dir;
    for (int i = 0; i < 1500; ++i)  // more rows than one hand-over
        dir.File("wide/d" + std::to_string(i % 300) + "/s" + std::to_string(i / 300) + "/f",
                 static_cast<size_t>(i));
    FillMixedTree(dir);
    dir.File("skipme/x", 1000);
    auto skip = std::make_shared<SkipPatterns>();
    ASSERT_TRUE(skip->Add("skipme"));
    auto feed = std::make_shared<ScanSnapshotFeed>();
    ScanOptions options;
    options.threads = 4;
    options.includeDotFolders = true;
    options.skip = skip;
    options.finished = feed;

    TempTree files;
    auto store = OpenStoreOk(files / "snapshots.sqlite");
    ASSERT_TRUE(store);
    std::unique_ptr<SnapshotSave> save;
    ASSERT_TRUE(store->BeginSave(save).Ok());
    StoreResult added;
    std::thread writer([&] {
        std::vector<PlacedFolder> rows;
        while (feed->Take(rows))
            if (added.Ok()) added = save->Add(rows);
    });
    auto session = NewSession();
    ScanAsRoot(*session, dir.Key(), 4096, options);
    feed->End();
    writer.join();
    ASSERT_TRUE(added.Ok()) << added.message;

    ScanSettings settings;
    settings.clusterSize = 4096;
    settings.dotFolders = true;
    const SnapshotTree made = SnapshotFromTable(session->m_folderStats, dir.Key(), settings);
    int64_t id = 0;
    const StoreResult saved = save->Finish(ScanSnapshotInfo(dir.Key(), settings), {}, 0, id);
    ASSERT_TRUE(saved.Ok()) << saved.message;
    SnapshotTree loaded;
    ASSERT_TRUE(store->Load(id, loaded).Ok());
    EXPECT_EQ(loaded.folders.size(), made.folders.size());
    EXPECT_TRUE(RowsByPath(loaded) == RowsByPath(made));
    EXPECT_TRUE(RowsByPath(loaded).count(dir.Key() + "skipme/"));
    EXPECT_TRUE(loaded.info.total == made.info.total);
    EXPECT_EQ(loaded.info.clusterSize, 4096u);
    EXPECT_TRUE(loaded.info.dotFolders);
}

// Looks up paths in a tree of 40 folders whose shape follows from MakeTree. Folder 15 lies in d1
// because 15 / 8 = 1, and 35, divisible by both 5 and 7, carries the odd bytes as well as the tab
// and line feed. Folder 9 exists, but as /root/d1/d9/, so asking for it directly under the root
// must find nothing.
TEST(SnapshotIndexTest, FindsFoldersByPath)
{
    const SnapshotTree tree = MakeTree("/root/", 40, 1);
    const SnapshotIndex index(tree);
    struct Case {
        const char* name;
        std::string path;
        uint32_t expected;
    } cases[] = {
        {"the folder itself", "/root/", 0},
        {"a child", "/root/d3/", 3},
        {"a grandchild with odd bytes", "/root/d1/d15\xff\xfe/", 15},
        {"a name with a tab and a line feed", "/root/d4/d35\xff\xfe\ttab\nline/", 35},
        {"not there", "/root/d9/", kNoParent},
        {"no trailing slash", "/root/d3", kNoParent},
        {"outside", "/other/d3/", kNoParent},
        {"an ancestor", "/", kNoParent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index.Find(c.path), c.expected);
        if (c.expected != kNoParent) {
            EXPECT_EQ(FolderPath(tree, c.expected), c.path);
        }
    }
    // Covers asks whether a path lies under the snapshot's folder, not whether the snapshot has
    // it: /root/new/ is in no folder row.
    EXPECT_TRUE(index.Covers("/root/new/"));
    EXPECT_FALSE(index.Covers("/"));
    EXPECT_EQ(index.Children(0), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(index.Children(2), (std::vector<uint32_t>{16, 17, 18, 19, 20, 21, 22, 23}));
    // The children of 30 would start at index 240, beyond the 40 folders.
    EXPECT_TRUE(index.Children(30).empty());
}

// What a scan worker tells its host when it ends, which is what the window saves by.
class RecordingHost : public DocumentHost {
public:
    void ShowMessage(std::string_view) override {}
    void BeginBusyCursor() override {}
    void EndBusyCursor() override {}
    void ScanFinished(const ScanOutcome& outcome) override
    {
        // Reports come from a scan's worker while the test reads on its own thread, so both sides
        // take the lock.
        std::lock_guard guard(m_lock);
        m_outcomes.push_back(outcome);
    }
    std::vector<ScanOutcome> Outcomes()
    {
        std::lock_guard guard(m_lock);
        // Returns a copy, so a later report cannot change the list while a test looks at it.
        return m_outcomes;
    }

private:
    std::mutex m_lock;
    std::vector<ScanOutcome> m_outcomes;
};

TEST(ScanOutcomeTest, TheHostHearsHowEachScanEnded)
{
    TempTree dir;
    dir.File("a/f", 10);
    auto host = std::make_shared<RecordingHost>();
    StatisticsDocument doc(host);
    doc.m_useDriveClusterSize = 0;
    doc.m_targetClusterSize = 512;
    doc.m_countLinksOnce = 1;
    // Waiting for each scan before starting the next keeps the outcomes in order. The list is read
    // right after the last wait, so a scan must have reported by the time Wait returns.
    doc.StartScan(dir.Key()).Wait();
    // Stopped at its first folder by Stop Scan, which leaves the session to later scans.
    doc.m_beforeListing = [&doc](const std::string&) { doc.Session()->StopRunningScans(); };
    doc.StartScan(dir.Key()).Wait();
    // Stopped at its first folder, as a reset would stop it.
    doc.m_beforeListing = [&doc](const std::string&) { doc.Session()->RequestStop(); };
    doc.StartScan(dir.Key()).Wait();

    const auto outcomes = host->Outcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].path, dir.Key());
    // The document's session is read after all three scans, so this also shows that neither stop
    // replaced it.
    EXPECT_EQ(outcomes[0].session, doc.Session());
    EXPECT_EQ(outcomes[0].clusterSize, 512u);
    EXPECT_TRUE(outcomes[0].countLinksOnce);
    EXPECT_FALSE(outcomes[0].actualAllocation);
    EXPECT_FALSE(outcomes[0].stopped);
    EXPECT_TRUE(outcomes[1].stopped);
    EXPECT_TRUE(outcomes[2].stopped);
}

}  // namespace
