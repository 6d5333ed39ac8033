// kestova-scan's snapshot options, through the command itself, on a fixture and a file of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "cli/ScanCommand.h"
#include "cli/ScanCommandLine.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempTree.h"

namespace {

struct SnapshotRun {
    int status;
    std::string out;
    std::string err;
};

SnapshotRun Scan(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = RunScanCommand(args, ScanStreams{out, err, false});
    return {status, out.str(), err.str()};
}

// The rows of a listing below its heading and underline, each without its time field.
std::vector<std::string> ListedRows(const std::string& listing)
{
    std::vector<std::string> rows;
    std::istringstream in(listing);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n < 2) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find('\t'), second = line.find('\t', first + 1);
        rows.push_back(line.substr(0, first) + line.substr(second));
    }
    return rows;
}

class SnapshotOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    const SnapshotRun saved = Scan({"--save", "--db", Db(), "--cluster-size", "0", m_data.Key()});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(Scan({"--save", "--db", Db(), m_data / "sub"}).status, 0);

    const SnapshotRun all = Scan({"--snapshots", "--db", Db()});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(all.out.starts_with("Id\tTime\tFolder\tFolders\tSize\r\n----\t----\t----\t----\t----\r\n"));
    EXPECT_EQ(ListedRows(all.out), (std::vector<std::string>{
                                       "2\t" + m_data / "sub/" + "\t2\t1,020",
                                       "1\t" + m_data.Key() + "\t4\t1,036",
                                   }));
    EXPECT_EQ(ListedRows(Scan({"--snapshots", "--db", Db(), m_data / "sub"}).out).size(), 1u);
    EXPECT_TRUE(ListedRows(Scan({"--snapshots", "--db", Db(), m_data / "other"}).out).empty());
    // A time in UTC ISO 8601.
    EXPECT_NE(all.out.find("Z\t" + m_data.Key()), std::string::npos);
}

TEST_F(SnapshotOptionsTest, ListingWithoutAFileMakesNone)
{
    const SnapshotRun listed = Scan({"--snapshots", "--db", Db(), m_data.Key()});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(ListedRows(listed.out).empty());
    struct stat st {};
    EXPECT_NE(stat(Db().c_str(), &st), 0);
}

TEST_F(SnapshotOptionsTest, AForeignFileIsReportedAndKept)
{
    std::ofstream(Db(), std::ios::binary) << "not a database\n";
    const SnapshotRun saved = Scan({"--save", "--db", Db(), m_data.Key()});
    EXPECT_EQ(saved.status, 1);
    EXPECT_NE(saved.out.find("\t1,036"), std::string::npos);  // the rows are still written
    EXPECT_NE(saved.err.find(Db() + " is not a Kestova snapshot file"), std::string::npos)
        << saved.err;
    EXPECT_EQ(ReadFile(Db()), "not a database\n");
    EXPECT_EQ(Scan({"--snapshots", "--db", Db()}).status, 1);
}

TEST_F(SnapshotOptionsTest, AFolderForTheFileThatCannotBeMadeFailsTheSave)
{
    m_files.File("blocked", 1);
    const SnapshotRun saved = Scan({"--save", "--db", m_files / "blocked/snapshots.sqlite", m_data.Key()});
    EXPECT_EQ(saved.status, 1);
    EXPECT_NE(saved.err.find("cannot be made"), std::string::npos) << saved.err;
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
