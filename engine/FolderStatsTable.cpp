// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FolderStatsTable.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/threads/SharedWork.h"

namespace {
// Turns a folder's path into a running hash, mixes it, takes the shard from the top byte and the
// first slot from the low bits, then settles equal hashes by comparing paths. Writers place a new
// record first, then swap it into its shard under the exclusive lock; what they displace is
// released after the lock. Readers copy the reference while they hold the shared lock.
// FindChildren groups its names by shard, so that one hold of a lock serves many of them.
constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

// Goes on from `h`, so hashing "a/" and then "b/" gives the same value as hashing "a/b/" at once;
// child hashes rest on this. The bytes are taken as unsigned, since a sign-extended byte above 127
// would change the upper bits too.
uint64_t HashBytes(uint64_t h, std::string_view bytes)
{
    for (unsigned char c : bytes) h = (h ^ c) * kFnvPrime;
    return h;
}

// work(first, step) for first = 0 .. n - 1 with step n, on n = min(threads, parts) threads,
// this one among them; shares whose thread could not start run here.
template <typename Work>
void RunShared(unsigned threads, size_t parts, const Work& work)
{
    // Zero threads count as one, and `parts` must be at least 1 for the clamp to be valid. With 8
    // threads and 256 parts, share 3 is called as work(3, 8) and takes parts 3, 11, 19 and so on.
    const size_t n = std::clamp<size_t>(threads, 1, parts);
    RunShares(n, [&work, n](size_t share) { work(share, n); });
}
}  // namespace

FolderStatsTable::FolderStatsTable()
{
    for (size_t i = 0; i < kShards; ++i) m_shards[i].records.NoteSlotsIn(&m_hints[i]);
}

void FolderStatsTable::RecordSlots::Grow()
{
    // Doubling from 16 keeps the size a power of two, which Mask() needs. Put grows before the
    // load passes three quarters: with 12 of 16 slots taken, the next Put moves to 32. The new
    // slots are allocated before anything is swapped, so a failed allocation leaves the records as
    // they were.
    std::vector<Slot> old(std::max<size_t>(16, m_slots.size() * 2));
    old.swap(m_slots);
    for (Slot& slot : old) {
        if (!slot.record) continue;
        // The records already differ in path, so the first free slot will do and no paths are
        // compared.
        size_t i = slot.hash & Mask();
        while (m_slots[i].record) i = (i + 1) & Mask();
        m_slots[i] = std::move(slot);
    }
    NoteSlots();
}

uint64_t FolderStatsTable::HashPath(std::string_view path)
{
    return HashBytes(kFnvOffset, path);
}

// The closing "/" is part of the hash, so the result equals HashPath of the child's whole key and
// both kinds of look-up reach the same slot.
uint64_t FolderStatsTable::HashChildPath(uint64_t parentHash, std::string_view name)
{
    return HashBytes(HashBytes(parentHash, name), "/");
}

