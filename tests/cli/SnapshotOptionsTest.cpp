// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-scan's snapshot options, through the command itself, on a fixture and a file of its own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>

#include "cli/ScanCommand.h"
#include "cli/ScanCommandLine.h"
#include "tests/cli/InProcessScan.h"
#include "tests/history/HistoryFixtures.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempTree.h"

namespace {

// The rows of a listing below its heading and underline, each without its time field.
std::vector<std::string> ListedRows(const std::string& listing)
{
    std::vector<std::string> rows;
    std::istringstream in(listing);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n < 2) continue;
        // The command ends its lines with \r\n, and getline takes off only the \n.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Keeps what stands before the first tab and from the second tab on, so
        // "2\tTIME\t/d/\t2\t1,020" becomes "2\t/d/\t2\t1,020". A row needs two tabs: with fewer,
        // second is npos and substr throws std::out_of_range, which fails the test.
        const size_t first = line.find('\t'), second = line.find('\t', first + 1);
        rows.push_back(line.substr(0, first) + line.substr(second));
    }
    return rows;
}

// Scans go over m_data while the snapshot file lives in m_files, a separate tree, so a saved
// database does not add to the sizes the tests count.
class SnapshotOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root holds 11 + 1,000 + 20 + 5 = 1,036 bytes in four folders, itself included, and
        // sub/ holds 1,020 in two. The expected rows below are built on these figures.
        m_data.File("top", 11);
        m_data.File("sub/a", 1000);
        m_data.File("sub/deeper/b", 20);
        m_data.File("other/c", 5);
    }
    std::string Db() const { return m_files / "snapshots.sqlite"; }

    TempTree m_data;
    TempTree m_files;
};

TEST_F(SnapshotOptionsTest, SavedScansAreListedForTheirFolderAndAbove)
{
    const ScanRun saved = Scan({"--save", "--db", Db(), "--cluster-size", "0", m_data.Key()});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(Scan({"--save", "--db", Db(), m_data / "sub"}).status, 0);

    const ScanRun all = Scan({"--snapshots", "--db", Db()});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(
        all.out.starts_with("Id\tTime\tFolder\tFolders\tSize\r\n----\t----\t----\t----\t----\r\n"));
    EXPECT_EQ(ListedRows(all.out), (std::vector<std::string>{
                                       "2\t" + m_data / "sub/" + "\t2\t1,020",
                                       "1\t" + m_data.Key() + "\t4\t1,036",
                                   }));
    // A snapshot is listed for its own folder and for folders above it. Snapshot 1 covers other/
    // too, but its folder lies above, so other/ gets no row and sub/ gets just its own.
    EXPECT_EQ(ListedRows(Scan({"--snapshots", "--db", Db(), m_data / "sub"}).out).size(), 1u);
    EXPECT_TRUE(ListedRows(Scan({"--snapshots", "--db", Db(), m_data / "other"}).out).empty());
    // A time in UTC ISO 8601.
    EXPECT_NE(all.out.find("Z\t" + m_data.Key()), std::string::npos);
}

TEST_F(SnapshotOptionsTest, ListingWithoutAFileMakesNone)
{
    const ScanRun listed = Scan({"--snapshots", "--db", Db(), m_data.Key()});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(ListedRows(listed.out).empty());
    struct stat st {};
    // stat has to fail: listing an absent file gives an empty list and must not create the file as
    // a side effect.
    EXPECT_NE(stat(Db().c_str(), &st), 0);
}

TEST_F(SnapshotOptionsTest, AForeignFileIsReportedAndKept)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the scan opens it.
    std::ofstream(Db(), std::ios::binary) << "not a database\n";
    const ScanRun saved = Scan({"--save", "--db", Db(), m_data.Key()});
    EXPECT_EQ(saved.status, 1);
    EXPECT_NE(saved.out.find("\t1,036"), std::string::npos);  // the rows are still written
    EXPECT_NE(saved.err.find(Db() + " is not a Kestova snapshot file"), std::string::npos)
        << saved.err;
    EXPECT_EQ(ReadFile(Db()), "not a database\n");
    EXPECT_EQ(Scan({"--snapshots", "--db", Db()}).status, 1);
}

