// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The folders of a statistics table below one folder, copied into a TreemapInput: what the
// pane's worker and kestova-scan lay a map out from. Each node's size is what its files take
// on the disk (SizeWithOverhead of its total: the size chart's accounting); siblings come in
// name order (ASCII letters folded, then bytes), which two scans of a folder share, so that
// the ordered layout is stable between them.
//
// Threading: the copy reads the table under its own locks and each record's atomics, so it may
// run on a worker while a scan adds to the table (it sees the figures of that moment). The
// copy itself is then owned by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/FolderStatsTable.h"
#include "treemap/TreemapInput.h"

struct TreemapFolders {
    std::string rootKey;
    TreemapInput input;
    // By node: its record, kept alive for its name, its totals (read again when asked, so a
    // tooltip says what the scan has found by then) and whether its scan is done.
    std::vector<FolderStatsRef> records;

    // The node's whole path, made from the root's key and its ancestors' names.
    std::string Path(uint32_t node) const;
    // The node of a table key at or below the root's, or TreemapInput::kNoParent.
    uint32_t NodeOfPath(const std::string& key) const;
};

// The copy of `rootKey` (a table key) and every folder below it with a record; empty when the
// root has no record.
TreemapFolders CopyTreemapFolders(const FolderStatsTable& table, const std::string& rootKey);
