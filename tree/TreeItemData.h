#pragma once
// The record behind each item of the folder tree. Its `path` is the item's key into the
// statistics table, the only link between a row and its statistics.
//
// Owned by its item (released with it); no other object keeps a pointer to it beyond the
// operation at hand. Threading: user-interface thread only; workers get copies of paths.

#include <cstdint>
#include <string>

#include "engine/FolderStats.h"
#include "platform/ui/TreeItemPayload.h"

inline constexpr uint32_t ITEM_ROOT = 1u << 0;
inline constexpr uint32_t ITEM_EXCLUDED = 1u << 1;
inline constexpr uint32_t SORT_ORDER_SHIFT = 2;
inline constexpr uint32_t SORT_ORDER_MASK = 7u << SORT_ORDER_SHIFT;

inline constexpr uint32_t SORT_NONE = 0;
inline constexpr uint32_t SORT_FILE_SIZE = 1;
inline constexpr uint32_t SORT_FILE_COUNT = 2;
inline constexpr uint32_t SORT_DAYS_OLD = 3;
inline constexpr uint32_t SORT_NAME = 4;
inline constexpr uint32_t SORT_TOTAL_SIZE = 5;

class TreeItemData : public TreeItemPayload {
public:
    TreeItemData(std::string itemName, std::string itemPath, uint32_t itemFlags)
        : name(std::move(itemName)), path(std::move(itemPath)), flags(itemFlags)
    {
    }

    uint32_t SortOrder() const { return (flags & SORT_ORDER_MASK) >> SORT_ORDER_SHIFT; }
    void SetSortOrder(uint32_t order)
    {
        flags = (flags & ~SORT_ORDER_MASK) | ((order << SORT_ORDER_SHIFT) & SORT_ORDER_MASK);
    }
    bool IsRoot() const { return flags & ITEM_ROOT; }
    bool IsExcluded() const { return flags & ITEM_EXCLUDED; }

    std::string name;  // what the tree shows: a top-level item's whole path, else the folder's name
    std::string path;  // the folder's full path, ending with "/"
    uint32_t flags;

    // The record the charts last found under `path` (possibly none) and the document's layout
    // generation they found it at. A record stands for the row until the table lets go of it
    // (it is then marked detached); "none" until the generation moves on, as it does with every
    // entry added. It spares the charts a table lookup per row on every rescale.
    // User-interface thread only.
    struct StatsMemo {
        FolderStatsRef stats;
        uint64_t generation = 0;
        bool valid = false;
    };
    mutable StatsMemo statsMemo;
};