// Six saves, a checkpoint by the sqlite3 client, then a damage: the save fails saying why, and
// neither the file nor its write-ahead log changes.
TEST_F(SnapshotOptionsTest, ADamagedFileIsNeverWrittenAndTheSaveFails)
{
    if (!HaveSqliteClient()) GTEST_SKIP() << "no sqlite3 client";
    const std::string db = Db();
    const auto overwrite = [db](off_t at) {
        const std::string ones(64, '\xFF');
        const int fd = open(db.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, ones.data(), ones.size(), at), 64);
        close(fd);
    };
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* why;  // in the message
    };
    const std::string other = m_files / "other.sqlite";
    const Case cases[] = {
        {"page 2", [&] { overwrite(4104); }, "is damaged (On tree page 2"},
        {"page 3", [&] { overwrite(8200); }, "is damaged (On tree page 3"},
        {"another database's log beside it",
         [&] {
             // The client keeps its log when it closes, as a program still running would.
             RunSqlite(other,
                       ".dbconfig no_ckpt_on_close on\nPRAGMA journal_mode = WAL;\n"
                       "CREATE TABLE t (x);\nINSERT INTO t VALUES (1);\n");
             std::ofstream(db + "-wal", std::ios::binary) << ReadFile(other + "-wal");
         },
         "-wal is of another database"},
        {"not a database", [&] { std::ofstream(db, std::ios::binary) << "my notes\n"; },
         "is not a Kestova snapshot file"},
        {"truncated", [&] { ASSERT_EQ(truncate(db.c_str(), ReadFile(db).size() - 2048), 0); },
         "is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& f : {db, db + "-wal", db + "-shm", other, other + "-wal"})
            unlink(f.c_str());
        for (int i = 0; i < 6; ++i) ASSERT_EQ(Scan({"--save", "--db", db, m_data.Key()}).status, 0);
        int status = 1;
        RunSqlite(db, "PRAGMA wal_checkpoint(TRUNCATE);", &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(ReadFile(db).substr(16, 2), std::string("\x10\x00", 2));  // 4,096-byte pages
        c.damage();
        const std::string file = ReadFile(db), log = ReadFile(db + "-wal");

        const ScanRun saved = Scan({"--save", "--db", db, m_data.Key()});
        EXPECT_EQ(saved.status, 1);
        EXPECT_NE(saved.err.find(db), std::string::npos) << saved.err;
        EXPECT_NE(saved.err.find(c.why), std::string::npos) << saved.err;
        EXPECT_TRUE(ReadFile(db) == file) << "the file changed";
        EXPECT_TRUE(ReadFile(db + "-wal") == log) << "its log changed";
    }
}

TEST_F(SnapshotOptionsTest, AFolderForTheFileThatCannotBeMadeFailsTheSave)
{
    // A regular file stands where the path needs a folder, so making that folder fails whatever
    // rights the test runs with.
    m_files.File("blocked", 1);
    const ScanRun saved =
        Scan({"--save", "--db", m_files / "blocked/snapshots.sqlite", m_data.Key()});
    EXPECT_EQ(saved.status, 1);
    EXPECT_NE(saved.err.find("cannot be made"), std::string::npos) << saved.err;
}

TEST_F(SnapshotOptionsTest, AStoredSnapshotWritesTheRowsItsScanWrote)
{
    // Names with a tab and with a byte that is not valid UTF-8 check that a round trip through the
    // database leaves the written rows the same.
    m_data.File("sub/tab\there/x", 7);
    m_data.File("sub/bad\xff/y", 9);
    const std::vector<std::string> format = {"--long", "--files", "--depth", "5", "--sort", "size"};
    std::vector<std::string> scan = format;
    scan.insert(scan.end(), {"--save", "--db", Db(), m_data.Key()});
    const ScanRun scanned = Scan(scan);
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    m_data.File("sub/later", 12345);  // the disk changes; the snapshot does not

    std::vector<std::string> stored = format;
    stored.insert(stored.end(), {"--db", Db(), "--from-snapshot", "1"});
    const ScanRun replayed = Scan(stored);
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, scanned.out);

    // Snapshot 1 was taken of the root, yet it can answer for sub/ alone: deeper/ is there with
    // its 20 bytes, and nothing of its sibling other/.
    const ScanRun below =
        Scan({"--db", Db(), "--from-snapshot", "1", "--depth", "1", m_data / "sub"});
    ASSERT_EQ(below.status, 0) << below.err;
    EXPECT_NE(below.out.find(".deeper\t20\r\n"), std::string::npos) << below.out;
    EXPECT_EQ(below.out.find("other"), std::string::npos);
}

