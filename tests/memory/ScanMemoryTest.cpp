// SPDX-License-Identifier: GPL-3.0-or-later

// Scans and kestova-scan when allocations fail part way, as they do under a small address-space
// cap: each case lets the threads make a given number of allocations and fails every later one.
// Whatever the point, nothing aborts, nothing hangs, and the result is either the whole one or
// said to be short.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "cli/ScanCommand.h"
#include "engine/StatisticsDocument.h"
#include "tests/memory/FailingAllocator.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempTree.h"

namespace {

using failing_allocator::Armed;

// Three levels of folders, files of three types, so that every kind of allocation of a scan
// (records, listings, the file summaries, the unreadable list) has its turn.
void MakeTree(TempTree& tree)
{
    const char* types[] = {".txt", ".bin", ""};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 3; ++k)
                tree.DenseFile("d" + std::to_string(i) + "/e" + std::to_string(j) + "/f" +
                                   std::to_string(k) + types[k],
                               static_cast<uint64_t>(10 + i + j + k));
    tree.DenseFile("top.txt", 5);
}

// Allocation budgets from none to a few past what a whole run needs, at most about 150 of them.
std::vector<uint64_t> Budgets(uint64_t whole)
{
    std::vector<uint64_t> budgets;
    const uint64_t step = std::max<uint64_t>(1, whole / 150);
    for (uint64_t k = 0; k <= whole + 5; k += k < 40 ? 1 : step) budgets.push_back(k);
    return budgets;
}

struct ScanResult {
    bool shortOfMemory = false;
    bool running = false;  // the file summaries still see a running scan
    bool done = false;     // the root's record is marked done
    FolderTotals total;
    std::vector<TypeTotals> types;
};

ScanResult ScanWithBudget(const std::string& key, unsigned threads, uint64_t budget,
                          uint64_t* counted = nullptr)
{
    StatisticsDocument doc;
    doc.m_scanThreads = threads;
    doc.m_useDriveClusterSize = 0;
    doc.m_targetClusterSize = 0;
    {
        Armed armed(budget);
        WorkerHandle scan = doc.StartScan(key);
        scan.Wait();
        if (counted) *counted = failing_allocator::Counted();
    }
    ScanResult result;
    const ScanSession& session = *doc.Session();
    result.shortOfMemory = session.m_outOfMemory.load() || session.m_memoryShortfalls.load() != 0;
    result.running = doc.Session()->m_fileSummaries.ScanRunning();
    if (FolderStatsRef root = doc.FindFolderStats(key)) {
        result.done = root->state.load() == SCAN_DONE;
        result.total = root->total.Snapshot();
    }
    result.types = doc.Session()->m_fileSummaries.TypesOf(key).types;
    return result;
}

TEST(ScanMemoryTest, AScanThatRunsOutOfMemoryEndsWholeOrSaysItIsShort)
{
    TempTree tree;
    MakeTree(tree);
    for (unsigned threads : {1u, 4u}) {
        uint64_t whole = 0;
        const ScanResult full = ScanWithBudget(tree.Key(), threads, UINT64_MAX / 2, &whole);
        ASSERT_FALSE(full.shortOfMemory);
        ASSERT_EQ(full.total.files, 73u);
        for (uint64_t budget : Budgets(whole)) {
            const ScanResult r = ScanWithBudget(tree.Key(), threads, budget);
            const std::string where =
                std::to_string(threads) + " threads, " + std::to_string(budget) + " allocations";
            EXPECT_FALSE(r.running) << where;
            if (r.shortOfMemory) continue;
            EXPECT_TRUE(r.done) << where;
            EXPECT_EQ(r.total.files, full.total.files) << where;
            EXPECT_EQ(r.total.bytes.Bits(), full.total.bytes.Bits()) << where;
            EXPECT_EQ(r.types, full.types) << where;
        }
    }
}

struct CommandResult {
    int status = -1;
    bool threw = false;  // std::bad_alloc reached the caller (main says so)
    std::string out;
    std::string err;
};

CommandResult RunCommand(const std::vector<std::string>& args, uint64_t budget, bool callerToo,
                  uint64_t* counted = nullptr)
{
    std::ostringstream out, err;
    CommandResult result;
    {
        Armed armed(budget, callerToo);
        try {
            result.status = RunScanCommand(args, ScanStreams{out, err, false});
        } catch (const std::bad_alloc&) {
            result.threw = true;
        }
        if (counted) *counted = failing_allocator::Counted();
    }
    result.out = out.str();
    result.err = err.str();
    return result;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string WithoutTimestamp(const std::string& json)
{
    return std::regex_replace(json, std::regex("\"timestamp\":[0-9]+"), "\"timestamp\":0");
}

TEST(ScanMemoryTest, KestovaScanWritesTheWholeResultOrSaysMemoryRanOut)
{
    TempTree tree;
    MakeTree(tree);
    TempTree outputs;
    const std::string file = outputs.Path("out");
    const std::string shortMessage = "kestova-scan: not enough memory to scan " + tree.Key() + "\n";
    struct Case {
        std::vector<std::string> args;
        bool toFile;
    };
    const std::vector<Case> cases = {
        {{"--files", "--depth", "9", "--jobs", "4", tree.Key()}, false},
        {{"--largest", "5", "--jobs", "1", tree.Key()}, false},
        {{"--types", "--jobs", "3", tree.Key()}, false},
        {{"--long", "--depth", "9", "--jobs", "2", "-o", file, tree.Key()}, true},
        {{"--ncdu", "--jobs", "4", "-o", file, tree.Key()}, true},
        {{"--ncdu", "--jobs", "1", "-o", file, tree.Key()}, true},
    };
    for (const Case& c : cases) {
        const std::string name = c.args[0] + " " + c.args[1];
        uint64_t whole = 0;
        const CommandResult full = RunCommand(c.args, UINT64_MAX / 2, true, &whole);
        ASSERT_EQ(full.status, 0) << name << full.err;
        const std::string expected = WithoutTimestamp(c.toFile ? ReadFile(file) : full.out);
        ASSERT_FALSE(expected.empty()) << name;
        for (bool callerToo : {false, true}) {
            for (uint64_t budget : Budgets(whole)) {
                std::remove(file.c_str());
                const CommandResult r = RunCommand(c.args, budget, callerToo);
                const std::string where = name + ", " + std::to_string(budget) +
                                          " allocations" + (callerToo ? " on every thread" : "");
                const std::string written = c.toFile && Exists(file) ? ReadFile(file) : r.out;
                if (r.status == 0 && !r.threw) {
                    EXPECT_EQ(WithoutTimestamp(written), expected) << where;
                    continue;
                }
                // Short: said so, and no file left half-written.
                if (c.toFile) {
                    EXPECT_FALSE(Exists(file)) << where << " status " << r.status << " threw " << r.threw << " " << r.err;
                }
                if (callerToo) continue;  // the message itself may not have fitted
                EXPECT_EQ(r.status, 1) << where;
                EXPECT_EQ(r.err, shortMessage) << where;
                EXPECT_EQ(r.out, "") << where;
            }
        }
    }
}

}  // namespace
