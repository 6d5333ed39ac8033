// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FolderStatsTable.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/threads/SharedWork.h"

namespace {
constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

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
    const size_t n = std::clamp<size_t>(threads, 1, parts);
    RunShares(n, [&work, n](size_t share) { work(share, n); });
}
}  // namespace

FolderStatsTable::FolderStatsTable()
{
    // Room for a few thousand folders in all before the first rehash.
    for (Shard& shard : m_shards) shard.records.reserve(64);
}

uint64_t FolderStatsTable::HashPath(std::string_view path)
{
    return HashBytes(kFnvOffset, path);
}

uint64_t FolderStatsTable::HashChildPath(uint64_t parentHash, std::string_view name)
{
    return HashBytes(HashBytes(parentHash, name), "/");
}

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

bool FolderStatsTable::RecordEqual::operator()(const FolderStatsRef& a,
                                               const FolderStatsRef& b) const
{
    return a == b || (a->m_pathHash == b->m_pathHash && a->HasPath(b->Path()));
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
    Shard& shard = ShardFor(HashPath(key));
    std::shared_lock guard(shard.lock);
    auto it = shard.records.find(key);
    return it == shard.records.end() ? nullptr : *it;
}

FolderStatsRef FolderStatsTable::FindChild(const FolderStats& parent, std::string_view name) const
{
    const ChildKey key{HashChildPath(parent.m_pathHash, name), &parent, name};
    Shard& shard = ShardFor(key.pathHash);
    std::shared_lock guard(shard.lock);
    auto it = shard.records.find(key);
    return it == shard.records.end() ? nullptr : *it;
}

void FolderStatsTable::FindChildren(const FolderStats& parent, size_t count, const NameAt& nameOf,
                                    std::vector<FolderStatsRef>& out, unsigned threads) const
{
    out.assign(count, nullptr);
    if (threads <= 1) {
        // In the order given, which may be the order the records lie in memory.
        for (size_t i = 0; i < count; ++i) out[i] = FindChild(parent, nameOf(i));
        return;
    }
    // The names sorted by shard (a counting sort), keeping their hashes.
    std::vector<uint64_t> hashes(count);
    std::array<size_t, kShards + 1> starts{};
    std::vector<uint8_t> shardOf(count);
    for (size_t i = 0; i < count; ++i) {
        hashes[i] = HashChildPath(parent.m_pathHash, nameOf(i));
        shardOf[i] = static_cast<uint8_t>(ShardIndex(hashes[i]));
        ++starts[shardOf[i] + 1];
    }
    for (size_t k = 0; k < kShards; ++k) starts[k + 1] += starts[k];
    std::vector<uint32_t> byShard(count);
    std::array<size_t, kShards> next{};
    for (size_t k = 0; k < kShards; ++k) next[k] = starts[k];
    for (size_t i = 0; i < count; ++i) byShard[next[shardOf[i]]++] = static_cast<uint32_t>(i);
    const auto lookUpShards = [&](size_t firstShard, size_t step) {
        for (size_t k = firstShard; k < kShards; k += step) {
            if (starts[k] == starts[k + 1]) continue;
            const Shard& shard = m_shards[k];
            std::shared_lock guard(shard.lock);
            for (size_t j = starts[k]; j < starts[k + 1]; ++j) {
                const uint32_t i = byShard[j];
                auto it = shard.records.find(ChildKey{hashes[i], &parent, nameOf(i)});
                if (it != shard.records.end()) out[i] = *it;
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
    if (!record->IsPlaced()) {
        record->Place(nullptr, key, hash);
    } else if (!record->HasPath(key)) {
        std::fprintf(stderr, "FolderStatsTable: a record placed elsewhere was not stored again\n");
        return;
    }
    Store(hash, key, std::move(record));
}

void FolderStatsTable::SetChild(const FolderStatsRef& parent, std::string_view name,
                                FolderStatsRef record)
{
    if (!record || !parent) return;
    const uint64_t hash = HashChildPath(parent->m_pathHash, name);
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
        // One look-up for a new path (a scan's every folder), a second to replace an old record.
        if (auto [it, added] = shard.records.insert(record); !added && *it != record) {
            old = *it;
            shard.records.erase(it);
            shard.records.insert(record);
            old->Detach();
        }
    }
}

void FolderStatsTable::Store(uint64_t pathHash, std::string_view path, FolderStatsRef record)
{
    Shard& shard = ShardFor(pathHash);
    FolderStatsRef old;
    {
        std::unique_lock guard(shard.lock);
        if (auto it = shard.records.find(path); it != shard.records.end()) {
            old = *it;
            shard.records.erase(it);
        }
        shard.records.insert(record);
        if (old && old != record) old->Detach();
    }
}

bool FolderStatsTable::Remove(std::string_view key)
{
    Shard& shard = ShardFor(HashPath(key));
    FolderStatsRef old;
    std::unique_lock guard(shard.lock);
    auto it = shard.records.find(key);
    if (it == shard.records.end()) return false;
    old = *it;
    shard.records.erase(it);
    old->Detach();
    guard.unlock();
    return true;
}

void FolderStatsTable::Visit(
    const std::function<void(const std::string&, const FolderStatsRef&)>& visit) const
{
    VisitRecords([&](const FolderStatsRef& record) { visit(record->Path(), record); });
}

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
    for (const FolderStatsRef& record : shard.records) visit(record);
}

void FolderStatsTable::Clear()
{
    for (Shard& shard : m_shards) {
        Set_ old;
        {
            std::unique_lock guard(shard.lock);
            old.swap(shard.records);
        }
        for (const FolderStatsRef& record : old) record->Detach();
    }
}

size_t FolderStatsTable::Count() const
{
    size_t n = 0;
    for (const Shard& shard : m_shards) {
        std::shared_lock guard(shard.lock);
        n += shard.records.size();
    }
    return n;
}
