// SPDX-License-Identifier: GPL-3.0-or-later

// The same cases against both stores (the SQLite file and a private PostgreSQL server's shared
// history), then what can go wrong only with a server: a URI that does not connect, a password
// in the URI, a database of another program, a newer schema, a role without rights, a server
// that goes away during a save.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

#include "history/PostgresSnapshotStore.h"
#include "history/SnapshotStore.h"
#include "tests/history/HistoryFixtures.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempTree.h"

namespace {

enum class Kind { File, Server };

// A location of either kind, made fresh for each test.
class Location {
public:
    explicit Location(Kind kind) : m_kind(kind) {}

    // Empty when the location is ready; otherwise why not (`skip`: the binaries are missing).
    std::string Make(bool& skip)
    {
        skip = false;
        if (m_kind == Kind::File) {
            m_uri = m_dir / "snapshots.sqlite";
            return {};
        }
        std::string why;
        m_server = PostgresServer::Get(why, skip);
        if (m_server) m_uri = m_server->NewDatabase();
        return m_server ? std::string() : why;
    }
    const std::string& Uri() const { return m_uri; }
    // Runs one SQL query (with a single number for an answer) through the real client.
    std::string Query(const std::string& sql) const
    {
        if (m_kind == Kind::File) {
            std::string out = RunSqlite(m_uri, sql + ";");
            return out.substr(0, out.find('\n'));
        }
        std::string out = m_server->Psql(m_uri, sql).out;
        return out.substr(0, out.find('\n'));
    }
    PostgresServer* Server() const { return m_server; }

private:
    Kind m_kind;
    TempTree m_dir;
    PostgresServer* m_server = nullptr;
    std::string m_uri;
};

SnapshotTree TreeOf(const std::string& host, const std::string& folder, uint32_t count,
                    int64_t timeMs)
{
    SnapshotTree tree = MakeTree(folder, count, timeMs);
    tree.info.host = host;
    return tree;
}

class HistoryStoreTest : public ::testing::TestWithParam<Kind> {
protected:
    static void TearDownTestSuite() { PostgresServer::Stop(); }
    void SetUp() override
    {
        if (GetParam() == Kind::File) {
            ASSERT_TRUE(HaveSqliteClient()) << "run scripts/install-deps.sh test";
        }
        bool skip = false;
        const std::string why = m_location.Make(skip);
        if (skip) GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
    }

    Location m_location{GetParam()};
};

TEST_P(HistoryStoreTest, ASavedTreeLoadsBackExactly)
{
    auto store = OpenStoreOk(m_location.Uri());
    ASSERT_TRUE(store);
    // More folders than one round of progress, names with bytes that are not UTF-8.
    SnapshotTree tree = TreeOf("db1", "/data/with\xff bytes/", 9000, 1797000000123);
    tree.info.accounting = Accounting::DiskUsage;
    tree.info.dotFolders = true;
    tree.info.linksOnce = true;
    tree.folders[3].total.bytes = CInt64::FromBits(kLargestSize);  // saturated
    const int64_t id = SaveOk(*store, tree);
    ASSERT_GT(id, 0);
    SnapshotTree loaded;
    const StoreResult result = OpenStoreOk(m_location.Uri())->Load(id, loaded);
    ASSERT_TRUE(result.Ok()) << result.message;
    tree.info.id = id;
    std::string why;
    EXPECT_TRUE(SameTree(tree, loaded, why)) << why;
    SnapshotTree none;
    EXPECT_EQ(store->Load(id + 1000, none).status, StoreStatus::NotFound);
}

TEST_P(HistoryStoreTest, RetentionKeepsTheNewestOfEachHostAndFolder)
{
    auto store = OpenStoreOk(m_location.Uri());
    ASSERT_TRUE(store);
    const struct {
        const char* host;
        const char* folder;
        int64_t timeMs;
    } kSaves[] = {
        {"web1", "/srv/", 1000}, {"web1", "/srv/", 2000}, {"web2", "/srv/", 1500},
        {"web1", "/var/", 1200}, {"web1", "/srv/", 3000}, {"web2", "/srv/", 2500},
        {"web2", "/srv/", 3500},
    };
    std::vector<int64_t> ids;
    for (const auto& s : kSaves)
        ids.push_back(SaveOk(*store, TreeOf(s.host, s.folder, 10, s.timeMs), 2));
    const std::vector<SnapshotInfo> all = ListOk(*store);
    std::vector<int64_t> listed;
    for (const SnapshotInfo& info : all) listed.push_back(info.id);
    // Newest first; the oldest of web1's and of web2's /srv/ went, web1's /var/ stays.
    EXPECT_EQ(listed, (std::vector<int64_t>{ids[6], ids[4], ids[5], ids[1], ids[3]}));
    // Their folder rows went with them.
    EXPECT_EQ(m_location.Query("SELECT count(*) FROM folder"), "50");
}

TEST_P(HistoryStoreTest, AStoppedSaveLeavesNothing)
{
    auto store = OpenStoreOk(m_location.Uri());
    ASSERT_TRUE(store);
    const int64_t kept = SaveOk(*store, TreeOf("db1", "/srv/", 10, 1000));
    int64_t id = 0;
    const StoreResult stopped = store->Save(TreeOf("db1", "/srv/", 9000, 2000), 1, id,
                                            [](size_t written) { return written < 4096; });
    EXPECT_EQ(stopped.status, StoreStatus::Stopped);
    EXPECT_EQ(id, 0);
    const std::vector<SnapshotInfo> all = ListOk(*store);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, kept);  // nor did its retention run
    EXPECT_EQ(m_location.Query("SELECT count(*) FROM folder"), "10");
    EXPECT_GT(SaveOk(*store, TreeOf("db1", "/srv/", 10, 3000)), 0);
}

