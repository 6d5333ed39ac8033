// SPDX-License-Identifier: GPL-3.0-or-later

// Real disk usage and hard links counted once, against an independent count by GNU find.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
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

TEST(DiskUsageTest, TheOldCountingCountsEveryNameAndRoundsToClusters)
{
    TempTree tree;
    tree.DenseFile("a/f", 100);
    if (!tree.HardLink("a/f", "b/g")) GTEST_SKIP() << "this file system refuses hard links";
    tree.File("a/sparse", 1000000);
    const Count plain =
        CountWithScan(tree.Key(), {"--long", "--cluster-size", "4096", "--count-links-each"});
    EXPECT_EQ(plain.files, 3u);
    EXPECT_EQ(plain.bytes, 1000200u);
    EXPECT_EQ(plain.allocated, 4096u + 4096u + 1003520u);
    const Count once = CountWithScan(tree.Key(), {"--long", "--cluster-size", "4096", "--count-links-once"});
    EXPECT_EQ(once.files, 2u);
    EXPECT_EQ(once.bytes, 1000100u);
}

// The Allocated column of each row of `kestova-scan OPTIONS KEY`, by the row's name field.
std::map<std::string, uint64_t> AllocatedByRow(const std::string& key,
                                               std::vector<std::string> options)
{
    options.push_back(key);
    std::ostringstream out, err;
    EXPECT_EQ(RunScanCommand(options, ScanStreams{out, err, false}), 0) << err.str();
    std::map<std::string, uint64_t> rows;
    std::istringstream lines(out.str());
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        if (i < 2) continue;  // the heading and its underline
        std::istringstream fields(line);
        std::string name, bytes, allocated;
        std::getline(fields, name, '\t');
        std::getline(fields, bytes, '\t');
        std::getline(fields, allocated, '\t');
        std::erase(allocated, ',');
        rows[name] = std::stoull(allocated);
    }
    return rows;
}

// du's figure (bytes) for each folder below `key`, by its path relative to `key` ("" for it).
std::map<std::string, uint64_t> DuFigures(const std::string& key, const char* options)
{
    FILE* pipe = popen(("du -x -B1 " + std::string(options) + " '" + key + "'").c_str(), "r");
    std::map<std::string, uint64_t> figures;
    char line[8192];
    while (pipe && fgets(line, sizeof line, pipe)) {
        std::string text(line);
        text.pop_back();
        const size_t tab = text.find('\t');
        std::string path = text.substr(tab + 1);
        while (path.ends_with('/')) path.pop_back();
        path += '/';
        if (path.starts_with(key))
            figures[path.substr(key.size())] = std::stoull(text.substr(0, tab));
    }
    if (pipe) pclose(pipe);
    return figures;
}

// The folder's own entry (st_blocks x 512), and with `subtree` those of every folder below it.
uint64_t FolderEntries(const std::string& path, bool subtree)
{
    struct stat st {};
    uint64_t bytes = lstat(path.c_str(), &st) == 0 ? st.st_blocks * 512ULL : 0;
    if (!subtree) return bytes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_directory() && !entry.is_symlink() && lstat(entry.path().c_str(), &st) == 0)
            bytes += st.st_blocks * 512ULL;
    return bytes;
}

// Sparse files, hard links across folders, dot folders and a folder of small files: the default
// rows are du -x's figures less the folders' own entries (Kestova counts files). A row above the
// depth shows its own files (du -S), a row at the depth its whole subtree. The hard links stay
// inside one row at every depth tried, so that which name counts cannot matter.
TEST(DiskUsageTest, TheDefaultRowsAreWhatDuCountsLessTheFoldersOwnEntries)
{
    TempTree tree;
    tree.DenseFile("top-file", 3000);
    tree.File("sparse/huge", 1ULL << 34);
    tree.DenseFile("sparse/dense", 70000);
    tree.File("sparse/inner/half", 1ULL << 30);
    tree.DenseFile(".cache/blob", 123456);
    tree.DenseFile(".cache/deep/.git/object", 9000);
    for (int i = 0; i < 300; ++i) tree.DenseFile("small/s" + std::to_string(i), 1 + i * 37);
    tree.DenseFile("links/x/p/shared", 200000);
    tree.DenseFile("links/x/.kept/own", 5000);
    if (!tree.HardLink("links/x/p/shared", "links/x/q/shared-again") ||
        !tree.HardLink("links/x/p/shared", "links/x/.kept/shared-third") ||
        !tree.HardLink("small/s1", "small/s1-again"))
        GTEST_SKIP() << "this file system refuses hard links";
    const auto total = DuFigures(tree.Key(), "");
    const auto own = DuFigures(tree.Key(), "-S");
    std::string key = tree.Key();
    key.pop_back();
    const std::string dots(std::count(key.begin(), key.end(), '/'), '.');
    const std::string rootName = key.substr(key.rfind('/') + 1);
    struct Row {
        const char* folder;  // relative, ending with "/"; "" for the root
        const char* name;
        unsigned level;
    };
    const Row rows[] = {{"", "", 0},
                        {".cache/", ".cache", 1},
                        {"links/", "links", 1},
                        {"small/", "small", 1},
                        {"sparse/", "sparse", 1},
                        {".cache/deep/", "deep", 2},
                        {"links/x/", "x", 2},
                        {"sparse/inner/", "inner", 2}};
    for (unsigned depth = 0; depth <= 2; ++depth) {
        const std::vector<std::string> options = {"--long", "--depth", std::to_string(depth)};
        const auto scanned = AllocatedByRow(tree.Key(), options);
        std::map<std::string, uint64_t> expected;
        for (const Row& row : rows) {
            if (row.level > depth) continue;
            const std::string path = tree.Path(row.folder);
            const bool ownFiles = row.level < depth;
            const uint64_t du = (ownFiles ? own : total).at(row.folder);
            const std::string field =
                row.level == 0 ? dots + rootName : dots + std::string(row.level, '.') + row.name;
            expected[field] = du - FolderEntries(path, !ownFiles);
        }
        EXPECT_EQ(scanned, expected) << "--depth " << depth;
        std::vector<std::string> named = options;
        named.insert(named.end(), {"--disk-usage", "--count-links-once", "--hidden"});
        EXPECT_EQ(AllocatedByRow(tree.Key(), named), scanned) << "--depth " << depth;
    }
}

}  // namespace