TEST_F(SnapshotOptionsTest, CompareAddsBeforeAndChangeByTheRuleOfTheSizeColumn)
{
    ASSERT_EQ(Scan({"--save", "--db", Db(), "--cluster-size", "0", m_data.Key()}).status, 0);
    m_data.File("sub/a2", 500);       // grew
    m_data.Remove("other/c");         // shrank to nothing
    m_data.File("new folder/n", 70);  // new
    const ScanRun compared =
        Scan({"--db", Db(), "--depth", "1", "--compare", "latest", m_data.Key()});
    ASSERT_EQ(compared.status, 0) << compared.err;
    std::string key = m_data.Key();
    // Without its closing slash the key ends in the root's own name. For "/tmp/x/" that gives root
    // "x" and, with two slashes left, dots "..", the indent of the root's row; its subfolders get
    // one dot more.
    key.pop_back();
    const std::string root = key.substr(key.rfind('/') + 1);
    const std::string dots(std::count(key.begin(), key.end(), '/'), '.');
    // At depth 1 the root's row counts just its own files, the 11 bytes of top, because its
    // subfolders have rows of their own. deeper/ has none, so its 20 bytes stay in sub/: 1,000 +
    // 20 + 500 = 1,520. A folder that the snapshot lacks has an empty Before, not 0.
    EXPECT_EQ(compared.out, "Path\tSize\tBefore\tChange\r\n----\t----\t----\t----\r\n" + dots +
                                root + "\t11\t11\t0\r\n" + dots + ".new folder\t70\t\t+70\r\n" +
                                dots + ".other\t0\t5\t-5\r\n" + dots +
                                ".sub\t1,520\t1,020\t+500\r\n");
    // By id, and by the day (today, UTC) it was taken on.
    const ScanRun byId = Scan({"--db", Db(), "--compare", "1", m_data.Key()});
    // Without a depth the root's row is the whole tree: 1,036 + 500 - 5 + 70 = 1,601, which is 565
    // more than before.
    EXPECT_NE(byId.out.find("\t1,601\t1,036\t+565\r\n"), std::string::npos) << byId.out;
    char today[16];
    const time_t now = time(nullptr);
    tm utc{};
    gmtime_r(&now, &utc);
    strftime(today, sizeof today, "%Y-%m-%d", &utc);
    EXPECT_EQ(Scan({"--db", Db(), "--compare", today, m_data.Key()}).out, byId.out);
}