// `tree`'s rows as a scan hands them over: children before their parents, in parts.
std::vector<std::vector<PlacedFolder>> RowsInParts(const SnapshotTree& tree, size_t part)
{
    std::vector<std::vector<PlacedFolder>> parts(1);
    for (auto i = static_cast<uint32_t>(tree.folders.size()); i-- > 0;) {
        if (parts.back().size() == part) parts.emplace_back();
        parts.back().push_back({i, tree.folders[i]});
    }
    return parts;
}

// How long a streamed save may keep the file locked: all along, or not past its first rows
// (which then go to the staging table, and the rest after them).
constexpr std::chrono::milliseconds kHolds[] = {std::chrono::hours(1),
                                                std::chrono::milliseconds(0)};

StoreOptions Holding(std::chrono::milliseconds hold)
{
    StoreOptions options;
    options.streamHold = hold;
    return options;
}

TEST_P(HistoryStoreTest, AStreamedSaveStoresTheTreeItsRowsMake)
{
    for (const auto hold : kHolds) {
        SCOPED_TRACE(hold.count());
        auto store = OpenStoreOk(m_location.Uri(), Holding(hold));
        ASSERT_TRUE(store);
        SnapshotTree tree = TreeOf("db1", "/srv/", 3000, 5000);
        tree.owners = {{1000, 100, 7, 700, 4096}};
        std::unique_ptr<SnapshotSave> save;
        ASSERT_TRUE(store->BeginSave(save).Ok());
        for (std::vector<PlacedFolder>& part : RowsInParts(tree, 700)) {
            const StoreResult added = save->Add(part);
            ASSERT_TRUE(added.Ok()) << added.message;
        }
        SnapshotInfo info = tree.info;
        info.folders = 0;  // taken from the rows
        info.total = {};
        int64_t id = 0;
        const StoreResult finished = save->Finish(info, tree.owners, 0, id);
        ASSERT_TRUE(finished.Ok()) << finished.message;
        save.reset();
        SnapshotTree loaded;
        ASSERT_TRUE(store->Load(id, loaded).Ok());
        tree.info.id = id;
        std::string why;
        EXPECT_TRUE(SameTree(tree, loaded, why)) << why;
    }
}

// Once a streamed save's rows come for longer than it may keep the file locked, another program
// saves meanwhile and takes the ids the streamed rows would have had; both load back whole.
TEST_P(HistoryStoreTest, AnotherSaveWhileAStreamedSaveRunsKeepsBoth)
{
    auto store = OpenStoreOk(m_location.Uri(), Holding(std::chrono::milliseconds(0)));
    ASSERT_TRUE(store);
    SaveOk(*store, TreeOf("db1", "/srv/", 10, 1000));
    SnapshotTree streamed = TreeOf("db1", "/srv/", 3000, 2000);
    std::unique_ptr<SnapshotSave> save;
    ASSERT_TRUE(store->BeginSave(save).Ok());
    std::vector<std::vector<PlacedFolder>> parts = RowsInParts(streamed, 700);
    ASSERT_TRUE(save->Add(parts[0]).Ok());
    StoreOptions impatient;
    impatient.busyWait = std::chrono::milliseconds(100);
    SnapshotTree other = TreeOf("db2", "/srv/", 500, 3000);
    other.info.id = SaveOk(*OpenStoreOk(m_location.Uri(), impatient), other);
    for (size_t i = 1; i < parts.size(); ++i) ASSERT_TRUE(save->Add(parts[i]).Ok());
    int64_t id = 0;
    const StoreResult finished = save->Finish(streamed.info, {}, 0, id);
    ASSERT_TRUE(finished.Ok()) << finished.message;
    streamed.info.id = id;
    for (const SnapshotTree* tree : {&streamed, &other}) {
        SnapshotTree loaded;
        ASSERT_TRUE(store->Load(tree->info.id, loaded).Ok());
        std::string why;
        EXPECT_TRUE(SameTree(*tree, loaded, why)) << why;
    }
}

