// SPDX-License-Identifier: GPL-3.0-or-later

// Sums past the largest number a total holds: every row that adds them up says "at least" with
// a "+" after the largest number instead of a wrapped one, and kestova-scan says so once.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/InProcessScan.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempTree.h"

namespace {

constexpr const char* kLargest = "9,223,372,036,854,775,807+";
constexpr const char* kRunSeparator = "\x1e";

// A sparse file of `size` bytes: only a tmpfs takes 2^63-1 of them.
bool Sparse(const std::string& path, off_t size)
{
    std::ofstream(path, std::ios::binary);
    return truncate(path.c_str(), size) == 0;
}

struct Case {
    const char* name;
    std::vector<std::string> args;  // "T" is the scanned folder, "J" the ncdu file, "D" the db
    std::string row;                // the start of a line of standard output, whole fields
};

std::vector<std::string> Resolved(std::vector<std::string> args, const TempTree& tree)
{
    for (std::string& a : args) {
        if (a == "T") a = tree / "t";
        if (a == "J") a = tree / "huge.json";
        if (a == "D") a = tree / "x.db";
    }
    return args;
}

// t/a holds three files of 2^63-1 bytes (a folder's own sum passes the largest size), t/b and
// t/c one of 2^62 each (each folder exact, their sum in t passes it when the folders roll up).
const std::vector<Case>& Cases()
{
    const std::string half = "4,611,686,018,427,387,904";
    static const std::vector<Case> cases = {
        {"root total",
         {"--cluster-size", "4096", "--files", "T"},
         "...t\t" + std::string(kLargest) + "\t5"},
        {"folder own sum and rounding",
         {"--cluster-size", "4096", "--long", "--depth", "1", "T"},
         "....a\t" + std::string(kLargest) + '\t' + kLargest + "\t3"},
        {"exact folder",
         {"--cluster-size", "4096", "--long", "--depth", "1", "T"},
         "....b\t" + half + '\t' + half + "\t1"},
        {"type totals",
         {"--cluster-size", "4096", "--types", "T"},
         "bin\t3\t" + std::string(kLargest) + '\t' + kLargest},
        {"type totals of two folders",
         {"--cluster-size", "4096", "--types", "T"},
         "dat\t2\t" + std::string(kLargest) + '\t' + kLargest},
        {"import", {"--import", "J", "--files"}, ".huge\t" + std::string(kLargest) + "\t3"},
        {"stored snapshot",
         {"--from-snapshot", "1", "--db", "D", "--long", "--depth", "1"},
         "....a\t" + std::string(kLargest) + '\t' + kLargest + "\t3"},
        {"stored snapshot's root",
         {"--from-snapshot", "1", "--db", "D"},
         "...t\t" + std::string(kLargest)},
    };
    return cases;
}

std::string ThreeHugeFilesJson()
{
    std::string json = R"([1,2,{"progname":"test","progver":"1"},[{"name":"/huge"})";
    for (const char* name : {"f1", "f2", "f3"})
        json += std::string(R"(,{"name":")") + name + R"(","asize":9223372036854775807})";
    return json + "]]";
}

TEST(SaturatedTotalsTest, SumsPastTheLargestSizeAreWrittenAsAtLeastIt)
{
    TempTree tree;
    tree.Folder("t");
    std::ofstream(tree / "huge.json") << ThreeHugeFilesJson();
    auto result = RunInChild([&]() -> std::string {
        const std::string t = tree / "t";
        if (!EnterPrivateMountNamespace()) return "skip";
        if (mount("tmpfs", t.c_str(), "tmpfs", 0, "size=1m") != 0) return "skip";
        for (const char* folder : {"/a", "/b", "/c"}) mkdir((t + folder).c_str(), 0755);
        bool made = true;
        for (const char* file : {"/a/f1.bin", "/a/f2.bin", "/a/f3.bin"})
            made = made && Sparse(t + file, INT64_MAX);
        made = made && Sparse(t + "/b/x.dat", off_t{1} << 62) &&
               Sparse(t + "/c/y.dat", off_t{1} << 62);
        if (!made) return "skip";
        const ScanRun save =
            Scan(Resolved({"--cluster-size", "4096", "--save", "--db", "D", "T"}, tree));
        std::string all = std::to_string(save.status) + kRunSeparator + save.err;
        for (const Case& c : Cases()) {
            const ScanRun run = Scan(Resolved(c.args, tree));
            all += kRunSeparator + std::to_string(run.status) + '\n' + run.out + kRunSeparator +
                   run.err;
        }
        return all;
    });
    ASSERT_TRUE(result);
    if (*result == "skip") GTEST_SKIP() << "needs a tmpfs in a mount namespace of its own";
    std::vector<std::string> parts;
    for (size_t at = 0, next; at != std::string::npos;
         at = next == std::string::npos ? next : next + 1) {
        next = result->find(kRunSeparator, at);
        parts.push_back(result->substr(at, next == std::string::npos ? next : next - at));
    }
    ASSERT_EQ(parts.size(), 2 + 2 * Cases().size()) << *result;
    EXPECT_EQ(parts[0], "0") << parts[1];
    for (size_t i = 0; i < Cases().size(); ++i) {
        const Case& c = Cases()[i];
        const std::string& out = parts[2 + 2 * i];
        const std::string& err = parts[3 + 2 * i];
        EXPECT_TRUE(out.starts_with("0\n")) << c.name << ": " << out << err;
        const size_t at = out.find('\n' + c.row);
        const char after = at == std::string::npos ? '\0' : out[at + 1 + c.row.size()];
        EXPECT_TRUE(after == '\t' || after == '\r') << c.name << ":\n" << out;
        EXPECT_NE(err.find("largest number that can be counted"), std::string::npos)
            << c.name << ": " << err;
    }
}

}  // namespace
