#pragma once
// Map from a folder's full path (bytes, ending with "/", exact and case-sensitive) to its record.
//
// Threading: every operation may be called from any thread. The map is split into shards, each
// guarded by a std::shared_mutex: writers (the scanner, once per folder; the user-interface
// thread's refresh and delete) take one shard exclusively for one operation, readers take it
// shared for one lookup or visit. A lookup returns a reference that keeps the record alive, so
// a record replaced or removed while a reader draws from it is freed only when the reader lets
// go. Every record the table lets go of (replaced, removed, cleared) is marked detached, so a
// reader that keeps a record can tell whether it still stands for its key. Iteration order is
// not defined.

#include <array>
#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/FolderStats.h"

class FolderStatsTable {
public:
    FolderStatsTable();

    FolderStatsRef Find(std::string_view key) const;
    // A new entry, or the existing entry's record replaced (the old one is released).
    void Set(std::string key, FolderStatsRef record);
    // True if there was an entry.
    bool Remove(std::string_view key);
    // Visits every entry under its shard's shared lock; the visitor must not call back into
    // this table's writers.
    void Visit(const std::function<void(const std::string& key, const FolderStatsRef&)>& visit) const;
    void Clear();
    size_t Count() const;

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, FolderStatsRef, KeyHash, std::equal_to<>>;
    struct alignas(64) Shard {
        mutable std::shared_mutex lock;
        Map map;
    };
    static constexpr size_t kShards = 16;

    Shard& ShardFor(std::string_view key, size_t hash) const;

    mutable std::array<Shard, kShards> m_shards;
};
