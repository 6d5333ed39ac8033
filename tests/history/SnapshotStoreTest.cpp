// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "history/SnapshotStore.h"
#include "tests/history/HistoryFixtures.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempTree.h"

namespace {

class StoreTest : public ::testing::Test {
protected:
    // Neither data nor Kestova exists at the start, so opening the store has to make both folders.
    std::string File() const { return m_dir / "data/Kestova/snapshots.sqlite"; }

    std::unique_ptr<SnapshotStore> OpenOk(const StoreOptions& options = {})
    {
        return OpenStoreOk(File(), options);
    }

    TempTree m_dir;
};

TEST_F(StoreTest, SavedTreeLoadsBackExactlyAndTheFolderIsMade)
{
    auto store = OpenOk();
    ASSERT_TRUE(store);
    SnapshotTree tree = MakeTree("/data/with\xff bytes/", 500, 1797000000123);
    // MakeTree does not set these three, so they are given values here to follow them through the
    // file as well.
    tree.info.accounting = Accounting::DiskUsage;
    tree.info.dotFolders = true;
    tree.info.linksOnce = true;
    const int64_t id = SaveOk(*store, tree);
    ASSERT_GT(id, 0);

    SnapshotTree loaded;
    ASSERT_TRUE(store->Load(id, loaded).Ok());
    tree.info.id = id;
    std::string why;
    EXPECT_TRUE(SameTree(tree, loaded, why)) << why;

    const auto all = ListOk(*store);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, id);
    EXPECT_EQ(all[0].folders, 500u);
    // The list carries each snapshot's whole total, so showing it takes no load of the folder
    // rows.
    EXPECT_TRUE(all[0].total == tree.folders[0].total);
}

TEST_F(StoreTest, ListIsNewestFirstAndLookupsFollowFolders)
{
    auto store = OpenOk();
    ASSERT_TRUE(store);
    const int64_t a1 = SaveOk(*store, MakeTree("/a/", 3, 1000));
    const int64_t b1 = SaveOk(*store, MakeTree("/a/b/", 3, 2000));
    const int64_t a2 = SaveOk(*store, MakeTree("/a/", 3, 3000));
    const int64_t c1 = SaveOk(*store, MakeTree("/c/", 3, 4000));
    const auto all = ListOk(*store);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].id, c1);
    EXPECT_EQ(all[3].id, a1);

    auto ids = [](const std::vector<SnapshotInfo>& list) {
        std::vector<int64_t> out;
        for (const auto& info : list) out.push_back(info.id);
        return out;
    };
    // Within takes snapshots of the folder itself and of folders below it, so the one of /a/b/ is
    // included.
    EXPECT_EQ(ids(SnapshotsWithin(all, "/a/")), (std::vector<int64_t>{a2, b1, a1}));
    // Holding looks the other way, for snapshots taken at the folder or above it. Both /a/ and
    // /a/b/ contain /a/b/x/, but /a/b/ does not contain /a/, so the next line finds only two.
    EXPECT_EQ(ids(SnapshotsHolding(all, "/a/b/x/")), (std::vector<int64_t>{a2, b1, a1}));
    EXPECT_EQ(ids(SnapshotsHolding(all, "/a/")), (std::vector<int64_t>{a2, a1}));
    // Before is strict: the snapshot taken at 3000 is not before 3000, but it is before 3001. When
    // there is none, the id is 0.
    EXPECT_EQ(NewestSnapshotBefore(all, "/a/", 3000).id, a1);
    EXPECT_EQ(NewestSnapshotBefore(all, "/a/", 3001).id, a2);
    EXPECT_EQ(NewestSnapshotBefore(all, "/a/", 1000).id, 0);
}