// A streamed save that is given up or fails at any point leaves the store as it was, whatever
// rows it had written, and the next save goes in.
TEST_P(HistoryStoreTest, AStreamedSaveThatDoesNotFinishLeavesNothing)
{
    enum class End { GiveUp, Finish };
    struct Case {
        const char* name;
        std::function<void(std::vector<std::vector<PlacedFolder>>&)> change;
        End end;
        std::string folder = "/srv/";
    };
    const Case cases[] = {
        {"given up after most rows", [](auto& parts) { parts.pop_back(); }, End::GiveUp},
        {"a row that comes twice", [](auto& parts) { parts[1].push_back(parts[0].back()); },
         End::Finish},
        {"a folder missing", [](auto& parts) { parts[2].pop_back(); }, End::Finish},
        {"rows of another folder", [](auto&) {}, End::Finish, "/var/"},
    };
    for (const auto hold : kHolds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + std::string(" holding ") + std::to_string(hold.count()));
            Location location(GetParam());
            bool skip = false;
            ASSERT_EQ(location.Make(skip), "");
            auto store = OpenStoreOk(location.Uri(), Holding(hold));
            ASSERT_TRUE(store);
            const int64_t kept = SaveOk(*store, TreeOf("db1", "/srv/", 10, 1000));
            const SnapshotTree tree = TreeOf("db1", "/srv/", 3000, 2000);
            std::unique_ptr<SnapshotSave> save;
            ASSERT_TRUE(store->BeginSave(save).Ok());
            std::vector<std::vector<PlacedFolder>> parts = RowsInParts(tree, 700);
            c.change(parts);
            StoreResult result;
            for (std::vector<PlacedFolder>& part : parts)
                if (result.Ok()) result = save->Add(part);
            if (c.end == End::Finish) {
                SnapshotInfo info = tree.info;
                info.folder = c.folder;
                int64_t id = -1;
                const StoreResult finished = save->Finish(info, {}, 1, id);
                EXPECT_EQ(finished.status, StoreStatus::Failed);
                EXPECT_EQ(id, 0);
            }
            save.reset();
            const std::vector<SnapshotInfo> all = ListOk(*store);
            ASSERT_EQ(all.size(), 1u);
            EXPECT_EQ(all[0].id, kept);  // nor did its retention run
            EXPECT_EQ(location.Query("SELECT count(*) FROM folder"), "10");
            EXPECT_GT(SaveOk(*store, TreeOf("db1", "/srv/", 10, 3000)), 0);
        }
    }
}

TEST_P(HistoryStoreTest, TwoHundredSavesFromFortyProcessesAtOnceLoseNone)
{
    constexpr int kProcesses = 40;
    constexpr int kSavesEach = 5;
    ASSERT_TRUE(OpenStoreOk(m_location.Uri()));
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Half the processes save the same host's folder (retention takes turns), half
            // their own.
            StoreOptions options;
            options.busyWait = std::chrono::milliseconds(60000);
            std::unique_ptr<SnapshotStore> store;
            if (!SnapshotStore::Open(m_location.Uri(), store, options).Ok()) _exit(1);
            const std::string host = p % 2 ? "shared" : "host" + std::to_string(p);
            for (int s = 0; s < kSavesEach; ++s) {
                int64_t id = 0;
                const SnapshotTree tree = TreeOf(host, "/var/", 40, 1000 + p * 10 + s);
                if (!store->Save(tree, 1000, id).Ok()) _exit(2);
            }
            store.reset();
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    int failed = 0;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(failed, 0);
    auto store = OpenStoreOk(m_location.Uri());
    ASSERT_TRUE(store);
    const std::vector<SnapshotInfo> all = ListOk(*store);
    EXPECT_EQ(all.size(), size_t{kProcesses * kSavesEach});
    std::set<int64_t> times;
    for (const SnapshotInfo& info : all) times.insert(info.timeMs);
    EXPECT_EQ(times.size(), size_t{kProcesses * kSavesEach});
    EXPECT_EQ(m_location.Query("SELECT count(*) FROM folder"),
              std::to_string(kProcesses * kSavesEach * 40));
    SnapshotTree loaded;
    EXPECT_TRUE(store->Load(all.back().id, loaded).Ok());
}

