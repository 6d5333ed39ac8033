#include "engine/FolderStatsTable.h"

#include <mutex>

FolderStatsTable::FolderStatsTable()
{
    // Room for a few thousand folders per shard before the first rehash.
    for (Shard& shard : m_shards) shard.map.reserve(1024);
}

FolderStatsTable::Shard& FolderStatsTable::ShardFor(std::string_view, size_t hash) const
{
    // The low bits pick the bucket inside the shard's map; the high bits pick the shard.
    return m_shards[(hash >> 56) % kShards];
}

FolderStatsRef FolderStatsTable::Find(std::string_view key) const
{
    const size_t hash = KeyHash{}(key);
    Shard& shard = ShardFor(key, hash);
    std::shared_lock guard(shard.lock);
    auto it = shard.map.find(key);
    return it == shard.map.end() ? nullptr : it->second;
}

void FolderStatsTable::Set(std::string key, FolderStatsRef record)
{
    Shard& shard = ShardFor(key, KeyHash{}(key));
    FolderStatsRef old;  // released after the lock, so a reader never waits for a free
    {
        std::unique_lock guard(shard.lock);
        auto [it, inserted] = shard.map.try_emplace(std::move(key), nullptr);
        old = std::move(it->second);
        it->second = std::move(record);
        if (old && old != it->second) old->Detach();
    }
}

bool FolderStatsTable::Remove(std::string_view key)
{
    Shard& shard = ShardFor(key, KeyHash{}(key));
    FolderStatsRef old;
    std::unique_lock guard(shard.lock);
    auto it = shard.map.find(key);
    if (it == shard.map.end()) return false;
    old = std::move(it->second);
    shard.map.erase(it);
    if (old) old->Detach();
    guard.unlock();
    return true;
}

void FolderStatsTable::Visit(
    const std::function<void(const std::string&, const FolderStatsRef&)>& visit) const
{
    for (const Shard& shard : m_shards) {
        std::shared_lock guard(shard.lock);
        for (const auto& [key, record] : shard.map) visit(key, record);
    }
}

void FolderStatsTable::Clear()
{
    for (Shard& shard : m_shards) {
        Map old;
        {
            std::unique_lock guard(shard.lock);
            old.swap(shard.map);
        }
        for (const auto& [key, record] : old)
            if (record) record->Detach();
    }
}

size_t FolderStatsTable::Count() const
{
    size_t n = 0;
    for (const Shard& shard : m_shards) {
        std::shared_lock guard(shard.lock);
        n += shard.map.size();
    }
    return n;
}
