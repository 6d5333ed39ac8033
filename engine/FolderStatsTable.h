// SPDX-License-Identifier: GPL-3.0-or-later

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
//
// Keys are not stored: a record is placed once, either under a whole path (Set) or as a named
// child of another record (SetChild), and the table finds it by a hash of its path that a child
// continues from its parent's (so storing a child costs its name, not its path). A lookup by
// path costs the path's length. A record is placed once in its life: storing it again is
// allowed only under the same path.
//
// Filling a table without a scan (a stored snapshot, an imported file): Set the top folder's
// record under its whole path, then SetChild every folder below it, each after its parent.
// VisitRecords then gives every record with its Parent() and Name(), which is all a reader
// needs to rebuild the tree (see cli/TreeRows.h).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/FolderStats.h"

class FolderStatsTable {
public:
    FolderStatsTable();

    FolderStatsRef Find(std::string_view key) const;
    // The same as Find(parent.Path() + name + "/"), without making the path: the hash goes on
    // from the parent's, and a record placed under `parent` is recognised by its parent and
    // name. `parent` must be a record the table placed (one it returned).
    FolderStatsRef FindChild(const FolderStats& parent, std::string_view name) const;
    // FindChild for `count` names at once: out[i] for nameOf(i), which may be called from any
    // of the threads (it must only read). Each shard's look-ups run under one hold of its lock,
    // the shards shared among up to `threads` threads (this one among them), so a listing of a
    // million children neither takes a lock per child nor has the threads contend for one.
    using NameAt = std::function<std::string_view(size_t)>;
    void FindChildren(const FolderStats& parent, size_t count, const NameAt& nameOf,
                      std::vector<FolderStatsRef>& out, unsigned threads = 1) const;
    // A new entry under the whole path `key`, or the existing entry's record replaced (the old
    // one is released). A record not placed yet is placed there, without a parent. A null
    // record removes the entry.
    void Set(std::string key, FolderStatsRef record);
    // The same under the key parent->Path() + name + "/" (`name` without "/"): `record` is
    // placed as `parent`'s child. The parent need not stand in the table.
    void SetChild(const FolderStatsRef& parent, std::string_view name, FolderStatsRef record);
    // The same when the caller knows the child's path hash already: `childHash` must be
    // HashChildPath(hash of parent's path, name) (the path is then hashed once).
    void SetChild(const FolderStatsRef& parent, std::string_view name, FolderStatsRef record,
                  uint64_t childHash);
    // A hint that a record of this path hash is about to be stored or looked up: the memory it
    // will touch is fetched into the cache meanwhile. Takes no lock and changes nothing.
    void Prefetch(uint64_t pathHash) const;
    // True if there was an entry.
    bool Remove(std::string_view key);
    // Visits every entry under its shard's shared lock; the visitor must not call back into
    // this table's writers. Visit makes each entry's key (a path per entry); VisitRecords does
    // not (the records' Parent() and Name() say where they stand).
    void Visit(const std::function<void(const std::string& key, const FolderStatsRef&)>& visit) const;
    void VisitRecords(const std::function<void(const FolderStatsRef&)>& visit) const;
    // The same for one part of the table: VisitPart(i) for every i below PartCount() visits
    // every entry once, and different parts may be visited on different threads at once.
    static constexpr size_t PartCount() { return kShards; }
    void VisitPart(size_t part, const std::function<void(const FolderStatsRef&)>& visit) const;
    void Clear();
    size_t Count() const;

