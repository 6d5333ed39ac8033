// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Cluster arithmetic and the cluster-size query.

#include <cstdint>
#include <string>

#include "engine/CInt64.h"

// Bytes per cluster of the volume that holds `root` (any path on it); 512 when the volume
// cannot say. May return 0 only if the file system reports 0.
uint32_t GetClusterSize(const std::string& root);

// `size` rounded up to whole clusters; a 0-byte file takes 0 bytes. A cluster size of 0 means
// no rounding (as clusters of 1 byte). A rounding that would pass kLargestSize (a sparse file
// of nearly 2^63 bytes) saturates there.
constexpr uint64_t RoundUpToClusters(uint64_t size, uint32_t clusterSize)
{
    if (size >= kLargestSize) return kLargestSize;
    if (clusterSize <= 1) return size;
    const uint64_t clusters = size / clusterSize + (size % clusterSize != 0);
    return clusters > kLargestSize / clusterSize ? kLargestSize : clusters * clusterSize;
}

// What `blocks` 512-byte blocks hold (st_blocks), saturated at kLargestSize.
constexpr uint64_t BlocksToBytes(uint64_t blocks)
{
    return blocks > kLargestSize / 512 ? kLargestSize : blocks * 512;
}

// What a file of `size` bytes and `blocks` 512-byte blocks counts as allocated: the blocks when
// the file system's own accounting is asked for, else its size rounded to clusters.
constexpr uint64_t CountedAllocation(uint64_t size, uint64_t blocks, bool actualAllocation,
                                     uint32_t clusterSize)
{
    return actualAllocation ? BlocksToBytes(blocks) : RoundUpToClusters(size, clusterSize);
}
