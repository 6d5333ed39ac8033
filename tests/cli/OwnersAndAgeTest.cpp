// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-scan --owners (with --compare) and --largest with --older-than / --newer-than.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "cli/ScanCommandLine.h"
#include "tests/cli/InProcessScan.h"
#include "tests/support/TempTree.h"

namespace {

// Scans a small tree whose files have fixed owners, sizes and ages, and compares the owner and
// largest-file reports with exact text. The fixture builds the tree afresh for each test and keeps
// the snapshot database in a second folder, so saved data neither shows up in the totals nor
// reaches the next test. Its tests scan through Run, or call Scan directly when another folder is
// wanted. The last test needs no tree: it checks which option combinations the parser takes.
constexpr time_t kDay = 86400;

// The user database's name for `uid`, looked up here rather than by the program.
std::string UserName(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

class OwnersOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping or failing an assertion in SetUp also keeps the test body from running, so no
        // test sees a half-owned tree.
        if (geteuid() != 0) GTEST_SKIP() << "owners are set with chown, which needs root";
        const time_t now = time(nullptr);
        const struct {
            const char* path;
            uint64_t size;
            uid_t uid;
            time_t age;  // days
        } files[] = {
            {"a/old.bin", 5000, 0, 800},     {"a/year.bin", 700, 65534, 366},
            {"b/new.bin", 70000, 4242, 2},   {"b/month.bin", 300, 65534, 40},
            {"b/c/week.bin", 9000, 4242, 7},
        };
        for (const auto& f : files) {
            tree.File(f.path, f.size);
            ASSERT_EQ(lchown(tree.Path(f.path).c_str(), f.uid, f.uid), 0);
            tree.SetTime(f.path, now - f.age * kDay);
        }
    }

    // Puts the shared options first and the scanned folder last. Every call in one test uses the
    // same database, which is how a later --compare finds what an earlier --save stored.
    ScanRun Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--cluster-size", "512", "--db", db / "s.sqlite"});
        args.push_back(tree.Key());
        return Scan(args);
    }

    TempTree tree;
    TempTree db;
};

TEST_F(OwnersOutputTest, OwnersAreWrittenLargestFirstInEachStyle)
{
    const std::string nobody = UserName(65534), root = UserName(0);
    const ScanRun text = Run({"--owners"});
    EXPECT_EQ(text.status, 0) << text.err;
    // Each file is rounded up to 512 bytes before adding: 70,000 becomes 70,144 and 9,000 becomes
    // 9,216, which gives 79,360 for 4242. That owner is expected as a bare number, so the machine
    // must have no account with this uid.
    EXPECT_EQ(text.out,
              "Owner\tFiles\tSize\tAllocated\r\n----\t----\t----\t----\r\n"
              "4242\t2\t79,000\t79,360\r\n" +
                  root + "\t1\t5,000\t5,120\r\n" + nobody + "\t2\t1,000\t1,536\r\n");
    const ScanRun json = Run({"--owners", "--json"});
    EXPECT_EQ(json.out,
              "[\n{\"Owner\":\"4242\",\"Files\":2,\"Size\":79000,\"Allocated\":79360},\n"
              "{\"Owner\":\"" +
                  root + "\",\"Files\":1,\"Size\":5000,\"Allocated\":5120},\n{\"Owner\":\"" +
                  nobody + "\",\"Files\":2,\"Size\":1000,\"Allocated\":1536}\n]\n");
}

