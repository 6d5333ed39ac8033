// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The snapshot of a finished scan, made from the statistics table it filled.
//
// Threading: reads the table through its own locks, so it may run on any thread (the window
// makes snapshots on a worker); the scan of `folder` must have ended, or the totals are partial.

#include <string>

#include "engine/FileSummaryStore.h"
#include "engine/FolderStatsTable.h"
#include "history/SnapshotTree.h"

struct ScanSettings {
    bool diskUsage = false;    // allocation as the file system reports it
    uint32_t clusterSize = 0;  // the cluster size the scan rounded to (0: none)
    bool dotFolders = false;
    bool linksOnce = false;
};

// `folder` (a table key) and every folder below it that has a record, with the given settings,
// this machine's host name and the present time. An empty tree when `folder` has no record.
SnapshotTree SnapshotFromTable(const FolderStatsTable& table, const std::string& folder,
                               const ScanSettings& settings);

// Adds the owners' totals that `summaries` hold for the tree's folder (a finished scan's).
void AddScanOwners(SnapshotTree& tree, const FileSummaryStore& summaries);

// This machine's name, or "localhost" when it has none.
std::string HostName();
