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

FileSummaryCollector::Counters& FileSummaryCollector::FindOwner(uint64_t key)
{
    m_lastOwnerKey = key;
    if (auto it = m_owners.find(key); it != m_owners.end()) return it->second;
    if (m_owners.size() >= kMaxTypes) return m_otherOwners;
    std::lock_guard guard(m_lock);
    Counters& counters = m_owners.try_emplace(key).first->second;
    counters.index = static_cast<uint32_t>(m_owners.size() - 1);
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
        // What ranks below the rank shared by the scan's collectors is not among its largest
        // files: let it go, so that each thread keeps about its share of them.
        const uint64_t shared = m_sharedWorst ? m_sharedWorst->load(std::memory_order_relaxed) : 0;
        while (!m_heap.empty() && m_heap.front().Rank() < shared) {
            std::pop_heap(m_heap.begin(), m_heap.end(), RanksBefore);
            m_heap.pop_back();
        }
    }
    if (m_heap.empty()) return;
    m_worstRank = m_heap.front().Rank();
    if (m_sharedWorst && m_heap.size() == m_limit) {
        uint64_t shared = m_sharedWorst->load(std::memory_order_relaxed);
        while (m_worstRank > shared && !m_sharedWorst->compare_exchange_weak(
                                           shared, m_worstRank, std::memory_order_relaxed)) {
        }
    }
}

FileSummary FileSummaryCollector::Snapshot() const
{
    FileSummary summary;
    std::lock_guard guard(m_lock);
    summary.largest = m_heap;
    std::sort(summary.largest.begin(), summary.largest.end(), RanksBefore);
    AddTypes(summary);
    AddOwners(summary);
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
    AddOwners(summary);
    return summary;
}

namespace {

// A collector's counted sums as totals named `name`, none for an empty one.
template <class Counters>
void AddTotals(std::vector<TypeTotals>& totals, std::string name, const Counters& c)
{
    const uint64_t files = c.files.load(std::memory_order_relaxed);
    if (files == 0) return;
    totals.push_back({std::move(name), files, c.bytes.load(std::memory_order_relaxed),
                      c.allocated.load(std::memory_order_relaxed)});
}

}  // namespace

// Called under m_lock.
void FileSummaryCollector::AddOwners(FileSummary& summary) const
{
    summary.owners.reserve(m_owners.size() + 1);
    for (const auto& [key, counters] : m_owners)
        AddTotals(summary.owners,
                  OwnerKey(static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)), counters);
    AddTotals(summary.owners, std::string(kOtherTypes), m_otherOwners);
    RankAndBoundTypes(summary.owners);
}

// Called under m_lock.
void FileSummaryCollector::AddTypes(FileSummary& summary) const
{
    summary.types.reserve(m_types.size() + 1);
    for (const auto& [type, counters] : m_types) AddTotals(summary.types, type, counters);
    AddTotals(summary.types, std::string(kOtherTypes), m_other);
    RankAndBoundTypes(summary.types);
}

RunningFileSummary::RunningFileSummary(unsigned threads, size_t limit, KeptFileWindow window)
    : m_limit(limit)
{
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
        m_collectors.push_back(std::make_unique<FileSummaryCollector>(limit, window));
        if (threads > 1) m_collectors.back()->ShareWorstRank(&m_worstRank);
    }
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
    std::unordered_map<std::string, uint32_t> typeIndex, ownerIndex;
    size_t folders = 0;
    for (const auto& collector : m_collectors)
        for (const auto& f : collector->m_folders) folders = std::max<size_t>(folders, f.id + 1u);
    breakdown->folderHashes.assign(folders, 0);
    breakdown->folderParents.assign(folders, 0);
    breakdown->folderOwners.assign(folders, TypeBreakdown::kNoOwner);
    breakdown->entries.reserve(m_collectors.size());
    for (const auto& collector : m_collectors)
        collector->MoveBreakdown(*breakdown, typeIndex, ownerIndex);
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
        m_folderOwners.clear();
        throw;
    }
    m_folderTypes.clear();
    EndFolderOwners(id);
}

void FileSummaryCollector::EndFolderOwners(uint32_t id)
{
    try {
        if (m_folderOwners.size() == 1) {
            m_singleOwners.push_back({id, m_folderOwners.front().type->index});
        } else {
            for (const FolderType& f : m_folderOwners)
                m_ownerEntries.push_back({id, f.type->index, f.files, f.bytes, f.allocated});
        }
    } catch (const std::bad_alloc&) {
        m_folderOwners.clear();
        throw;
    }
    m_folderOwners.clear();
}

void FileSummaryCollector::MoveBreakdown(TypeBreakdown& breakdown,
                                         std::unordered_map<std::string, uint32_t>& typeIndex,
                                         std::unordered_map<std::string, uint32_t>& ownerIndex)
{
    // Taken from the front, so that the blocks go as the arrays fill.
    while (!m_folders.empty()) {
        const FolderInfo& f = m_folders.front();
        breakdown.folderHashes[f.id] = f.hash;
        breakdown.folderParents[f.id] = f.parent;
        m_folders.pop_front();
    }
    std::vector<uint32_t> global(m_types.size(), 0);
    auto number = [](std::unordered_map<std::string, uint32_t>& index,
                     std::vector<std::string>& names, std::string name) {
        auto [it, added] = index.try_emplace(name, static_cast<uint32_t>(names.size()));
        if (added) names.push_back(std::move(name));
        return it->second;
    };
    for (const auto& [type, counters] : m_types)
        if (counters.index < global.size())
            global[counters.index] = number(typeIndex, breakdown.typeNames, type);
    const uint32_t other = number(typeIndex, breakdown.typeNames, std::string(kOtherTypes));
    for (TypeBreakdown::Entry& e : m_entries) e.type = e.type < global.size() ? global[e.type] : other;
    breakdown.entries.push_back(std::move(m_entries));
    m_entries.clear();

    std::vector<uint32_t> owners(m_owners.size(), 0);
    for (const auto& [key, counters] : m_owners)
        if (counters.index < owners.size())
            owners[counters.index] =
                number(ownerIndex, breakdown.ownerNames,
                       OwnerKey(static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)));
    const uint32_t otherOwners = number(ownerIndex, breakdown.ownerNames, std::string(kOtherTypes));
    auto ownerOf = [&](uint32_t index) {
        return index < owners.size() ? owners[index] : otherOwners;
    };
    while (!m_singleOwners.empty()) {
        const FolderOwner& f = m_singleOwners.front();
        if (f.folder < breakdown.folderOwners.size())
            breakdown.folderOwners[f.folder] = ownerOf(f.owner);
        m_singleOwners.pop_front();
    }
    for (TypeBreakdown::Entry& e : m_ownerEntries) {
        e.type = ownerOf(e.type);
        if (e.folder < breakdown.folderOwners.size())
            breakdown.folderOwners[e.folder] = TypeBreakdown::kMixedOwners;
    }
    breakdown.ownerEntries.push_back(std::move(m_ownerEntries));
    m_ownerEntries.clear();
}
