#include "engine/FileSummaryCollector.h"

#include <algorithm>

FileSummaryCollector::Counters& FileSummaryCollector::FindCounters(std::string_view type)
{
    m_lastType.assign(type);
    if (auto it = m_types.find(type); it != m_types.end()) return it->second;
    if (m_types.size() >= kMaxTypes) return m_other;
    std::lock_guard guard(m_lock);
    return m_types.try_emplace(std::string(type)).first->second;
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
    return MergeSummaries(std::move(parts), m_limit);
}
