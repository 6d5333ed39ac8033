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

// What the files take beyond their size. An allocation the file system reports below the size
// (sparse or compressed files) is no overhead at all, never a negative one: the size chart, its
// scale and labels, and the order by total size all count bytes plus this.
inline CInt64 ClusterOverhead(const FolderTotals& t)
{
    const CInt64 overhead = t.allocated - t.bytes;
    return overhead > CInt64() ? overhead : CInt64();
}

// Folding a time into `newest`: it becomes the time only when the time is newer.
inline void FoldNewest(FileTime& newest, FileTime t)
{
    if (t.Ticks() > newest.Ticks()) newest = t;
}