// A snapshot that skipped dot folders (or counted each hard link) differs from a default scan
// by what it left out, not by any change: the comparison says so instead of a change.
TEST_F(SnapshotOptionsTest, CompareAgainstASnapshotCountedAnotherWaySaysSo)
{
    m_data.File(".cache/big", 4000);
    ASSERT_EQ(Scan({"--save", "--db", Db(), "--skip-dot-folders", m_data.Key()}).status, 0);
    ASSERT_EQ(Scan({"--save", "--db", Db(), "--count-links-each", m_data.Key()}).status, 0);
    const std::string note =
        "kestova-scan: snapshot 1 was counted another way (dot folders "
        "skipped, hard links once) than these rows (dot folders counted, "
        "hard links once): Before and Change are left empty\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
        std::string fields;  // the root row's after its name
    };
    const Case cases[] = {
        {{"--compare", "1", m_data.Key()}, note, "\t5,036\t\t\r\n"},
        {{"--compare", "1", "--skip-dot-folders", m_data.Key()}, "", "\t1,036\t1,036\t0\r\n"},
        {{"--compare", "1", "--from-snapshot", "2"},
         "kestova-scan: snapshot 1 was counted another "
         "way (dot folders skipped, hard links once) than these rows (dot folders counted, each "
         "hard link)",
         ""},
        {{"--compare", "2", m_data.Key()}, "kestova-scan: snapshot 2 was counted another way", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--db", Db()});
        const ScanRun run = Scan(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
        EXPECT_EQ(c.err.empty(), run.err.empty()) << run.err;
        EXPECT_TRUE(run.out.ends_with(c.fields)) << run.out;
    }
}

TEST_F(SnapshotOptionsTest, ABaselineThatCannotBeHadIsAClearError)
{
    // The one snapshot, id 1, is of sub/. It can't serve as a baseline for the root above it,
    // neither by id nor as the latest.
    ASSERT_EQ(Scan({"--save", "--db", Db(), m_data / "sub"}).status, 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // 1 when the request is well formed but can't be met, 2 when the value itself is refused,
        // like 30 February.
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"no such id", {"--compare", "7", m_data.Key()}, 1, "There is no snapshot 7"},
        {"of a folder below", {"--compare", "1", m_data.Key()}, 1, "which does not hold"},
        {"a day in the future", {"--compare", "2999-01-01", m_data / "sub"}, 1, "is in the future"},
        {"a day before any", {"--compare", "2001-01-01", m_data / "sub"}, 1, "no snapshot of"},
        {"none before this scan", {"--compare", "latest", m_data.Key()}, 1, "no snapshot of"},
        {"not a date", {"--compare", "2026-02-30", m_data.Key()}, 2, "not '2026-02-30'"},
        {"a stored snapshot that does not exist", {"--from-snapshot", "9"}, 1, "no snapshot 9"},
        {"a row the snapshot does not hold",
         {"--from-snapshot", "1", m_data / "other"},
         1,
         "does not hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--db", Db()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ScanRun run = Scan(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A scan stopped because its baseline cannot be had stores nothing of itself, and says so.
TEST_F(SnapshotOptionsTest, AScanThatDoesNotEndWholeSavesNothingAndSaysSo)
{
    ASSERT_EQ(Scan({"--save", "--db", Db(), m_data.Key()}).status, 0);
    const ScanRun run = Scan({"--save", "--compare", "7", "--db", Db(), m_data.Key()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("There is no snapshot 7"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the snapshot was not saved"), std::string::npos) << run.err;
    EXPECT_EQ(RunSqlite(Db(), "SELECT count(*) FROM snapshot; SELECT count(*) FROM folder;"),
              "1\n4\n");
}

TEST(SnapshotCommandLineTest, OptionsAndTheirErrors)
{
    auto listing = ParseScanCommandLine({"--snapshots", "--db=/x/s.sqlite"});
    ASSERT_TRUE(listing.line) << listing.error;
    EXPECT_TRUE(listing.line->listSnapshots);
    EXPECT_EQ(listing.line->snapshotFile, "/x/s.sqlite");
    EXPECT_TRUE(listing.line->folder.empty());
    auto from = ParseScanCommandLine({"--from-snapshot", "12", "--compare", "latest"});
    ASSERT_TRUE(from.line) << from.error;
    EXPECT_EQ(from.line->fromSnapshot, 12);
    EXPECT_EQ(from.line->compare, "latest");
    EXPECT_TRUE(ParseScanCommandLine({"--save", "/a"}).line->save);

    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Ids start at 1, so 0 is refused just as text is. An empty value after "--db=" has its own
    // message, apart from a missing one. With "--from-snapshot 3 --save" the clash of options is
    // reported although no folder is given either.
    const Case cases[] = {
        {{"--from-snapshot", "x"}, "--from-snapshot needs a snapshot id"},
        {{"--from-snapshot", "0"}, "--from-snapshot needs a snapshot id"},
        {{"--compare"}, "--compare needs a value"},
        {{"--db=", "/a"}, "--db needs a file name"},
        {{"--snapshots", "--save", "/a"}, "--snapshots lists snapshots only"},
        {{"--from-snapshot", "3", "--save"}, "--save stores a scan"},
        {{"--save"}, "no FOLDER given"},
    };
    for (const Case& c : cases) {
        auto r = ParseScanCommandLine(c.args);
        EXPECT_FALSE(r.line);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

}  // namespace
