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
// A node names its parent, its children and the rows it is listed among by 32-bit store slots,
// not pointers, and finds its store through a one-byte number: a row costs a 56-byte node, 4
// bytes in its parent's list and 4 among the listed rows, plus its name.
//
// Ownership: the FolderTreeModel's store owns every node; a node lives until the model removes it
// (with its subtree). Pointers to a node stay valid while it lives; workers name nodes by id.
// Threading: user-interface thread only; the store's look-ups (nodes, names, parents) may run on
// helper threads while the user-interface thread waits and nothing changes.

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
class FolderNodeStore;

// The children of one node in display order (their store slots), and the bytes of their names.
struct FolderChildren {
    std::vector<uint32_t> nodes;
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
    FolderNode* Parent() const;
    size_t ChildCount() const;
    FolderNode* Child(size_t i) const;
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

    static constexpr uint32_t kNoSlot = 0xFFFFFFFF;  // the root's parent, and a freed node's
    static constexpr uint32_t kRootSlot = 0;         // a top-level node's parent

    const FolderNodeStore& Store() const;
    // The parent, the invisible root included (null for the root itself).
    FolderNode* Owner() const;
    const FolderChildren* Children() const;

    // The record the charts last found under the path (possibly none) and the low bits of the
    // document's layout generation they found it at.
    FolderStatsRef m_memoStats;
    uint32_t m_memoGeneration = 0;
    uint32_t m_parent = kNoSlot;
    uint32_t m_children = 0;    // the store's list of this node's children; 0: none
    uint32_t m_row = 0;         // index in the parent's children
    uint32_t m_listedRow = 0;   // index among the listed rows, while the model says it is current
    uint32_t m_slot = 0;        // place in the store
    uint32_t m_serial = 0;      // changes whenever the slot is reused: ids never repeat
    uint32_t m_nameOffset = 0;  // into the parent's FolderChildren::names
    uint16_t m_nameLength = 0;
    uint16_t m_depth = 0;
    uint8_t m_bits = 0;
    uint8_t m_store = 0;  // the store's number (FolderNodeStore::ByNumber)

public:
    // Last, beside the other small fields: a node takes 56 bytes, a million of them 56 MB.
    uint16_t flags = 0;  // ITEM_ROOT, ITEM_EXCLUDED, the sort order, ITEM_FILE; bits 6-15 stay 0
};

// Allocates nodes in chunks (no allocation per node), finds them by slot and by id, and keeps
// the nodes' lists of children. Slot 0 is the invisible root, made with the store and again by
// Reset; it is never freed, never found by id and not counted as live.
//
// Every store takes one of 256 numbers while it lives, so that a node finds its store (and
// through it its parent, children and name) from one byte. More stores at once end the program.
class FolderNodeStore {
public:
    FolderNodeStore();
    ~FolderNodeStore();
    FolderNodeStore(const FolderNodeStore&) = delete;
    FolderNodeStore& operator=(const FolderNodeStore&) = delete;

    FolderNode* Root() { return &At(FolderNode::kRootSlot); }
    FolderNode* Allocate();
    // Frees the node and its list of children (not the children).
    void Free(FolderNode* node);
    FolderNode* Find(uint64_t id) const;
    static uint64_t IdOf(const FolderNode* node);
    size_t LiveCount() const { return m_live; }
    // Lets go of every node and of the memory they took, and makes a new root; ids handed out
    // so far stay unused.
    void Reset();

    FolderNode& At(uint32_t slot) const { return m_chunks[slot / kChunkNodes][slot % kChunkNodes]; }
    FolderChildren& List(uint32_t list) const { return *m_lists[list]; }
    // The node's list of children, made empty when it has none.
    FolderChildren& ListOf(FolderNode* node);
    void FreeList(FolderNode* node);

    static const FolderNodeStore& ByNumber(uint8_t number) { return *s_stores[number]; }

private:
    static constexpr uint32_t kChunkNodes = 4096;
    static constexpr size_t kMaxStores = 256;
    inline static FolderNodeStore* s_stores[kMaxStores] = {};

    void MakeRoot();

    std::vector<std::unique_ptr<FolderNode[]>> m_chunks;
    std::vector<uint32_t> m_free;
    std::vector<std::unique_ptr<FolderChildren>> m_lists;  // [0] stays empty: "no list"
    std::vector<uint32_t> m_freeLists;
    uint32_t m_used = 0;
    size_t m_live = 0;
    uint32_t m_lastSerial = 0;  // every allocation takes the next: an id is never handed out twice
    uint8_t m_number = 0;
};

inline const FolderNodeStore& FolderNode::Store() const
{
    return FolderNodeStore::ByNumber(m_store);
}

inline FolderNode* FolderNode::Owner() const
{
    return m_parent == kNoSlot ? nullptr : &Store().At(m_parent);
}

inline const FolderChildren* FolderNode::Children() const
{
    return m_children ? &Store().List(m_children) : nullptr;
}

inline FolderNode* FolderNode::Parent() const
{
    return m_parent == kNoSlot || m_parent == kRootSlot ? nullptr : &Store().At(m_parent);
}

inline size_t FolderNode::ChildCount() const
{
    const FolderChildren* children = Children();
    return children ? children->nodes.size() : 0;
}

inline FolderNode* FolderNode::Child(size_t i) const
{
    const FolderChildren* children = Children();
    return children && i < children->nodes.size() ? &Store().At(children->nodes[i]) : nullptr;
}
