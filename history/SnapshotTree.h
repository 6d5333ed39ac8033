// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One snapshot as plain values: a finished scan of one folder, the folder and every folder below
// it with the totals the statistics table held when the scan ended, and the scan's settings.
//
// Folders are kept as a parent index and an own name (bytes, exactly as the file system gave
// them), never as whole paths: memory grows with the names. folders[0] is the scanned folder,
// whose name is its whole path (a table key, ending with "/"); every other folder's parent index
// is smaller than its own index. A folder's own files are not stored: they are its total less
// its children's totals (OwnTotals), which is what a finished scan's table holds. Only the time
// of the newest own file is kept, because it cannot be worked out from the children.
//
// Anything that makes folders (a scan, an import) fills one of these and hands it to the store;
// the store hands the same back when it loads one. Plain values: no locking, copy or move freely.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/FolderTotals.h"

inline constexpr uint32_t kNoParent = 0xFFFFFFFF;

// How the allocated sizes were counted.
enum class Accounting : uint8_t {
    Clusters,   // each file's size rounded up to whole clusters of cluster_size bytes
    DiskUsage,  // what the file system reports (st_blocks x 512)
};

struct SnapshotInfo {
    int64_t id = 0;      // the store's id; 0 before it is saved
    std::string folder;  // the scanned folder, a table key ending with "/"
    int64_t timeMs = 0;  // when the scan ended, milliseconds since 1970-01-01 UTC
    std::string host;    // the machine's host name
    Accounting accounting = Accounting::Clusters;
    uint32_t clusterSize = 0;  // 0: sizes were not rounded
    bool dotFolders = false;   // folders whose names begin with "." were counted
    bool linksOnce = false;    // a file with several hard links counted once
    uint64_t folders = 0;      // number of folders, the scanned one included
    FolderTotals total;        // the scanned folder's totals
};

struct SnapshotFolder {
    uint32_t parent = kNoParent;
    std::string name;  // own name; the scanned folder's is its whole path
    FolderTotals total;
    FileTime ownNewest;  // newest time among the folder's own entries
};

// What the files of the scanned folder's tree held per owner (user and group numbers). The
// owners beyond the scan's bound are one entry with both numbers kOtherOwnerId.
inline constexpr uint32_t kOtherOwnerId = 0xFFFFFFFF;
struct SnapshotOwner {
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint64_t files = 0;
    uint64_t bytes = 0;
    uint64_t allocated = 0;
    bool operator==(const SnapshotOwner&) const = default;
};

struct SnapshotTree {
    SnapshotInfo info;
    std::vector<SnapshotFolder> folders;
    // None for a snapshot of an import, or one stored before owners were kept.
    std::vector<SnapshotOwner> owners = {};
};

// Each folder's own files: its total less the totals of its children (bytes, allocated and
// files; never below zero), with its own newest time. Indexed as tree.folders.
std::vector<FolderTotals> OwnTotals(const SnapshotTree& tree);

// The whole path of folder `index` (a table key ending with "/").
std::string FolderPath(const SnapshotTree& tree, uint32_t index);

// True when `tree` is whole: folders[0] is its folder (a key ending with "/") and has no
// parent, every other folder has a name without "/" and a parent before it.
bool ValidTree(const SnapshotTree& tree);
