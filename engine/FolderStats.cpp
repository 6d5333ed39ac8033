#include "engine/FolderStats.h"

FolderTotals AtomicTotals::Snapshot() const
{
    FolderTotals t;
    t.bytes = CInt64::FromBits(m_bytes.load(std::memory_order_relaxed));
    t.allocated = CInt64::FromBits(m_allocated.load(std::memory_order_relaxed));
    t.files = m_files.load(std::memory_order_relaxed);
    t.newest = FileTime::FromTicks(m_newest.load(std::memory_order_relaxed));
    return t;
}

void AtomicTotals::Add(const FolderTotals& delta)
{
    if (delta.bytes.Bits()) m_bytes.fetch_add(delta.bytes.Bits(), std::memory_order_relaxed);
    if (delta.allocated.Bits())
        m_allocated.fetch_add(delta.allocated.Bits(), std::memory_order_relaxed);
    if (delta.files) m_files.fetch_add(delta.files, std::memory_order_relaxed);
    FoldNewest(delta.newest);
}

void AtomicTotals::FoldNewest(FileTime t)
{
    const uint64_t ticks = t.Ticks();
    uint64_t seen = m_newest.load(std::memory_order_relaxed);
    while (ticks > seen &&
           !m_newest.compare_exchange_weak(seen, ticks, std::memory_order_relaxed)) {
    }
}