TEST_F(StoreTest, RetentionDropsTheOldestOfThatFolderOnly)
{
    auto store = OpenOk();
    ASSERT_TRUE(store);
    // The oldest snapshot of all, but of another folder, so keeping three of /a/ must not touch
    // it.
    const int64_t other = SaveOk(*store, MakeTree("/other/", 10, 50));
    std::vector<int64_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(SaveOk(*store, MakeTree("/a/", 20, 100 + i), 3));
    const auto all = ListOk(*store);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].id, ids[4]);
    EXPECT_EQ(all[2].id, ids[2]);
    EXPECT_EQ(all[3].id, other);
    SnapshotTree gone;
    EXPECT_EQ(store->Load(ids[0], gone).status, StoreStatus::NotFound);
    // The skip comes after the checks that need no client, so those still run without it. The
    // count below is three snapshots of 20 folders plus one of 10, which makes 70.
    if (!HaveSqliteClient()) GTEST_SKIP() << "no sqlite3 client";
    // The folder rows of the dropped snapshots went with them.
    EXPECT_EQ(RunSqlite(File(), "SELECT count(*) FROM folder;"), "70\n");
}

TEST_F(StoreTest, NotFoundAndStoppedSavesLeaveNothing)
{
    auto store = OpenOk();
    ASSERT_TRUE(store);
    SnapshotTree none;
    const StoreResult missing = store->Load(42, none);
    EXPECT_EQ(missing.status, StoreStatus::NotFound);
    EXPECT_NE(missing.message.find("42"), std::string::npos);

    // A progress callback that returns false ends the save. The tree must be large enough for the
    // callback to be asked at least once before the save is done.
    int64_t id = 0;
    const StoreResult stopped =
        store->Save(MakeTree("/a/", 10000, 1), 0, id, [](size_t) { return false; });
    EXPECT_EQ(stopped.status, StoreStatus::Stopped);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(ListOk(*store).empty());

    SnapshotTree broken = MakeTree("/a/", 3, 1);
    // A folder that is its own parent breaks the rule that parents come first, and the save must
    // refuse the tree.
    broken.folders[2].parent = 2;
    EXPECT_EQ(store->Save(broken, 0, id).status, StoreStatus::Failed);
}

// kestova-scan's store: a save leaves its pages in the write-ahead log, which every reader
// reads as part of the file, until a checkpoint copies them in.
TEST_F(StoreTest, DeferredCheckpointsLeaveTheSaveInTheLogUntilOneRuns)
{
    StoreOptions deferred;
    deferred.deferCheckpoints = true;
    const SnapshotTree tree = MakeTree("/srv/", 3000, 1797000000000);
    int64_t id = 0;
    {
        auto store = OpenOk(deferred);
        ASSERT_TRUE(store);
        id = SaveOk(*store, tree);
    }
    struct stat wal {};
    // SQLite normally copies the log into the file and removes it when the last connection closes.
    // Here it must still exist after the store is gone, with more than 20 bytes for each of the
    // 3000 folders.
    ASSERT_EQ(stat((File() + "-wal").c_str(), &wal), 0);
    EXPECT_GT(wal.st_size, 3000 * 20);
    struct stat before {};
    ASSERT_EQ(stat(File().c_str(), &before), 0);
    {
        auto store = OpenOk(deferred);
        ASSERT_TRUE(store);
        SnapshotTree loaded;
        ASSERT_TRUE(store->Load(id, loaded).Ok());
        SnapshotTree expected = tree;
        expected.info.id = id;
        std::string why;
        EXPECT_TRUE(SameTree(expected, loaded, why)) << why;
        // The load comes before the checkpoint, so it has to read the snapshot out of the log.
        // Afterwards the main file must have grown by more than 60000 bytes.
        EXPECT_TRUE(store->Checkpoint().Ok());
    }
    struct stat after {};
    ASSERT_EQ(stat(File().c_str(), &after), 0);
    EXPECT_GT(after.st_size, before.st_size + 3000 * 20);
    if (HaveSqliteClient()) {
        EXPECT_EQ(RunSqlite(File(), "PRAGMA integrity_check; SELECT count(*) FROM folder;"),
                  "ok\n3000\n");
    }
}

