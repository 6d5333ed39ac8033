// SPDX-License-Identifier: GPL-3.0-or-later

// Sums that pass the largest value they hold saturate there and stay there: the helper itself,
// cluster rounding, folder records added to from many threads, the ancestors' corrections, the
// type totals, and the tooltip that says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "engine/CInt64.h"
#include "engine/ClusterSize.h"
#include "engine/FileSummary.h"
#include "engine/FolderNotes.h"
#include "engine/StatisticsDocument.h"
#include "tests/support/ScanFixtures.h"

namespace {

// Drives sums past their largest value and checks that they stop there, and that later
// subtractions do not bring them back to a number that looks exact. The cases climb from the plain
// helpers through a record shared by threads and a document's chain of ancestors to merged type
// totals. Sizes hold at 2^63-1 even where the type is unsigned, while a plain unsigned count holds
// at its type's own maximum.
constexpr int64_t kMax = INT64_MAX;
constexpr uint64_t kHuge = kLargestSize;  // a sparse file of 2^63-1 bytes

TEST(SaturatedSumsTest, SumsHoldAtTheLargestValueAndStayThere)
{
    // Two rows need a closer look. Rounding 2^63-4097 up to 4096 gives 2^63-4096, which still fits
    // and so must come out exact, written as (kHuge + 1) - 4096. The sum below the smallest signed
    // value holds at INT64_MIN, whose bits read as unsigned are 1 << 63.
    struct Row {
        const char* name;
        uint64_t got;
        uint64_t expected;
    } rows[] = {
        {"sizes below the limit add up", AddSizes(kHuge - 10, 10), kHuge},
        {"two huge sizes", AddSizes(kHuge, kHuge), kHuge},
        {"a size past the limit", AddSizes(kHuge - 1, 2), kHuge},
        {"unsigned sum past 2^64", AddSizes(UINT64_MAX, 1), kHuge},
        {"a value past the limit plus nothing", AddSizes(UINT64_MAX, 0), kHuge},
        {"a count at its largest", SaturatingAdd<uint64_t>(UINT64_MAX, 1), UINT64_MAX},
        {"saturated less a part stays saturated", TakeSize(kHuge, 5), kHuge},
        {"less never goes below zero", TakeSize(5, 7), 0},
        {"rounding the largest file up", RoundUpToClusters(kHuge, 4096), kHuge},
        {"rounding just below", RoundUpToClusters(kHuge - 4096, 4096), (kHuge + 1) - 4096},
        {"rounding past 2^64", RoundUpToClusters(UINT64_MAX - 1, 4096), kHuge},
        {"blocks past the limit", BlocksToBytes(UINT64_MAX / 256), kHuge},
        {"signed: saturated plus a negative change",
         static_cast<uint64_t>(SaturatingAdd(kMax, int64_t{-5})), kHuge},
        {"signed: a negative change below the smallest",
         static_cast<uint64_t>(SaturatingAdd(INT64_MIN + 1, int64_t{-5})), 1ull << 63},
        {"CInt64 sum of three huge sizes",
         SaturatingAdd(SaturatingAdd(CInt64::FromBits(kHuge), CInt64::FromBits(kHuge)),
                       CInt64::FromBits(kHuge))
             .Bits(),
         kHuge},
    };
    for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.name;
}

TEST(SaturatedSumsTest, FolderRecordsSaturateUnderManyThreads)
{
    // Each thread's adds stay below the limit; together they pass 2^64 several times.
    AtomicTotals totals;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // One thread adds 1000 * 2^53 bytes, just under 2^63. All eight also add 8000 * 2^20 =
            // 8388608000 files, more than 32 bits hold, so the file count has to stop at its own
            // limit.
            for (int i = 0; i < 1000; ++i)
                totals.Add(Totals(int64_t{1} << 53, int64_t{1} << 53, 1u << 20));
        });
    // All threads must have ended before the snapshot, or adds could be missing from it.
    for (std::thread& t : threads) t.join();
    const FolderTotals sum = totals.Snapshot();
    EXPECT_TRUE(sum.bytes.IsSaturated()) << sum.bytes.Signed();
    EXPECT_TRUE(sum.allocated.IsSaturated()) << sum.allocated.Signed();
    EXPECT_EQ(sum.files, kLargestFileCount);
}

TEST(SaturatedSumsTest, AncestorsOfASaturatedFolderStaySaturatedAfterCorrections)
{
    StatisticsDocument doc;
    for (const char* key : {"/", "/a/", "/a/b/"}) {
        auto record = std::make_shared<FolderStats>();
        // The first add brings the record to the limit and the other two push beyond it, so each
        // of the three folders starts out saturated.
        for (int i = 0; i < 3; ++i) record->total.Add(Totals(kMax, kMax));
        doc.SetFolderStats(key, record);
    }
    // A Refresh of /a/b/ that found one huge file fewer, and a file moved to the trash.
    EXPECT_TRUE(doc.PropagateToAncestors("/a/b/", Totals(-kMax, -kMax, 0u - 1u)));
    // The change before this one took kMax bytes and, as the wrapped 0u - 1u, one file. The true
    // sum behind a saturated record is unknown, so taking a huge size from it must not leave 0.
    EXPECT_TRUE(doc.RemoveFileFromTotals("/a/b/x", kHuge, kHuge));
    for (const char* key : {"/", "/a/", "/a/b/"}) {
        const FolderTotals t = doc.FindFolderStats(key)->total.Snapshot();
        EXPECT_TRUE(t.bytes.IsSaturated()) << key << ' ' << t.bytes.Signed();
        EXPECT_TRUE(t.allocated.IsSaturated()) << key << ' ' << t.allocated.Signed();
    }
    // The tree's and the chart's tooltip say why the number ends with "+".
    EXPECT_NE(DescribeFolderMarks(*doc.FindFolderStats("/a/"), nullptr).find("at least"),
              std::string::npos);
    // The opposite case: a record with ordinary sums gets no remark at all.
    EXPECT_EQ(DescribeFolderMarks(*MakeRecord(Totals(10, 10)), nullptr), "");
}

TEST(SaturatedSumsTest, TypeTotalsSaturateWhenMergedBoundedAndTakenFrom)
{
    // Each part's "bin" is one below the limit and passes it only when two are merged; the other
    // entry is at the limit already, with nothing allocated, so its bytes alone must make it count
    // as saturated.
    auto part = [] {
        FileSummary s;
        s.types = {{"bin", 2, kHuge - 1, kHuge - 1}, {std::string(kOtherTypes), 1, kHuge, 0}};
        return s;
    };
    std::vector<FileSummary> parts;
    parts.push_back(part());
    parts.push_back(part());
    FileSummary merged = MergeSummaries(std::move(parts), 10);
    ASSERT_EQ(merged.types.size(), 2u);
    for (const TypeTotals& t : merged.types) {
        EXPECT_EQ(t.bytes, kHuge) << t.type;
        EXPECT_TRUE(t.IsSaturated()) << t.type;
    }
    // The file count is not saturated and stays exact: 2 + 2 - 1 = 3, while the bytes do not move.
    SubtractTypes(merged.types, {{"bin", 1, 100, 100}});
    // Looked up by name, so that the check does not depend on the order of the list.
    const auto bin = std::find_if(merged.types.begin(), merged.types.end(),
                                  [](const TypeTotals& t) { return t.type == "bin"; });
    ASSERT_NE(bin, merged.types.end());
    EXPECT_EQ(bin->bytes, kHuge);
    EXPECT_EQ(bin->files, 3u);
}

}  // namespace
