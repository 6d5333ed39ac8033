#pragma once
// One set of folder totals, as a plain value: what a reader gets from a record's snapshot, and
// the delta that corrects a folder's ancestors (where bytes and allocated may be negative and
// files a negative change in two's complement, added modulo 2^32).

#include <cstdint>

#include "engine/CInt64.h"
#include "engine/FileTime.h"

struct FolderTotals {
    CInt64 bytes;      // sum of the sizes of the files counted
    CInt64 allocated;  // the same sizes, each rounded up to whole clusters
    uint32_t files = 0;
    FileTime newest;  // newest write time seen; zero: none yet

    bool operator==(const FolderTotals&) const = default;
};

// The files' size as the charts count it: totals corrected below zero for a moment (a folder
// deleted while an ancestor's scan still adds to it) count as nothing.
inline CInt64 ChartedBytes(const FolderTotals& t)
{
    return t.bytes > CInt64() ? t.bytes : CInt64();
}

// What the files take beyond their size. An allocation the file system reports below the size
// (sparse or compressed files) is no overhead at all, never a negative one: the size chart, its
// scale and labels, and the order by total size all count ChartedBytes plus this.
inline CInt64 ClusterOverhead(const FolderTotals& t)
{
    const CInt64 overhead = t.allocated - ChartedBytes(t);
    return overhead > CInt64() ? overhead : CInt64();
}

// File size plus overhead: the allocation, or the size where sparse files make that larger.
inline CInt64 SizeWithOverhead(const FolderTotals& t)
{
    return ChartedBytes(t) + ClusterOverhead(t);
}

// Folding a time into `newest`: it becomes the time only when the time is newer.
inline void FoldNewest(FileTime& newest, FileTime t)
{
    if (t.Ticks() > newest.Ticks()) newest = t;
}