// The snapshot keeps the scanned folder's owners: the next scan says whose space changed,
// an owner who has nothing left included.
TEST_F(OwnersOutputTest, CompareSaysWhoseSpaceGrewSinceASnapshot)
{
    ASSERT_EQ(Run({"--owners", "--save"}).status, 0);
    tree.Remove("a/old.bin");  // root's only file
    tree.File("b/c/more.bin", 1000);
    ASSERT_EQ(lchown(tree.Path("b/c/more.bin").c_str(), 65534, 65534), 0);
    const ScanRun raw = Run({"--owners", "--compare", "latest", "--raw"});
    EXPECT_EQ(raw.status, 0) << raw.err;
    // Rows are ordered by the present size, so root comes last with nothing left. Change is the
    // difference in Size, not in Allocated: 2000 - 1000 = 1000 for the owner of more.bin.
    EXPECT_EQ(raw.out,
              "Owner\tFiles\tSize\tAllocated\tBefore\tChange\n"
              "4242\t2\t79000\t79360\t79000\t0\n" +
                  UserName(65534) + "\t3\t2000\t2560\t1000\t1000\n" + UserName(0) +
                  "\t0\t0\t0\t5000\t-5000\n");
    // A snapshot of the parent (the first, id 1) has no owners of a subfolder.
    const ScanRun below = Scan({"--cluster-size", "512", "--db", db / "s.sqlite", "--owners",
                                "--compare", "1", "--raw", tree.Path("b/")});
    EXPECT_NE(below.err.find("keeps no owners"), std::string::npos) << below.err;
    // The comparison is missing but the report is still written, with Before and Change left
    // blank.
    EXPECT_NE(below.out.find("4242\t2\t79000\t79360\t\t\n"), std::string::npos) << below.out;
}

TEST_F(OwnersOutputTest, LargestKeepsOnlyFilesOfTheAgeAsked)
{
    struct Case {
        std::vector<std::string> age;
        std::vector<std::string> files;  // largest first
    };
    // The age filter has to act before the limit of two. With --newer-than 365 --older-than 5, the
    // two largest files overall are new.bin and week.bin; new.bin is too young, so month.bin must
    // move up.
    const Case cases[] = {
        {{"--older-than", "365"}, {"a/old.bin", "a/year.bin"}},
        {{"--older-than", "367"}, {"a/old.bin"}},
        {{"--newer-than", "30"}, {"b/new.bin", "b/c/week.bin"}},
        {{"--newer-than", "365", "--older-than", "5"}, {"b/c/week.bin", "b/month.bin"}},
        {{"--newer-than", "1"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--raw", "--largest", "2"};
        args.insert(args.end(), c.age.begin(), c.age.end());
        const ScanRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> paths;
        // Starts at the line end of the single header row and steps from one line end to the next.
        // With no rows that line end is the last character, so the loop doesn't run and the list
        // stays empty.
        for (size_t at = run.out.find('\n'); at + 1 < run.out.size();) {
            const size_t end = run.out.find('\n', at + 1);
            const std::string row = run.out.substr(at + 1, end - at - 1);
            paths.push_back(row.substr(row.rfind('\t') + 1 + tree.Key().size()));
            at = end;
        }
        EXPECT_EQ(paths, c.files) << c.age[0] << ' ' << c.age[1];
    }
}

TEST(OwnersCommandLineTest, OwnersAndAgesGoWhereTheyMeanSomething)
{
    const struct {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    } cases[] = {
        {{"--owners", "/a"}, ""},
        {{"--owners", "--compare", "latest", "/a"}, ""},
        {{"--largest", "5", "--older-than", "10", "--newer-than", "400", "/a"}, ""},
        {{"--older-than", "10", "/a"}, "go with --largest"},
        {{"--largest", "5", "--newer-than", "x", "/a"}, "number of days"},
        {{"--owners", "--types", "/a"}, "cannot be combined"},
        {{"--owners", "--from-snapshot", "3"}, "owners of a scan"},
        {{"--import", "f.json", "--owners"}, "need a scan"},
    };
    for (const auto& c : cases) {
        const ParseResult r = ParseScanCommandLine(c.args);
        // The second half requires a parsed line exactly when the row expects no error, so a
        // refusal with the wrong outcome fails even if its text matches.
        EXPECT_EQ(r.error.find(c.error) != std::string::npos && (*c.error != 0) == !r.line, true)
            << c.args[0] << ": " << r.error;
    }
    const ParseResult ages = ParseScanCommandLine({"--largest", "5", "--older-than=10", "/a"});
    ASSERT_TRUE(ages.line);
    EXPECT_EQ(ages.line->olderThanDays, 10u);
    EXPECT_FALSE(ages.line->newerThanDays);
}

}  // namespace
