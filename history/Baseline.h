// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A loaded snapshot made ready for lookups by path: what a comparison reads for each row.
//
// Immutable once made and shared as std::shared_ptr<const Baseline>: any number of threads may
// read one at once (the window loads it on a worker and reads it on the user-interface thread).

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "history/SnapshotIndex.h"
#include "history/SnapshotTree.h"

class Baseline {
public:
    explicit Baseline(SnapshotTree tree);
    Baseline(const Baseline&) = delete;
    Baseline& operator=(const Baseline&) = delete;

    const SnapshotInfo& Info() const { return m_tree.info; }
    const SnapshotTree& Tree() const { return m_tree; }
    const SnapshotIndex& Index() const { return m_index; }
    // True when `path` is the snapshot's folder or lies below it.
    bool Covers(std::string_view path) const { return m_index.Covers(path); }
    // The folder's totals in the snapshot, its own files only when `ownFiles`; null when the
    // snapshot does not have the folder.
    const FolderTotals* Find(std::string_view path, bool ownFiles) const;
    const FolderTotals& Own(uint32_t index) const { return m_own[index]; }
    // What the folder and everything below it took on the disk (SizeWithOverhead of its
    // total), or none when the snapshot does not have it.
    std::optional<uint64_t> TakenBy(std::string_view path) const
    {
        const FolderTotals* total = Find(path, false);
        if (!total) return std::nullopt;
        return SizeWithOverhead(*total).Bits();
    }

private:
    SnapshotTree m_tree;
    SnapshotIndex m_index;  // over m_tree, which therefore never moves
    std::vector<FolderTotals> m_own;
};

using BaselineRef = std::shared_ptr<const Baseline>;
