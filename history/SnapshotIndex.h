// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Lookups in one snapshot: a folder by its path, and each folder's children.
//
// Built once over a SnapshotTree, which must outlive it and stay unchanged. Read-only after
// construction, so any number of threads may use one at once.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/SnapshotTree.h"

class SnapshotIndex {
public:
    explicit SnapshotIndex(const SnapshotTree& tree);

    // The index of the folder whose path (a table key ending with "/") is `path`, or kNoParent
    // when the snapshot does not hold it.
    uint32_t Find(std::string_view path) const;
    // The child of folder `parent` named `name`, or kNoParent.
    uint32_t FindChild(uint32_t parent, std::string_view name) const;
    // True when `path` is the snapshot's folder or lies below it (whether it was there or not).
    bool Covers(std::string_view path) const;
    // The children of folder `index`, in stored order.
    std::vector<uint32_t> Children(uint32_t index) const;
    const SnapshotTree& Tree() const { return m_tree; }

private:
    struct Key {
        uint32_t parent;
        std::string_view name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };

    const SnapshotTree& m_tree;
    std::unordered_map<Key, uint32_t, KeyHash> m_byName;
    std::vector<uint32_t> m_childStart;  // children of i: m_childList[m_childStart[i] ..
    std::vector<uint32_t> m_childList;   //   m_childStart[i + 1])
};