// The file as the sqlite3 client reads it: the schema the README documents, the rows as saved.
TEST_F(StoreTest, TheSqliteClientReadsTheFileAsWritten)
{
    if (!HaveSqliteClient()) GTEST_SKIP() << "no sqlite3 client";
    {
        auto store = OpenOk();
        ASSERT_TRUE(store);
        // Rows count from 1, so folder i of the tree is row i + 1. Row 6 is d5, with the root's
        // row 1 as its parent and 5 * 1000 + 7 = 5007 bytes.
        SnapshotTree tree = MakeTree("/srv/", 9, 1797000000000);
        SaveOk(*store, tree);
    }
    EXPECT_EQ(RunSqlite(File(), "PRAGMA integrity_check; PRAGMA journal_mode;"), "ok\nwal\n");
    // The root's bytes are the sum over nine folders: 1000 * (0 + ... + 8) = 36000, plus 9 * 7 =
    // 63. The files are 0, 1 and 2 three times over, which makes 9.
    EXPECT_EQ(RunSqlite(File(),
                        "SELECT id, CAST(folder AS TEXT), time_ms, host, accounting, "
                        "cluster_size, folders, bytes, files FROM snapshot;"),
              "1|/srv/|1797000000000|testhost|clusters|4096|9|36063|9\n");
    // Folder rows refer to their parent row; own names as blobs; the README's path query.
    EXPECT_EQ(
        RunSqlite(File(), "SELECT id, parent, hex(name), bytes FROM folder WHERE id IN (1, 6, 8);"),
        "1||2F7372762F|36063\n6|1|6435FFFE|5007\n8|1|6437097461620A6C696E65|7007\n");
    // The README's query of the largest folders with their paths.
    const std::string largest = RunSqlite(File(), R"sql(
      WITH RECURSIVE up(leaf, id, path) AS (
        SELECT id, parent, CAST(name AS TEXT) || '/' FROM folder WHERE snapshot = 1 AND parent IS NOT NULL
        UNION ALL
        SELECT up.leaf, p.parent, CAST(p.name AS TEXT) || IIF(p.parent IS NULL, '', '/') || up.path
        FROM folder p JOIN up ON p.id = up.id)
      SELECT up.path, f.bytes FROM up JOIN folder f ON f.id = up.leaf
      WHERE up.id IS NULL ORDER BY f.bytes DESC LIMIT 3;
)sql");
    // The query walks from each folder up to the root, putting names in front, and adds no slash
    // after the root's name because that already ends in one. The root itself is left out, so d1
    // leads with its own 1007 bytes plus the 8007 of d8.
    EXPECT_EQ(largest, "/srv/d1/|9014\n/srv/d1/d8/|8007\n/srv/d7\ttab\nline/|7007\n");
}