// A history from before owners were kept (no owners' table) takes snapshots with owners, keeps
// its schema version for the programs that made it, and loads its old snapshots without owners;
// owners leave with their snapshot.
TEST_P(HistoryStoreTest, OwnersComeToAnOlderHistoryLoadBackAndGoWithTheirSnapshot)
{
    auto store = OpenStoreOk(m_location.Uri());
    ASSERT_TRUE(store);
    const int64_t before = SaveOk(*store, TreeOf("db1", "/srv/", 5, 1000));
    store.reset();
    m_location.Query("DROP TABLE IF EXISTS snapshot_owner");  // as an older program left it
    // (One store of a file open at a time here: closing one drops the process's locks on it.)

    SnapshotTree tree = TreeOf("db1", "/srv/", 5, 2000);
    tree.owners = {{0, 0, 3, 1000, 4096},
                   {4242, 100, 1, 70000, 73728},
                   {kOtherOwnerId, kOtherOwnerId, 9, 9, 0},
                   {65534, 65534, 2, uint64_t{1} << 40, (uint64_t{1} << 40) + 4096}};
    store = OpenStoreOk(m_location.Uri());
    ASSERT_TRUE(store);
    const int64_t with = SaveOk(*store, tree);
    store.reset();
    store = OpenStoreOk(m_location.Uri());  // read back by a connection of its own
    ASSERT_TRUE(store);
    SnapshotTree loaded;
    ASSERT_TRUE(store->Load(with, loaded).Ok());
    EXPECT_EQ(loaded.owners, tree.owners);
    ASSERT_TRUE(store->Load(before, loaded).Ok());
    EXPECT_TRUE(loaded.owners.empty());
    EXPECT_EQ(
        m_location.Query(GetParam() == Kind::File ? "PRAGMA user_version"
                                                  : "SELECT max(version) FROM kestova_schema"),
        "1");
    // Retention of one: both older snapshots go, and the owners with theirs.
    SaveOk(*store, TreeOf("db1", "/srv/", 5, 3000), 1);
    EXPECT_EQ(m_location.Query("SELECT count(*) FROM snapshot_owner"), "0");
    EXPECT_EQ(ListOk(*store).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothStores, HistoryStoreTest, ::testing::Values(Kind::File, Kind::Server),
                         [](const auto& info) {
                             return info.param == Kind::File ? "SqliteFile" : "PostgresServer";
                         });

// ---- Only a server: what can go wrong on the way to it ----

class SharedHistoryFaultTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { PostgresServer::Stop(); }
    void SetUp() override
    {
        bool skip = false;
        const std::string why = m_location.Make(skip);
        if (skip) GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
    }
    StoreResult OpenFails(const std::string& uri)
    {
        std::unique_ptr<SnapshotStore> store;
        StoreResult result = SnapshotStore::Open(uri, store);
        EXPECT_FALSE(store);
        return result;
    }

    Location m_location{Kind::Server};
};

TEST_F(SharedHistoryFaultTest, AUriThatDoesNotConnectSaysSoAndAPasswordIsNeverShown)
{
    const StoreResult unreachable = OpenFails("postgresql:///kestova?host=/nonexistent/folder");
    EXPECT_EQ(unreachable.status, StoreStatus::Unavailable);
    EXPECT_NE(unreachable.message.find("postgresql:///kestova?host=/nonexistent/folder cannot "
                                       "be reached"),
              std::string::npos)
        << unreachable.message;
    for (const char* uri : {"postgresql://kestova:s3cret@db1/kestova",
                            "postgres://db1/kestova?user=k&password=s3cret&sslmode=require"}) {
        const StoreResult refused = OpenFails(uri);
        EXPECT_EQ(refused.status, StoreStatus::Unavailable);
        EXPECT_EQ(refused.message.find("s3cret"), std::string::npos) << refused.message;
        EXPECT_NE(refused.message.find("~/.pgpass (or the file PGPASSFILE names)"),
                  std::string::npos)
            << refused.message;
    }
    EXPECT_EQ(UriWithoutPassword("postgres://db1/k?user=k&password=x&sslmode=require"),
              "postgres://db1/k?user=k&sslmode=require");
}

