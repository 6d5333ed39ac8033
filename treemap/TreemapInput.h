// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a treemap is laid out from: a compact copy of the folder rows' figures, two flat arrays
// indexed by node. The window copies them from the row source on the user-interface thread and
// hands the copy to a worker; kestova-scan fills them from its table. No names, no records: a
// layout never reaches back into the tree it was copied from.
//
// Contract (checked by TreemapTree): node 0 is the root, with parent kNoParent; every other
// node's parent is an earlier node (parent[i] < i). A node's children are mapped in the order
// of their indices (the tree's own order: the ordered layout keeps it). size[i] is the node's
// whole size, its own files and every folder below it; what exceeds the children's sum is the
// folder's own files.

#include <cstdint>
#include <vector>

struct TreemapInput {
    static constexpr uint32_t kNoParent = 0xFFFFFFFFu;

    std::vector<uint32_t> parent;
    std::vector<uint64_t> size;

    uint32_t Add(uint32_t parentNode, uint64_t bytes)
    {
        parent.push_back(parentNode);
        size.push_back(bytes);
        return static_cast<uint32_t>(parent.size() - 1);
    }
    uint32_t Count() const { return static_cast<uint32_t>(parent.size()); }
};
