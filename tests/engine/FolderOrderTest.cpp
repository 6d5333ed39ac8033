// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FolderOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <vector>

#include "tests/support/ScanFixtures.h"

namespace {

// Checks the orders in which folders can be sorted, using totals built by hand rather than a scan.
// Small sets of named totals are sorted with one comparator at a time and the names joined, so
// that an expected order reads as a short string. Later tests compare every pair of a set of edge
// values to show that the sort keys and the comparators agree, and check the order of names.
struct Named {
    const char* name;
    FolderTotals totals;
};

std::string Order(std::vector<Named> folders, int (*compare)(const FolderTotals*, const FolderTotals*))
{
    // A stable sort keeps folders that compare equal in the order given, so the joined string has
    // one possible value.
    std::stable_sort(folders.begin(), folders.end(), [&](const Named& a, const Named& b) {
        return compare(&a.totals, &b.totals) < 0;
    });
    std::string order;
    for (const Named& f : folders) order += f.name;
    return order;
}

TEST(FolderOrderTest, SizeOrdersPutTheLargestFirst)
{
    EXPECT_EQ(Order({{"A", Totals(100, 0, 1)}, {"B", Totals(300, 0, 1)}, {"C", Totals(200, 0, 1)}},
                    CompareFileSize),
              "BCA");
    // Ten 1-byte files in 4,096-byte clusters against one 1,000-byte file.
    const std::vector<Named> clusters = {{"T", Totals(10, 40960, 10)}, {"O", Totals(1000, 4096, 1)}};
    // By size 1,000 bytes beat 10, so O leads; by allocation 40,960 beat 4,096, so T does.
    EXPECT_EQ(Order(clusters, CompareFileSize), "OT");
    EXPECT_EQ(Order(clusters, CompareTotalSize), "TO");
    // Allocation as the file system reports it: sparse files take less than their size and
    // count what they take, as their bars do, not their size.
    const std::vector<Named> sparse = {{"N", Totals(50000, 60000, 1)}, {"S", Totals(90000, 4096, 1)},
                                       {"E", Totals(70000, 70000, 1)}};
    // Allocations of 70,000, 60,000 and 4,096 give E, N, S. By size S would lead with 90,000.
    EXPECT_EQ(Order(sparse, CompareTotalSize), "ENS");
}

TEST(FolderOrderTest, FileCountPutsTheMostFirst)
{
    EXPECT_EQ(Order({{"a", Totals(0, 0, 2)}, {"b", Totals(0, 0, 10)}, {"c", Totals(0, 0, 1)}},
                    CompareFileCount),
              "bac");
    // Read as a signed 32-bit number, 0xFFFFFFFF would be -1 and b would come last.
    EXPECT_EQ(Order({{"a", Totals(0, 0, 5)}, {"b", Totals(0, 0, 0xFFFFFFFFu)}}, CompareFileCount),
              "ba");  // counts compare unsigned
}

TEST(FolderOrderTest, DaysOldPutsTheOldestFirstAndFoldersWithoutFilesLast)
{
    const uint64_t y1995 = 125000000000000000ULL, y1998 = 126000000000000000ULL;
    // A smaller time is older, so X comes before Y. Z has a time but no files, and goes last.
    EXPECT_EQ(Order({{"Z", Totals(0, 0, 0, y1998 * 2)}, {"Y", Totals(1, 1, 1, y1998)},
                     {"X", Totals(1, 1, 1, y1995)}},
                    CompareDaysOld),
              "XYZ");
}

TEST(FolderOrderTest, FoldersWithoutStatisticsEqualEveryOther)
{
    const FolderTotals t = Totals(5, 5, 5, 5);
    for (auto compare : {CompareFileSize, CompareTotalSize, CompareFileCount, CompareDaysOld}) {
        EXPECT_EQ(compare(nullptr, &t), 0);
        EXPECT_EQ(compare(&t, nullptr), 0);
    }
}

TEST(FolderOrderTest, KeysOrderAsTheirComparatorsDo)
{
    // Every pair of a set with the edges of each field: corrections below zero, the largest and
    // smallest 64-bit sizes, counts beyond 2^31, no files, equal values and the latest time.
    const FolderTotals set[] = {
        Totals(0, 0, 0),
        Totals(0, 0, 0, 5),
        Totals(1, 4096, 1, 7),
        Totals(1, 4096, 1, 7),
        Totals(4096, 1, 2, 6),
        Totals(-5, 10, 1, 8),
        Totals(10, -5, 3, 8),
        Totals(INT64_MAX, INT64_MAX, 0x7FFFFFFFu, 1),
        Totals(INT64_MIN, 0, 0x80000000u, 2),
        Totals(0, INT64_MIN, 0xFFFFFFFFu, UINT64_MAX),
        Totals(-1, -1, 1, 0),
    };
    // Pairs each comparator with the key maker that has to give the same order.
    const struct {
        const char* name;
        int (*compare)(const FolderTotals*, const FolderTotals*);
        TotalsKeyMaker key;
    } orders[] = {{"file size", CompareFileSize, FileSizeKey},
                  {"total size", CompareTotalSize, TotalSizeKey},
                  {"file count", CompareFileCount, FileCountKey},
                  {"days old", CompareDaysOld, DaysOldKey}};
    // Comparators are held to the sign of their result, not its size, so both sides are reduced to
    // -1, 0 or 1 before they are compared.
    const auto sign = [](auto v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const auto& order : orders)
        for (size_t i = 0; i < std::size(set); ++i)
            for (size_t j = 0; j < std::size(set); ++j) {
                // The loops take all 121 ordered pairs of the 11 totals, so both directions of a
                // pair and each element against itself are covered. A key built by plain
                // subtraction or a signed cast would fail at the extremes.
                const auto keys = order.key(set[i]) <=> order.key(set[j]);
                const int byKey = keys < 0 ? -1 : (keys > 0 ? 1 : 0);
                EXPECT_EQ(byKey, sign(order.compare(&set[i], &set[j])))
                    << order.name << ": " << i << " against " << j;
            }
}

TEST(FolderOrderTest, NamesCompareIgnoringAsciiCase)
{
    // As plain bytes B (66) comes before a (97), which would put Banana first.
    EXPECT_LT(CompareNamesNoCase("apple", "Banana"), 0);
    EXPECT_GT(CompareNamesNoCase("Cherry", "banana"), 0);
    EXPECT_EQ(CompareNamesNoCase("README", "readme"), 0);
    EXPECT_LT(CompareNamesNoCase("a", "ab"), 0);
    // 0xC3 is 195 as an unsigned byte, above z at 122. Compared as signed char it would be
    // negative and come first.
    EXPECT_LT(CompareNamesNoCase("z", "\xc3\xa9"), 0);  // bytes beyond ASCII after the letters
}

}  // namespace
