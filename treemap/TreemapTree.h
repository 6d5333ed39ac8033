// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The children of every node of a TreemapInput, found once (a compressed index: the children of
// node i are Children(i), in index order), so that a layout and every zoom after it visit each
// folder's children without searching. Built in O(n) with 8 bytes per node.
//
// Threading: immutable once built; any number of threads may lay out from one tree.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "treemap/TreemapInput.h"

class TreemapTree {
public:
    // Takes the input (moved: the window's copy lives here from then on). An input that breaks
    // its contract builds an empty tree and says why in Error().
    explicit TreemapTree(TreemapInput input);

    bool Empty() const { return m_input.parent.empty(); }
    const std::string& Error() const { return m_error; }
    uint32_t Count() const { return m_input.Count(); }
    uint32_t Parent(uint32_t node) const { return m_input.parent[node]; }
    uint64_t Size(uint32_t node) const { return m_input.size[node]; }
    std::span<const uint32_t> Children(uint32_t node) const
    {
        return {m_children.data() + m_first[node], m_children.data() + m_first[node + 1]};
    }
    // The node's depth below the root (0 for the root), by walking its parents.
    unsigned Depth(uint32_t node) const;
    // Bytes the tree holds (for the bench's figures).
    size_t MemoryBytes() const;

private:
    TreemapInput m_input;
    std::vector<uint32_t> m_first;     // Count() + 1 offsets into m_children
    std::vector<uint32_t> m_children;  // every node but the root, grouped by parent
    std::string m_error;
};
