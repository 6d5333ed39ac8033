// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-scan's snapshot options against both stores: the same commands give the same rows
// with --db FILE and with --db postgresql://... (a private server), and a shared history that
// cannot be used fails the save alone: a message without the password, exit status 1, the rows
// written all the same.

#include <gtest/gtest.h>

#include "tests/support/PostgresServer.h"
#include "tests/support/Shell.h"
#include "tests/support/TempTree.h"

namespace {

const std::string kScan = KESTOVA_SCAN_BINARY;

// Standard output and error together (the error last), and the status.
ShellRun Scan(const std::string& arguments)
{
    return Shell("(" + Quote(kScan) + " " + arguments + " 2>&1)");
}

class SharedHistoryTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { PostgresServer::Stop(); }
    void SetUp() override
    {
        bool missing = false;
        std::string why;
        m_server = PostgresServer::Get(why, missing);
        if (missing) GTEST_SKIP() << why;
        ASSERT_TRUE(m_server) << why;
        m_tree.DenseFile("a/f", 1000);
        m_tree.DenseFile("b/g", 3000);
        m_tree.DenseFile("b/deeper/h", 5);
    }

    TempTree m_tree;
    TempTree m_files;
    PostgresServer* m_server = nullptr;
};

TEST_F(SharedHistoryTest, EverySnapshotOptionGivesTheSameAgainstBothStores)
{
    // Each step's output, with --db LOCATION; a step may change the tree first.
    const struct {
        const char* arguments;
        const char* fileToGrow;
    } kSteps[] = {
        {"--save --depth 1 ", nullptr},
        {"--save --depth 1 --compare latest ", "a/more"},
        {"--depth 1 --from-snapshot 1 ", nullptr},
        {"--depth 2 --compare 1 ", nullptr},
        {"--save --host elsewhere ", "b/more"},
        {"--snapshots --host elsewhere ", nullptr},
    };
    std::vector<std::string> outputs[2];
    const std::string locations[2] = {m_files / "snapshots.sqlite", m_server->NewDatabase()};
    for (int kind = 0; kind < 2; ++kind) {
        // The same name for both, as the rows show it.
        const std::string scanned = "scan" + std::to_string(kind) + "/scanned/";
        m_files.DenseFile(scanned + "a/f", 1000);
        m_files.DenseFile(scanned + "b/g", 3000);
        for (const auto& step : kSteps) {
            if (step.fileToGrow) m_files.DenseFile(scanned + step.fileToGrow, 4096);
            // The snapshot list's times differ from run to run: its lines are counted.
            const ShellRun run =
                Scan(step.arguments + Quote(m_files / scanned) + " --db " + Quote(locations[kind]));
            EXPECT_EQ(run.status, 0) << step.arguments << locations[kind] << "\n" << run.out;
            const bool list = std::string(step.arguments).starts_with("--snapshots");
            outputs[kind].push_back(
                list ? std::to_string(std::count(run.out.begin(), run.out.end(), '\n')) : run.out);
        }
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[1][5], "3");  // heading, underline, the one snapshot of "elsewhere"
    EXPECT_NE(outputs[1][1].find("\t+4,096\r\n"), std::string::npos) << outputs[1][1];
}

TEST_F(SharedHistoryTest, AHistoryThatCannotBeUsedFailsTheSaveAloneAndHidesThePassword)
{
    const std::string foreign = m_server->NewDatabase();
    m_server->Psql(foreign, "CREATE TABLE snapshot (x int)");
    const struct {
        std::string uri, said;
    } kCases[] = {
        {"postgresql:///kestova?host=/nonexistent/folder", "cannot be reached"},
        {"postgresql://kestova:Pa55word@db1/kestova", "~/.pgpass"},
        {foreign, "not a Kestova history"},
    };
    for (const auto& c : kCases) {
        const ShellRun run = Scan("--save " + Quote(m_tree.Path()) + " --db " + Quote(c.uri));
        EXPECT_EQ(run.status, 1) << c.uri;
        EXPECT_TRUE(run.out.starts_with("Path\tSize\r\n----\t----\r\n")) << run.out;  // rows
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Pa55word"), std::string::npos) << run.out;
    }
    EXPECT_EQ(m_server
                  ->Psql(foreign,
                         "SELECT count(*) FROM pg_tables WHERE schemaname = "
                         "'public'")
                  .out,
              "1\n");
}

}  // namespace
