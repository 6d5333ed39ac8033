// kestova-scan at the edges: deep trees, small stacks, memory caps and few descriptors.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "cli/TreeRows.h"
#include "engine/StatisticsDocument.h"
#include "tests/cli/LimitedRun.h"
#include "tests/support/TempTree.h"

namespace {

std::string RowsOf(const StatisticsDocument& doc, const std::string& key, unsigned depth)
{
    std::ostringstream out;
    TreeRowsFormat format;
    format.depth = depth;
    format.filesColumn = true;
    WriteTreeRows(doc, key, format, out);
    return out.str();
}

void ScanInto(StatisticsDocument& doc, const std::string& key)
{
    doc.m_scanThreads = 2;
    doc.m_useDriveClusterSize = 0;
    doc.m_targetClusterSize = 0;
    WorkerHandle scan = doc.StartScan(key);
    ASSERT_TRUE(scan.IsValid());
    while (!scan.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(1))) {
    }
}

TEST(ScanLimitsTest, RowsAreWrittenFromWhatTheScanFoundNotFromTheDisk)
{
    TempTree tree;
    tree.File("top/a/f", 10);
    tree.File("top/a/deeper/f", 20);
    tree.File("top/b/f", 30);
    tree.File("top/own", 1);
    StatisticsDocument doc;
    const std::string key = tree.Path("top/");
    ScanInto(doc, key);
    const std::string before = RowsOf(doc, key, 9);
    EXPECT_NE(before.find("....deeper\t20\t1\r\n"), std::string::npos) << before;
    // The folder and its subfolders move away after the scan: the rows stay those it found.
    ASSERT_EQ(rename(tree.Path("top/a/deeper").c_str(), tree.Path("top/b/later").c_str()), 0);
    ASSERT_EQ(rename(tree.Path("top").c_str(), tree.Path("moved").c_str()), 0);
    EXPECT_EQ(RowsOf(doc, key, 9), before);
}

TEST(ScanLimitsTest, ADeepChainIsWrittenWholeWithASmallStack)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's frames do not fit the stack limit";
    TempTree tree;
    const int levels = 8000;
    tree.Chain("", levels, "d");
    const LimitedRun run =
        RunScan({"--depth", "1000000", "--jobs", "1", "--files", tree.Key()},
                {{RLIMIT_STACK, 1024 * 1024, RLIM_INFINITY}});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Rows(), static_cast<size_t>(levels) + 1);
}

TEST(ScanLimitsTest, AChainOfLongNamesFitsInLittleMemory)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space";
    TempTree tree;
    const int levels = 2000;
    tree.Chain("", levels, std::string(255, 'n'), [](int fd, int level) {
        if (level % 100 == 0) TempTree::FileAt(fd, "f", 2);
    });
    // Paths of 2,000 long names, one per record, would need about a gigabyte.
    const LimitedRun run = RunScan({"--depth", "1000000", "--jobs", "1", "--files", tree.Key()},
                                   {{RLIMIT_AS, 256u << 20, RLIM_INFINITY}});
    EXPECT_EQ(run.signal, 0);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Rows(), static_cast<size_t>(levels) + 1);
    EXPECT_NE(run.out.find("\t2\t1\r\n"), std::string::npos);  // the root's own file
}

}  // namespace
