// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One set of folder totals, as a plain value: what a reader gets from a record's snapshot, and
// the delta that corrects a folder's ancestors (where bytes and allocated may be negative and
// files a negative change in two's complement). Sums saturate (engine/CInt64.h): bytes and
// allocated at kLargestSize, files at kLargestFileCount (the upper half of the word is a
// negative change, or a total corrected below zero for a moment).

#include <cstdint>
#include <limits>

#include "engine/CInt64.h"
#include "engine/FileTime.h"

inline constexpr uint32_t kLargestFileCount = std::numeric_limits<int32_t>::max();
// A file not written for this many days counts as old (FolderTotals::oldBytes).
inline constexpr uint64_t kOldAfterDays = 365;
inline constexpr uint64_t kTicksPerDay = 86400ULL * 10000000ULL;

struct FolderTotals {
    CInt64 bytes;      // sum of the sizes of the files counted
    CInt64 allocated;  // the same sizes, each rounded up to whole clusters
    uint32_t files = 0;
    FileTime newest;  // newest write time seen; zero: none yet
    // The part of `bytes` in files not written for kOldAfterDays before the time of the scan
    // that counted them (each scan measures against its own start).
    CInt64 oldBytes = CInt64();

    bool operator==(const FolderTotals&) const = default;
    // True when a sum was held at its largest value: it counted more than it shows.
    bool IsSaturated() const
    {
        return bytes.IsSaturated() || allocated.IsSaturated() || files == kLargestFileCount;
    }
};

// The files' size as the charts count it: totals corrected below zero for a moment (a folder
// deleted while an ancestor's scan still adds to it) count as nothing.
inline CInt64 ChartedBytes(const FolderTotals& t)
{
    return t.bytes > CInt64() ? t.bytes : CInt64();
}

// What the files take on the disk, never below zero.
inline CInt64 ChartedAllocation(const FolderTotals& t)
{
    return t.allocated > CInt64() ? t.allocated : CInt64();
}

// The part of what the files take that lies within their bytes (the size chart's green): the
// bytes, or the allocation where sparse or compressed files take less than their size.
inline CInt64 BytesWithinAllocation(const FolderTotals& t)
{
    const CInt64 bytes = ChartedBytes(t);
    const CInt64 allocation = ChartedAllocation(t);
    return allocation > bytes ? bytes : allocation;
}

// What the allocation adds beyond the files' bytes (the size chart's yellow). An allocation
// below the size (sparse or compressed files) adds nothing, never a negative amount.
inline CInt64 ClusterOverhead(const FolderTotals& t)
{
    const CInt64 overhead = t.allocated - ChartedBytes(t);
    return overhead > CInt64() ? overhead : CInt64();
}

// What the files really take: BytesWithinAllocation plus ClusterOverhead, which is the
// allocation itself. The size chart's bar and label and the order by total size count this, so
// a sparse file counts what it takes, not its size.
inline CInt64 SizeWithOverhead(const FolderTotals& t)
{
    return BytesWithinAllocation(t) + ClusterOverhead(t);
}

// True when a file written at `written` counts among the old bytes of a scan at `now`.
inline bool IsOldAt(FileTime written, FileTime now)
{
    constexpr uint64_t age = kOldAfterDays * kTicksPerDay;
    return now.Ticks() > age && written.Ticks() < now.Ticks() - age;
}

// The delta that takes a folder's ancestors from `before` to `after` (its totals before and after
// a rescan): files as a change modulo 2^32, the time `after`'s.
inline FolderTotals ChangeBetween(const FolderTotals& before, const FolderTotals& after)
{
    FolderTotals delta;
    delta.bytes = after.bytes - before.bytes;
    delta.allocated = after.allocated - before.allocated;
    delta.files = after.files - before.files;  // a drop wraps and adds back
    delta.newest = after.newest;
    delta.oldBytes = after.oldBytes - before.oldBytes;
    return delta;
}

// Folding a time into `newest`: it becomes the time only when the time is newer.
inline void FoldNewest(FileTime& newest, FileTime t)
{
    if (t.Ticks() > newest.Ticks()) newest = t;
}

// Whole days from the newest file's write to `now` (file-time ticks): what the days-old chart
// and a treemap coloured by age show. 0 for no files, or a newest file in the future.
inline uint64_t WholeDaysOld(const FolderTotals& t, FileTime now)
{
    if (t.files == 0 || now.Ticks() < t.newest.Ticks()) return 0;
    constexpr uint64_t kTicksPerSecond = 10000000;
    constexpr uint64_t kSecondsPerDay = 86400;
    return (now.Ticks() - t.newest.Ticks()) / kTicksPerSecond / kSecondsPerDay;
}
