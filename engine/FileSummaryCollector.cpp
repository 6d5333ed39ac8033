// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FileSummaryCollector.h"

#include <algorithm>
#include <new>

FileSummaryCollector::Counters& FileSummaryCollector::FindCounters(std::string_view type)
{
    m_lastType.assign(type);
    if (auto it = m_types.find(type); it != m_types.end()) return it->second;
    if (m_types.size() >= kMaxTypes) return m_other;
    std::lock_guard guard(m_lock);
    Counters& counters = m_types.try_emplace(std::string(type)).first->second;
    counters.index = static_cast<uint32_t>(m_types.size() - 1);
    return counters;
}

void FileSummaryCollector::Offer(KeptFile file)
{
    if (m_heap.size() == m_limit && !RanksBefore(file, m_heap.front())) return;
    {
        std::lock_guard guard(m_lock);
        if (m_heap.size() == m_limit) {
            std::pop_heap(m_heap.begin(), m_heap.end(), RanksBefore);
            m_heap.back() = std::move(file);
        } else {
            m_heap.push_back(std::move(file));
        }
        std::push_heap(m_heap.begin(), m_heap.end(), RanksBefore);
    }
    m_worstRank = m_heap.front().Rank();
}

FileSummary FileSummaryCollector::Snapshot() const
{
    FileSummary summary;
    std::lock_guard guard(m_lock);
    summary.largest = m_heap;
    std::sort(summary.largest.begin(), summary.largest.end(), RanksBefore);
    AddTypes(summary);
    return summary;
}

FileSummary FileSummaryCollector::Take()
{
    FileSummary summary;
    std::lock_guard guard(m_lock);
    summary.largest = std::move(m_heap);
    m_heap.clear();
    std::sort(summary.largest.begin(), summary.largest.end(), RanksBefore);
    AddTypes(summary);
    return summary;
}

// Called under m_lock.
void FileSummaryCollector::AddTypes(FileSummary& summary) const
{
    summary.types.reserve(m_types.size() + 1);
    auto add = [&](std::string_view type, const Counters& c) {
        const uint64_t files = c.files.load(std::memory_order_relaxed);
        if (files == 0) return;
        summary.types.push_back({std::string(type), files,
                                 c.bytes.load(std::memory_order_relaxed),
                                 c.allocated.load(std::memory_order_relaxed)});
    };
    for (const auto& [type, counters] : m_types) add(type, counters);
    add(kOtherTypes, m_other);
    RankAndBoundTypes(summary.types);
}

RunningFileSummary::RunningFileSummary(unsigned threads, size_t limit) : m_limit(limit)
{
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
        m_collectors.push_back(std::make_unique<FileSummaryCollector>(limit));
}

FileSummary RunningFileSummary::Snapshot() const
{
    std::vector<FileSummary> parts;
    parts.reserve(m_collectors.size());
    for (const auto& collector : m_collectors) parts.push_back(collector->Snapshot());
    return MergeSummaries(std::move(parts), m_limit);
}

FileSummary RunningFileSummary::Take()
{
    std::vector<FileSummary> parts;
    parts.reserve(m_collectors.size());
    for (const auto& collector : m_collectors) parts.push_back(collector->Take());
    FileSummary summary = MergeSummaries(std::move(parts), m_limit);
    auto breakdown = std::make_shared<TypeBreakdown>();
    std::unordered_map<std::string, uint32_t> typeIndex;
    size_t folders = 0;
    for (const auto& collector : m_collectors)
        for (const auto& f : collector->m_folders) folders = std::max<size_t>(folders, f.id + 1u);
    breakdown->folderHashes.assign(folders, 0);
    breakdown->folderParents.assign(folders, 0);
    breakdown->entries.reserve(m_collectors.size());
    for (const auto& collector : m_collectors) collector->MoveBreakdown(*breakdown, typeIndex);
    if (!breakdown->folderHashes.empty()) summary.breakdown = std::move(breakdown);
    return summary;
}

void FileSummaryCollector::EndFolder(uint32_t id)
{
    try {
        for (const FolderType& f : m_folderTypes)
            m_entries.push_back({id, f.type->index, f.files, f.bytes, f.allocated});
    } catch (const std::bad_alloc&) {
        m_folderTypes.clear();  // never counted for the next folder
        throw;
    }
    m_folderTypes.clear();
}

void FileSummaryCollector::MoveBreakdown(TypeBreakdown& breakdown,
                                         std::unordered_map<std::string, uint32_t>& typeIndex)
{
    // Taken from the front, so that the blocks go as the arrays fill.
    while (!m_folders.empty()) {
        const FolderInfo& f = m_folders.front();
        breakdown.folderHashes[f.id] = f.hash;
        breakdown.folderParents[f.id] = f.parent;
        m_folders.pop_front();
    }
    std::vector<uint32_t> global(m_types.size(), 0);
    auto number = [&](std::string_view name) {
        auto [it, added] = typeIndex.try_emplace(std::string(name),
                                                 static_cast<uint32_t>(breakdown.typeNames.size()));
        if (added) breakdown.typeNames.emplace_back(name);
        return it->second;
    };
    for (const auto& [type, counters] : m_types)
        if (counters.index < global.size()) global[counters.index] = number(type);
    const uint32_t other = number(kOtherTypes);
    for (TypeBreakdown::Entry& e : m_entries) e.type = e.type < global.size() ? global[e.type] : other;
    breakdown.entries.push_back(std::move(m_entries));
    m_entries.clear();
}
