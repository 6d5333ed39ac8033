#pragma once
// Cluster arithmetic and the cluster-size query.

#include <cstdint>
#include <string>

// Bytes per cluster of the volume that holds `root` (any path on it); 512 when the volume
// cannot say. May return 0 only if the file system reports 0.
uint32_t GetClusterSize(const std::string& root);

// `size` rounded up to whole clusters; a 0-byte file takes 0 bytes. A cluster size of 0 means
// no rounding (as clusters of 1 byte).
constexpr uint64_t RoundUpToClusters(uint64_t size, uint32_t clusterSize)
{
    if (clusterSize <= 1) return size;
    return (size + clusterSize - 1) / clusterSize * clusterSize;
}