    // The hash of a path, and of a child's path continued from its parent's path hash. Stable
    // only within one run of the program.
    static uint64_t HashPath(std::string_view path);
    static uint64_t HashChildPath(uint64_t parentHash, std::string_view name);

private:
    // Where one shard's slots lie, for Prefetch: written under the shard's lock, read without
    // it (slots that moved since cost only a wasted fetch: a prefetch never faults). Apart
    // from the shards, all of them on a few lines that stay in the cache.
    struct SlotsHint {
        std::atomic<const char*> base{nullptr};
        std::atomic<size_t> mask{0};
    };
    // One shard's records: open addressing with linear probing, each record's mixed path hash
    // beside it, so that a look-up mostly reads one line (a node-based set reads a bucket, the
    // node before and the node). No tombstones: erasing moves the rest of the run back.
    // `same(const FolderStats&)` tells the record sought among those of an equal hash.
    class RecordSlots {
    public:
        template <class Same>
        const FolderStatsRef* Find(size_t hash, const Same& same) const
        {
            const size_t i = IndexOf(hash, same);
            return i == kNone ? nullptr : &m_slots[i].record;
        }
        // Stores `record` under `hash`, or in place of the record `same` tells (returned).
        template <class Same>
        FolderStatsRef Put(size_t hash, FolderStatsRef record, const Same& same)
        {
            if ((m_count + 1) * 4 > m_slots.size() * 3) Grow();
            for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
                Slot& slot = m_slots[i];
                if (!slot.record) {
                    slot = {hash, std::move(record)};
                    ++m_count;
                    return nullptr;
                }
                if (slot.hash == hash && same(*slot.record)) {
                    std::swap(slot.record, record);
                    return record;
                }
            }
        }
        // Takes out the record `same` tells (null when there is none).
        template <class Same>
        FolderStatsRef Take(size_t hash, const Same& same)
        {
            size_t hole = IndexOf(hash, same);
            if (hole == kNone) return nullptr;
            FolderStatsRef taken = std::move(m_slots[hole].record);
            --m_count;
            for (size_t j = (hole + 1) & Mask(); m_slots[j].record; j = (j + 1) & Mask()) {
                const size_t home = m_slots[j].hash & Mask();
                // A record whose home lies cyclically in (hole, j] stays where it is.
                if (((j - home) & Mask()) < ((j - hole) & Mask())) continue;
                m_slots[hole] = std::move(m_slots[j]);
                hole = j;
            }
            m_slots[hole] = Slot();
            return taken;
        }
        template <class Visit>
        void ForEach(const Visit& visit) const
        {
            for (const Slot& slot : m_slots)
                if (slot.record) visit(slot.record);
        }
        size_t Count() const { return m_count; }
        void Swap(RecordSlots& other)
        {
            m_slots.swap(other.m_slots);
            std::swap(m_count, other.m_count);
            NoteSlots();
            other.NoteSlots();
        }
        // Where the slots are is noted in `hint` from now on (see SlotsHint).
        void NoteSlotsIn(SlotsHint* hint)
        {
            m_hint = hint;
            NoteSlots();
        }
        static constexpr size_t SlotBytes() { return sizeof(Slot); }

    private:
        struct Slot {
            size_t hash = 0;
            FolderStatsRef record;
        };
        static constexpr size_t kNone = SIZE_MAX;
        size_t Mask() const { return m_slots.size() - 1; }
        template <class Same>
        size_t IndexOf(size_t hash, const Same& same) const
        {
            if (m_slots.empty()) return kNone;
            for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
                const Slot& slot = m_slots[i];
                if (!slot.record) return kNone;
                if (slot.hash == hash && same(*slot.record)) return i;
            }
        }
        void Grow();
        void NoteSlots()
        {
            if (!m_hint) return;
            m_hint->base.store(reinterpret_cast<const char*>(m_slots.data()),
                               std::memory_order_relaxed);
            m_hint->mask.store(m_slots.empty() ? 0 : Mask(), std::memory_order_relaxed);
        }

        std::vector<Slot> m_slots;  // a power of two, at most three quarters full
        size_t m_count = 0;
        SlotsHint* m_hint = nullptr;  // kept by the object, not swapped
    };
    struct alignas(64) Shard {
        mutable std::shared_mutex lock;
        RecordSlots records;
    };
    // Every scanning thread stores a record per folder: enough shards that they seldom meet
    // on one lock (the shard's number fits in a byte, see FindChildren).
    static constexpr size_t kShards = 256;

    static size_t Mix(uint64_t h);
    static bool SamePath(const FolderStats& a, const FolderStats& b);
    static size_t ShardIndex(uint64_t pathHash);
    Shard& ShardFor(uint64_t pathHash) const;
    // Stores a placed record, replacing the one under the same path.
    void Store(uint64_t pathHash, std::string_view path, FolderStatsRef record);

    mutable std::array<Shard, kShards> m_shards;
    std::array<SlotsHint, kShards> m_hints;
};
