// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One node of the folder tree's store: the item's record (name, flags with the exclusion and the
// sort order), its place in the tree (parent, children in display order, row among its
// siblings), the states the tree shows (expanded, expanded once, has-children indicator) and the
// charts' memo of the folder's statistics.
//
// A node holds no path: the path is made on demand from the parent chain (a top-level node's name
// is its whole path). Names live in one buffer per sibling list, so a folder of a million
// subfolders costs one allocation for their names instead of one per name.
//
// Ownership: the FolderTreeModel's store owns every node; a node lives until the model removes it
// (with its subtree). Pointers to a node stay valid while it lives; workers name nodes by id.
// Threading: user-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FolderStats.h"

inline constexpr uint32_t ITEM_ROOT = 1u << 0;
inline constexpr uint32_t ITEM_EXCLUDED = 1u << 1;
// A file's row (View > Show Files): no children, its statistics its own.
inline constexpr uint32_t ITEM_FILE = 1u << 5;
inline constexpr uint32_t SORT_ORDER_SHIFT = 2;
inline constexpr uint32_t SORT_ORDER_MASK = 7u << SORT_ORDER_SHIFT;

inline constexpr uint32_t SORT_NONE = 0;
inline constexpr uint32_t SORT_FILE_SIZE = 1;
inline constexpr uint32_t SORT_FILE_COUNT = 2;
inline constexpr uint32_t SORT_DAYS_OLD = 3;
inline constexpr uint32_t SORT_NAME = 4;
inline constexpr uint32_t SORT_TOTAL_SIZE = 5;

class FolderNode;

// The children of one node in display order, and the bytes of their names.
struct FolderChildren {
    std::vector<FolderNode*> nodes;
    std::string names;
};

class FolderNode {
public:
    // What the tree shows: a top-level item's whole path, else the folder's name as listed.
    std::string_view Name() const;
    // The buffer holding the names of this node and its siblings, and where this node's name
    // starts in it (a worker may be handed a copy instead of a string per name).
    std::string_view SiblingNames() const;
    uint32_t NameOffset() const { return m_nameOffset; }
    // The folder's full path, ending with "/": the key of its statistics; a file's without "/".
    std::string Path() const;
    // The same into `path`, replacing what it held (no allocation once it is large enough).
    void MakePath(std::string& path) const;

    uint32_t SortOrder() const { return (flags & SORT_ORDER_MASK) >> SORT_ORDER_SHIFT; }
    void SetSortOrder(uint32_t order)
    {
        flags = static_cast<uint16_t>((flags & ~SORT_ORDER_MASK) |
                                      ((order << SORT_ORDER_SHIFT) & SORT_ORDER_MASK));
    }
    bool IsRoot() const { return flags & ITEM_ROOT; }
    bool IsExcluded() const { return flags & ITEM_EXCLUDED; }

    // Null for a top-level node.
    FolderNode* Parent() const { return m_parent && m_parent->m_parent ? m_parent : nullptr; }
    size_t ChildCount() const { return m_children ? m_children->nodes.size() : 0; }
    FolderNode* Child(size_t i) const { return i < ChildCount() ? m_children->nodes[i] : nullptr; }
    uint32_t Row() const { return m_row; }
    // 0 for a top-level node.
    int Level() const { return m_depth; }
    bool IsExpanded() const { return m_bits & kExpanded; }
    bool IsExpandedOnce() const { return m_bits & kExpandedOnce; }
    bool HasChildrenIndicator() const { return m_bits & kHasChildren; }

    bool IsFile() const { return flags & ITEM_FILE; }

private:
    friend class FolderTreeModel;
    friend class FolderNodeStore;

    static constexpr uint8_t kExpanded = 1;
    static constexpr uint8_t kExpandedOnce = 2;
    static constexpr uint8_t kHasChildren = 4;
    static constexpr uint8_t kMemoValid = 8;
    static constexpr uint8_t kAlive = 16;

    FolderNode* m_parent = nullptr;  // the model's invisible root for a top-level node
    std::unique_ptr<FolderChildren> m_children;
    // The record the charts last found under the path (possibly none) and the low bits of the
    // document's layout generation they found it at.
    FolderStatsRef m_memoStats;
    uint32_t m_memoGeneration = 0;
    uint32_t m_row = 0;         // index in the parent's children
    uint32_t m_listedRow = 0;   // index among the listed rows, while the model says it is current
    uint32_t m_slot = 0;        // place in the store
    uint32_t m_serial = 0;      // changes whenever the slot is reused: ids never repeat
    uint32_t m_nameOffset = 0;  // into the parent's FolderChildren::names
    uint16_t m_nameLength = 0;
    uint16_t m_depth = 0;
    uint8_t m_bits = 0;

public:
    // Last, beside the other small fields: a node takes 64 bytes, a million of them 64 MB.
    uint16_t flags = 0;  // ITEM_ROOT, ITEM_EXCLUDED, the sort order, ITEM_FILE; bits 6-15 stay 0
};