// Slots keep this mixed value, so Find, Put and Take must be given Mix(hash), while ShardIndex
// takes the plain path hash and mixes it itself.
size_t FolderStatsTable::Mix(uint64_t h)
{
    // The byte-wise hash leaves its high bits weak; spread every bit over the word.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

// Unequal hashes settle it without making a path; equal ones prove nothing, so the paths are then
// compared.
bool FolderStatsTable::SamePath(const FolderStats& a, const FolderStats& b)
{
    return &a == &b || (a.m_pathHash == b.m_pathHash && a.HasPath(b.Path()));
}

size_t FolderStatsTable::ShardIndex(uint64_t pathHash)
{
    // The low bits pick the bucket inside the shard's set; the high bits pick the shard.
    return (Mix(pathHash) >> 56) % kShards;
}

FolderStatsTable::Shard& FolderStatsTable::ShardFor(uint64_t pathHash) const
{
    return m_shards[ShardIndex(pathHash)];
}

FolderStatsRef FolderStatsTable::Find(std::string_view key) const
{
    const uint64_t hash = HashPath(key);
    Shard& shard = ShardFor(hash);
    std::shared_lock guard(shard.lock);
    const FolderStatsRef* found =
        shard.records.Find(Mix(hash), [key](const FolderStats& r) { return r.HasPath(key); });
    // `found` points into the slots, which a writer may move once the lock is open; the reference
    // is copied before the guard goes.
    return found ? *found : nullptr;
}

FolderStatsRef FolderStatsTable::FindChild(const FolderStats& parent, std::string_view name) const
{
    const uint64_t hash = HashChildPath(parent.m_pathHash, name);
    Shard& shard = ShardFor(hash);
    std::shared_lock guard(shard.lock);
    const FolderStatsRef* found = shard.records.Find(
        Mix(hash), [&](const FolderStats& r) { return r.HasChildPath(parent, name); });
    return found ? *found : nullptr;
}

void FolderStatsTable::FindChildren(const FolderStats& parent, size_t count, const NameAt& nameOf,
                                    std::vector<FolderStatsRef>& out, unsigned threads) const
{
    // Names without a record keep this null.
    out.assign(count, nullptr);
    if (threads <= 1) {
        // In the order given, which may be the order the records lie in memory.
        for (size_t i = 0; i < count; ++i) out[i] = FindChild(parent, nameOf(i));
        return;
    }
    // The names sorted by shard (a counting sort), keeping their hashes.
    std::vector<uint64_t> hashes(count);
    // Counts go in one place higher, so that after the summing shard k owns byShard[starts[k]] up
    // to starts[k + 1]. Names in shards 2, 0, 2 give starts 0, 1, 1, 3 and byShard 1, 0, 2.
    std::array<size_t, kShards + 1> starts{};
    std::vector<uint8_t> shardOf(count);
    for (size_t i = 0; i < count; ++i) {
        hashes[i] = HashChildPath(parent.m_pathHash, nameOf(i));
        shardOf[i] = static_cast<uint8_t>(ShardIndex(hashes[i]));
        ++starts[shardOf[i] + 1];
    }
    for (size_t k = 0; k < kShards; ++k) starts[k + 1] += starts[k];
    std::vector<uint32_t> byShard(count);
    // A moving copy: `starts` must stay intact, as it bounds each shard's range below.
    std::array<size_t, kShards> next{};
    for (size_t k = 0; k < kShards; ++k) next[k] = starts[k];
    for (size_t i = 0; i < count; ++i) byShard[next[shardOf[i]]++] = static_cast<uint32_t>(i);
    const auto lookUpShards = [&](size_t firstShard, size_t step) {
        // The shares take different shards and each name lies in one shard, so no two threads
        // write the same out[i].
        for (size_t k = firstShard; k < kShards; k += step) {
            if (starts[k] == starts[k + 1]) continue;
            const Shard& shard = m_shards[k];
            std::shared_lock guard(shard.lock);
            for (size_t j = starts[k]; j < starts[k + 1]; ++j) {
                const uint32_t i = byShard[j];
                const std::string_view name = nameOf(i);
                const FolderStatsRef* found = shard.records.Find(
                    Mix(hashes[i]),
                    [&](const FolderStats& r) { return r.HasChildPath(parent, name); });
                if (found) out[i] = *found;
            }
        }
    };
    RunShared(threads, kShards, lookUpShards);
}

void FolderStatsTable::Set(std::string key, FolderStatsRef record)
{
    if (!record) {
        Remove(key);  // no record under a key is the same as no entry
        return;
    }
    const uint64_t hash = HashPath(key);
    // Placing happens before the record can be found through the table, since readers use its
    // parent and name without a lock.
    if (!record->IsPlaced()) {
        record->Place(nullptr, key, hash);
    } else if (!record->HasPath(key)) {
        // The record is dropped and whatever stands under `key` stays.
        std::fprintf(stderr, "FolderStatsTable: a record placed elsewhere was not stored again\n");
        return;
    }
    Store(hash, key, std::move(record));
}

void FolderStatsTable::SetChild(const FolderStatsRef& parent, std::string_view name,
                                FolderStatsRef record)
{
    if (!record || !parent) return;
    SetChild(parent, name, std::move(record), HashChildPath(parent->m_pathHash, name));
}

void FolderStatsTable::Prefetch(uint64_t pathHash) const
{
    const size_t index = ShardIndex(pathHash);
    __builtin_prefetch(&m_shards[index].lock, 1);
    const SlotsHint& hint = m_hints[index];
    const char* base = hint.base.load(std::memory_order_relaxed);
    // The same slot at which Put and Find begin to probe. The base is null until the shard first
    // grows.
    const size_t slot = Mix(pathHash) & hint.mask.load(std::memory_order_relaxed);
    if (base) __builtin_prefetch(base + slot * RecordSlots::SlotBytes(), 1);
}

void FolderStatsTable::SetChild(const FolderStatsRef& parent, std::string_view name,
                                FolderStatsRef record, uint64_t hash)
{
    if (!record || !parent) return;
    if (!record->IsPlaced()) {
        record->Place(parent, std::string(name), hash);
    } else if (record->m_parent != parent || record->m_name != name) {
        std::fprintf(stderr, "FolderStatsTable: a record placed elsewhere was not stored again\n");
        return;
    }
    Shard& shard = ShardFor(hash);
    FolderStatsRef old;  // released after the lock, so a reader never waits for a free
    {
        std::unique_lock guard(shard.lock);
        // Found by the record itself: its hash is known and its path is compared name by name.
        const FolderStats& placed = *record;
        old = shard.records.Put(Mix(hash), std::move(record),
                                [&](const FolderStats& r) { return SamePath(r, placed); });
        // Storing a record over itself hands the same record back, and it must not be marked as it
        // still stands in the table. Marking under the lock means that whoever finds the new
        // record can already see the old one detached.
        if (old && old.get() != &placed) old->Detach();
    }
}

void FolderStatsTable::Store(uint64_t pathHash, std::string_view path, FolderStatsRef record)
{
    Shard& shard = ShardFor(pathHash);
    FolderStatsRef old;
    {
        std::unique_lock guard(shard.lock);
        const FolderStats* placed = record.get();
        old = shard.records.Put(Mix(pathHash), std::move(record),
                                [path](const FolderStats& r) { return r.HasPath(path); });
        if (old && old.get() != placed) old->Detach();
    }
}

// Takes out this one entry only: records of folders below it stay stored and keep their parent's
// record alive.
bool FolderStatsTable::Remove(std::string_view key)
{
    const uint64_t hash = HashPath(key);
    Shard& shard = ShardFor(hash);
    FolderStatsRef old;  // released after the lock, so a reader never waits for a free
    {
        std::unique_lock guard(shard.lock);
        old = shard.records.Take(Mix(hash), [key](const FolderStats& r) { return r.HasPath(key); });
        if (!old) return false;
        old->Detach();
    }
    return true;
}

void FolderStatsTable::Visit(
    const std::function<void(const std::string&, const FolderStatsRef&)>& visit) const
{
    VisitRecords([&](const FolderStatsRef& record) { visit(record->Path(), record); });
}

// Locks one shard at a time, so entries stored or removed meanwhile in other shards may or may not
// be seen.
void FolderStatsTable::VisitRecords(const std::function<void(const FolderStatsRef&)>& visit) const
{
    for (size_t part = 0; part < kShards; ++part) VisitPart(part, visit);
}

void FolderStatsTable::VisitPart(size_t part,
                                 const std::function<void(const FolderStatsRef&)>& visit) const
{
    if (part >= kShards) return;
    const Shard& shard = m_shards[part];
    std::shared_lock guard(shard.lock);
    shard.records.ForEach(visit);
}

void FolderStatsTable::Clear()
{
    for (Shard& shard : m_shards) {
        // Has no hint of its own, so the swap resets only the shard's. The lock is held just for
        // the swap; marking and freeing the records, which may take long, come after it. The
        // emptied shard gets slots again at its next Put.
        RecordSlots old;
        {
            std::unique_lock guard(shard.lock);
            old.Swap(shard.records);
        }
        old.ForEach([](const FolderStatsRef& record) { record->Detach(); });
    }
}

// Adds up shards read one after another; while writers run, the sum may match no single moment.
size_t FolderStatsTable::Count() const
{
    size_t n = 0;
    for (const Shard& shard : m_shards) {
        std::shared_lock guard(shard.lock);
        n += shard.records.Count();
    }
    return n;
}