// Damage done by the sqlite3 client: the store says so and never writes the file.
TEST_F(StoreTest, AFileTheClientDamagedIsReportedAndLeftAlone)
{
    if (!HaveSqliteClient()) GTEST_SKIP() << "no sqlite3 client";
    {
        auto store = OpenOk();
        ASSERT_TRUE(store);
        SaveOk(*store, MakeTree("/a/", 2000, 1));
    }
    int status = 0;
    // Points the folder table at a page far beyond the end of the file. The checkpoint then moves
    // the change out of the log into the main file, so the bytes read below include the damage.
    RunSqlite(File(),
              "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET rootpage = 99999 WHERE "
              "name = 'folder'; PRAGMA wal_checkpoint(TRUNCATE);",
              &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(RunSqlite(File(), "PRAGMA integrity_check;"), "ok\n");
    const std::string before = ReadFile(File());

    std::unique_ptr<SnapshotStore> store;
    StoreResult result = SnapshotStore::Open(File(), store);
    // The damage may be noticed at opening or only when the table is used; both are accepted, as
    // long as each failing step says Damaged. The last result goes on to the message checks that
    // both ways share.
    if (result.Ok()) {
        SnapshotTree tree;
        result = store->Load(1, tree);
        EXPECT_EQ(result.status, StoreStatus::Damaged) << result.message;
        int64_t id = 0;
        result = store->Save(MakeTree("/a/", 10, 2), 0, id);
        EXPECT_EQ(result.status, StoreStatus::Damaged) << result.message;
        // Closed before the file is compared, because closing a database can write to it too.
        store.reset();
    } else {
        EXPECT_EQ(result.status, StoreStatus::Damaged);
    }
    EXPECT_NE(result.message.find("damaged"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(File()), std::string::npos);
    EXPECT_EQ(ReadFile(File()), before);
}

TEST_F(StoreTest, ForeignFilesAreNeverTouched)
{
    struct Case {
        const char* name;
        std::string sql;       // made by the sqlite3 client when not empty
        std::string contents;  // written as they are otherwise
    };
    const Case cases[] = {
        {"text file", "", "my notes\nare here\n"},
        {"short binary", "", std::string("SQLite format 3\0", 16)},
        {"another program's database", "CREATE TABLE t (x); INSERT INTO t VALUES (1);", ""},
        {"another program's empty database with a version", "PRAGMA user_version = 3;", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's file has to go first, or the client would open it instead of
        // starting a new database.
        unlink(File().c_str());
        m_dir.Folder("data/Kestova");
        if (!c.sql.empty()) {
            if (!HaveSqliteClient()) continue;
            RunSqlite(File(), c.sql);
        } else {
            std::ofstream(File(), std::ios::binary) << c.contents;
        }
        const std::string before = ReadFile(File());
        // An empty file would be taken over as a new snapshot file, as the next test shows, so the
        // case would prove nothing.
        ASSERT_FALSE(before.empty());
        std::unique_ptr<SnapshotStore> store;
        const StoreResult result = SnapshotStore::Open(File(), store);
        EXPECT_EQ(result.status, StoreStatus::Foreign) << result.message;
        EXPECT_FALSE(store);
        EXPECT_NE(result.message.find(File()), std::string::npos);
        EXPECT_EQ(ReadFile(File()), before);
        struct stat st {};
        // A log beside the file would mean that the store had begun to write to it, even if the
        // main file's bytes were the same.
        EXPECT_NE(stat((File() + "-wal").c_str(), &st), 0);
    }
}

// A file of zero length holds nobody's data, so the store may fill it in. A database without
// tables but with a version set, as above, is still refused.
TEST_F(StoreTest, AnEmptyFileBecomesASnapshotFile)
{
    m_dir.File("data/Kestova/snapshots.sqlite", 0);
    auto store = OpenOk();
    ASSERT_TRUE(store);
    EXPECT_GT(SaveOk(*store, MakeTree("/a/", 3, 1)), 0);
}

// Record locks belong to the process and all go when it closes any descriptor of the file. A
// second store of the file opened and closed here (the History page's check, an import) must
// leave the first one's locks, or another program's close takes the log away under it and the
// first store's later saves reach no one else. Whether the first store made the file, found it
// empty or found it a snapshot file.
TEST_F(StoreTest, ASecondStoreOfTheFileClosedHereLeavesTheFirstOnesSavesToOthers)
{
    if (!HaveSqliteClient()) GTEST_SKIP() << "no sqlite3 client";
    enum class Found { Nothing, AnEmptyFile, ASnapshotFile };
    for (const Found found : {Found::Nothing, Found::AnEmptyFile, Found::ASnapshotFile}) {
        SCOPED_TRACE(static_cast<int>(found));
        std::filesystem::remove_all(m_dir / "data");
        if (found == Found::AnEmptyFile) m_dir.File("data/Kestova/snapshots.sqlite", 0);
        if (found == Found::ASnapshotFile) OpenOk().reset();
        auto store = OpenOk();
        ASSERT_TRUE(store);
        SaveOk(*store, MakeTree("/a/", 3, 1));
        OpenOk().reset();
        // Kept descriptors are shared: opening the file again and again here adds none.
        const auto descriptors = [] {
            const std::filesystem::directory_iterator fds("/proc/self/fd");
            return std::distance(begin(fds), end(fds));
        };
        const auto before = descriptors();
        for (int i = 0; i < 3; ++i) OpenOk().reset();
        EXPECT_EQ(descriptors(), before);
        // The client's close may copy the log into the file and remove it when it can lock
        // the file for itself: a connection still open here must keep it from doing so.
        EXPECT_EQ(RunSqlite(File(), "SELECT count(*) FROM snapshot;"), "1\n");
        SaveOk(*store, MakeTree("/a/", 3, 2));
        EXPECT_EQ(RunSqlite(File(), "SELECT count(*) FROM snapshot;"), "2\n");
        store.reset();
        EXPECT_EQ(RunSqlite(File(), "PRAGMA integrity_check; SELECT count(*) FROM snapshot;"),
                  "ok\n2\n");
    }
}

TEST_F(StoreTest, AFolderThatCannotBeMadeIsUnavailable)
{
    m_dir.File("data", 10);  // a file where the data folder should be
    std::unique_ptr<SnapshotStore> store;
    const StoreResult result = SnapshotStore::Open(File(), store);
    EXPECT_EQ(result.status, StoreStatus::Unavailable);
    EXPECT_NE(result.message.find("cannot be made"), std::string::npos) << result.message;
}

// A full disk in the middle of a save: the save fails whole, the earlier snapshot stays.
TEST_F(StoreTest, AFullDiskKeepsEarlierSnapshotsAndNoHalfOne)
{
    const SnapshotTree first = MakeTree("/a/", 100, 1);
    int64_t firstId = 0;
    {
        auto store = OpenOk();
        ASSERT_TRUE(store);
        firstId = SaveOk(*store, first);
    }
    StoreOptions small;
    // The page limit acts as the full disk: 40 pages hold the first 100 folders but not another
    // 20000.
    small.maxPages = 40;
    auto store = OpenOk(small);
    ASSERT_TRUE(store);
    int64_t id = 0;
    const StoreResult full = store->Save(MakeTree("/a/", 20000, 2), 0, id);
    EXPECT_EQ(full.status, StoreStatus::Full) << full.message;
    EXPECT_NE(full.message.find("full"), std::string::npos);
    // The same store is used again after the failure, so the failed save must not leave it stuck
    // in an open transaction.
    const auto all = ListOk(*store);
    ASSERT_EQ(all.size(), 1u);
    SnapshotTree loaded;
    ASSERT_TRUE(store->Load(firstId, loaded).Ok());
    EXPECT_EQ(loaded.folders.size(), 100u);
    if (HaveSqliteClient()) {
        EXPECT_EQ(RunSqlite(File(), "SELECT count(*) FROM folder;"), "100\n");
    }
}

// A process that dies in the middle of a save: held there by the progress callback, or after a
// streamed save has written its first rows into the write-ahead log.
TEST_F(StoreTest, ACrashDuringASaveKeepsEarlierSnapshotsAndNoHalfOne)
{
    const SnapshotTree big = MakeTree("/a/", 20000, 2);
    const std::function<void(SnapshotStore&)> kDeaths[] = {
        [&big](SnapshotStore& store) {
            int64_t id = 0;
            store.Save(big, 0, id, [](size_t n) {
                if (n >= 8192) _exit(7);
                return true;
            });
        },
        [&big](SnapshotStore& store) {
            std::unique_ptr<SnapshotSave> save;
            std::vector<PlacedFolder> rows;
            for (uint32_t i = 10000; i < big.folders.size(); ++i)
                rows.push_back({i, big.folders[i]});
            if (store.BeginSave(save).Ok() && save->Add(rows).Ok()) _exit(7);
        },
    };
    for (const auto& die : kDeaths) {
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(File() + end);
        int64_t firstId = 0;
        {
            auto store = OpenOk();
            ASSERT_TRUE(store);
            firstId = SaveOk(*store, MakeTree("/a/", 100, 1));
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::unique_ptr<SnapshotStore> store;
            SnapshotStore::Open(File(), store);
            if (store) die(*store);
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 7);
        auto store = OpenOk();
        ASSERT_TRUE(store);
        const auto all = ListOk(*store);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].id, firstId);
        SnapshotTree loaded;
        EXPECT_TRUE(store->Load(firstId, loaded).Ok());
        // The next save works and takes the next rows.
        EXPECT_GT(SaveOk(*store, MakeTree("/a/", 10, 3)), firstId);
        if (HaveSqliteClient()) {
            EXPECT_EQ(RunSqlite(File(), "PRAGMA integrity_check;"), "ok\n");
        }
    }
}

// Another program holds the write lock: the save waits a little, then gives up with Busy.
TEST_F(StoreTest, AFileLockedByAnotherProgramMakesTheSaveWaitThenGiveUp)
{
    if (!HaveSqliteClient()) GTEST_SKIP() << "no sqlite3 client";
    {
        auto store = OpenOk();
        ASSERT_TRUE(store);
        SaveOk(*store, MakeTree("/a/", 10, 1));
    }
    // One pipe feeds the client's input and the other carries its output, so the test can hold the
    // client's transaction open for as long as it needs.
    int toClient[2], fromClient[2];
    ASSERT_EQ(pipe(toClient), 0);
    ASSERT_EQ(pipe(fromClient), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(toClient[0], 0);
        dup2(fromClient[1], 1);
        close(toClient[1]);
        close(fromClient[0]);
        execlp("sqlite3", "sqlite3", "-batch", File().c_str(), nullptr);
        _exit(127);
    }
    // The parent drops its copies of the client's ends. If it kept the write end of the output
    // pipe, a client that died early would leave the read below waiting forever.
    close(toClient[0]);
    close(fromClient[1]);
    // The SELECT comes after BEGIN IMMEDIATE, so its reply tells the test that the lock request
    // has run. Without waiting for it, the save could get in first.
    const std::string lock = "BEGIN IMMEDIATE;\nSELECT 'held';\n";
    ASSERT_EQ(write(toClient[1], lock.data(), lock.size()), static_cast<ssize_t>(lock.size()));
    char reply[16] = {};
    ASSERT_GT(read(fromClient[0], reply, sizeof reply - 1), 0);  // the client holds the lock
    EXPECT_STREQ(reply, "held\n");

    StoreOptions quick;
    // A short wait keeps the test quick while still taking the path that waits and then gives up.
    quick.busyWait = std::chrono::milliseconds(100);
    auto store = OpenOk(quick);
    ASSERT_TRUE(store);
    EXPECT_EQ(ListOk(*store).size(), 1u);  // readers do not wait
    int64_t id = 0;
    const StoreResult busy = store->Save(MakeTree("/a/", 10, 2), 0, id);
    EXPECT_EQ(busy.status, StoreStatus::Busy) << busy.message;
    EXPECT_NE(busy.message.find("in use"), std::string::npos);

    const std::string release = "COMMIT;\n.quit\n";
    ASSERT_EQ(write(toClient[1], release.data(), release.size()),
              static_cast<ssize_t>(release.size()));
    close(toClient[1]);
    int status = 0;
    // The client has ended before the last save starts, so its lock is gone and the same store can
    // write again.
    waitpid(child, &status, 0);
    close(fromClient[0]);
    EXPECT_GT(SaveOk(*store, MakeTree("/a/", 10, 3)), 0);
}

TEST(SnapshotTimeTest, FormatsUtcSeconds)
{
    EXPECT_EQ(FormatSnapshotTime(0), "1970-01-01T00:00:00Z");
    // Milliseconds are cut off, not rounded: 999 of them still give second 00.
    EXPECT_EQ(FormatSnapshotTime(1797000000999), "2026-12-11T14:40:00Z");
}

}  // namespace

// Messages say which kind of store could not take a snapshot, and for a server where it is.
TEST(StoreNameTest, AFileIsTheSnapshotFileAServerIsNamedByItsHost)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/someone/.local/share/Kestova/snapshots.sqlite", "the snapshot file"},
        {"postgresql://kestova@db1/kestova", "the shared history on db1"},
        {"postgres://db2.example:5433/fleet?sslmode=require", "the shared history on db2.example"},
        {"postgresql://[::1]/kestova", "the shared history on ::1"},
        {"postgresql:///kestova?host=/run/postgresql", "the shared history on this machine"},
    };
    for (const auto& [location, name] : cases) EXPECT_EQ(SnapshotStore::NameOf(location), name);
}
