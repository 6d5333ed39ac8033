// Real disk usage and hard links counted once, against an independent count by GNU find.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "cli/ScanCommand.h"
#include "tests/support/TempTree.h"

namespace {

// Builds small trees with hard links, a sparse file and a symbolic link, scans them in process and
// compares the root row's totals. The first test takes its expected values from GNU find, so the
// scanner is not checked against its own arithmetic. The second uses fixed numbers to pin down the
// default behaviour, where each name counts and sizes round up to clusters. Both sides are reduced
// to a Count so that they can be compared field by field.
struct Count {
    uint64_t bytes = 0;
    uint64_t allocated = 0;
    uint64_t files = 0;
};

// Every non-folder on the file system below `key`, each inode once, allocated = blocks x 512.
Count CountWithFind(const std::string& key)
{
    // The key is put between single quotes, so it must not contain one itself. The doubled
    // backslash leaves the newline escape for find to interpret.
    const std::string command = "find '" + key + "' -xdev ! -type d -printf '%i %s %b\\n'";
    FILE* pipe = popen(command.c_str(), "r");
    Count count;
    std::set<uint64_t> seen;
    unsigned long long inode, size, blocks;
    while (pipe && fscanf(pipe, "%llu %llu %llu", &inode, &size, &blocks) == 3) {
        // -xdev keeps the listing on one file system, so the inode number alone identifies a file.
        if (!seen.insert(inode).second) continue;
        count.bytes += size;
        count.allocated += blocks * 512;
        ++count.files;
    }
    if (pipe) pclose(pipe);
    return count;
}

// The root row of `kestova-scan --long`: its bytes, allocated and files.
Count CountWithScan(const std::string& key, std::vector<std::string> options)
{
    // The folder goes last, after its options.
    options.push_back(key);
    std::ostringstream out, err;
    EXPECT_EQ(RunScanCommand(options, ScanStreams{out, err, false}), 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    // Skips the heading and the underline; the third line is the root row.
    for (int i = 0; i < 3; ++i) std::getline(lines, line);
    std::istringstream fields(line);
    std::string name, bytes, allocated, files;
    std::getline(fields, name, '\t');
    std::getline(fields, bytes, '\t');
    std::getline(fields, allocated, '\t');
    std::getline(fields, files, '\t');
    auto number = [](std::string s) {
        // Without this, stoull would stop at the first comma and read "1,000,200" as 1.
        std::erase(s, ',');
        return std::stoull(s);
    };
    return {number(bytes), number(allocated), number(files)};
}

void ExpectSame(const Count& scan, const Count& find, const char* what)
{
    EXPECT_EQ(scan.bytes, find.bytes) << what;
    EXPECT_EQ(scan.allocated, find.allocated) << what;
    EXPECT_EQ(scan.files, find.files) << what;
}

TEST(DiskUsageTest, BothChoicesMatchAnIndependentCountOfInodes)
{
    TempTree tree;
    tree.DenseFile("a/dense", 10000);
    tree.File("a/sparse", 50 * 1024 * 1024);  // 50 MiB that take almost nothing
    tree.DenseFile("a/small", 1);
    tree.File("b/empty", 0);
    tree.DenseFile("c/deep/er/shared", 20000);
    // Both counts take the link as an entry of its own and do not follow it to a/dense.
    tree.Symlink("b/link", "a/dense");
    if (!tree.HardLink("a/dense", "a/dense-again") ||        // inside one folder
        !tree.HardLink("a/small", "b/small-sibling") ||      // across sibling folders
        !tree.HardLink("c/deep/er/shared", "b/shared-up") ||  // across subtrees
        !tree.HardLink("a/sparse", "c/deep/sparse-too"))
        GTEST_SKIP() << "this file system refuses hard links";
    const Count find = CountWithFind(tree.Key());
    // With eight jobs, two names of one inode may be reached by different workers, and it must
    // still count once.
    for (const char* jobs : {"1", "8"}) {
        const Count scan =
            CountWithScan(tree.Key(), {"--disk-usage", "--count-links-once", "--long", "--jobs", jobs});
        ExpectSame(scan, find, jobs);
    }
    EXPECT_GT(find.bytes, find.allocated);  // the sparse file is larger than what it takes
}

TEST(DiskUsageTest, WithoutTheChoicesEveryNameCountsAndSizesRoundToClusters)
{
    TempTree tree;
    tree.DenseFile("a/f", 100);
    if (!tree.HardLink("a/f", "b/g")) GTEST_SKIP() << "this file system refuses hard links";
    tree.File("a/sparse", 1000000);
    const Count plain = CountWithScan(tree.Key(), {"--long", "--cluster-size", "4096"});
    EXPECT_EQ(plain.files, 3u);
    EXPECT_EQ(plain.bytes, 1000200u);
    // Each 100-byte name takes one 4096-byte cluster, and 1,000,000 bytes take 245 clusters,
    // 1,003,520 bytes. Without --disk-usage the holes in the sparse file do not matter.
    EXPECT_EQ(plain.allocated, 4096u + 4096u + 1003520u);
    const Count once = CountWithScan(tree.Key(), {"--long", "--cluster-size", "4096", "--count-links-once"});
    // The two names of a/f become one file, leaving 100 + 1,000,000 bytes.
    EXPECT_EQ(once.files, 2u);
    EXPECT_EQ(once.bytes, 1000100u);
}

}  // namespace