TEST_F(SharedHistoryFaultTest, ADatabaseOfAnotherProgramIsLeftAsItIs)
{
    m_location.Server()->Psql(m_location.Uri(),
                              "CREATE TABLE folder (path text); INSERT INTO folder VALUES ('x')");
    const StoreResult foreign = OpenFails(m_location.Uri());
    EXPECT_EQ(foreign.status, StoreStatus::Foreign);
    EXPECT_NE(foreign.message.find("not a Kestova history"), std::string::npos) << foreign.message;
    EXPECT_EQ(m_location.Query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1");
    EXPECT_EQ(m_location.Query("SELECT path FROM folder"), "x");
}

TEST_F(SharedHistoryFaultTest, ANewerSchemaIsLeftAsItIs)
{
    SaveOk(*OpenStoreOk(m_location.Uri()), TreeOf("db1", "/srv/", 10, 1000));
    m_location.Query("UPDATE kestova_schema SET version = 2");
    const StoreResult newer = OpenFails(m_location.Uri());
    EXPECT_EQ(newer.status, StoreStatus::Foreign);
    EXPECT_NE(newer.message.find("newer version of Kestova"), std::string::npos) << newer.message;
    EXPECT_EQ(m_location.Query("SELECT count(*) FROM folder"), "10");
}

TEST_F(SharedHistoryFaultTest, ARoleWithoutRightsIsToldWhichAndNothingIsWritten)
{
    PostgresServer& server = *m_location.Server();
    SaveOk(*OpenStoreOk(m_location.Uri()), TreeOf("db1", "/srv/", 10, 1000));
    const std::string role = "reader_" + PostgresServer::DatabaseOf(m_location.Uri());
    server.Psql(m_location.Uri(), "CREATE ROLE " + role +
                                      " LOGIN; GRANT SELECT ON ALL TABLES IN "
                                      "SCHEMA public TO " +
                                      role);
    const std::string asReader = server.Uri(PostgresServer::DatabaseOf(m_location.Uri()), role);
    auto store = OpenStoreOk(asReader);
    ASSERT_TRUE(store);
    EXPECT_EQ(ListOk(*store).size(), 1u);  // reading is allowed
    int64_t id = 0;
    const StoreResult refused = store->Save(TreeOf("db1", "/srv/", 10, 2000), 1, id);
    EXPECT_EQ(refused.status, StoreStatus::Unavailable);
    EXPECT_NE(refused.message.find("lacks a right"), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find("The snapshot was not saved."), std::string::npos);
    EXPECT_EQ(m_location.Query("SELECT count(*) FROM snapshot"), "1");
    // An empty database this role may not make tables in.
    const std::string empty = server.NewDatabase(role);
    auto fresh = OpenStoreOk(empty);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->Save(TreeOf("db1", "/srv/", 10, 2000), 1, id).status,
              StoreStatus::Unavailable);
}

TEST_F(SharedHistoryFaultTest, AServerThatGoesAwayDuringASaveLeavesNothingOfIt)
{
    PostgresServer& server = *m_location.Server();
    auto store = OpenStoreOk(m_location.Uri());
    ASSERT_TRUE(store);
    SaveOk(*store, TreeOf("db1", "/srv/", 10, 1000));
    int64_t id = 0;
    const StoreResult lost =
        store->Save(TreeOf("db1", "/srv/", 20000, 2000), 1, id, [&](size_t written) {
            // The server ends this connection's backend half way through the rows.
            if (written == 8192)
                server.Psql(m_location.Uri(),
                            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                            "application_name = 'kestova'");
            return true;
        });
    EXPECT_EQ(lost.status, StoreStatus::Unavailable);
    EXPECT_NE(lost.message.find("lost its connection"), std::string::npos) << lost.message;
    EXPECT_NE(lost.message.find("The snapshot was not saved."), std::string::npos);
    EXPECT_EQ(m_location.Query("SELECT count(*) FROM snapshot"), "1");
    EXPECT_EQ(m_location.Query("SELECT count(*) FROM folder"), "10");
    EXPECT_GT(SaveOk(*OpenStoreOk(m_location.Uri()), TreeOf("db1", "/srv/", 10, 3000)), 0);
}

}  // namespace
