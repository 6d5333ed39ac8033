// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FolderStats.h"

FolderTotals AtomicTotals::Snapshot() const
{
    FolderTotals t;
    t.bytes = CInt64::FromBits(static_cast<uint64_t>(m_bytes.load(std::memory_order_relaxed)));
    t.allocated =
        CInt64::FromBits(static_cast<uint64_t>(m_allocated.load(std::memory_order_relaxed)));
    t.files = static_cast<uint32_t>(m_files.load(std::memory_order_relaxed));
    t.newest = FileTime::FromTicks(m_newest.load(std::memory_order_relaxed));
    t.oldBytes =
        CInt64::FromBits(static_cast<uint64_t>(m_oldBytes.load(std::memory_order_relaxed)));
    return t;
}

void AtomicTotals::Add(const FolderTotals& delta)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    if (delta.bytes.Bits()) SaturatingFetchAdd(m_bytes, delta.bytes.Signed(), relaxed);
    if (delta.allocated.Bits()) SaturatingFetchAdd(m_allocated, delta.allocated.Signed(), relaxed);
    if (delta.oldBytes.Bits()) SaturatingFetchAdd(m_oldBytes, delta.oldBytes.Signed(), relaxed);
    if (delta.files) SaturatingFetchAdd(m_files, static_cast<int32_t>(delta.files), relaxed);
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

FolderStats::~FolderStats()
{
    // Freeing a deep chain's last holder would otherwise free every ancestor in one nested
    // call per level. A parent nobody else holds is taken apart here, in a loop.
    FolderStatsRef parent = std::move(m_parent);
    while (parent && parent.use_count() == 1) {
        FolderStatsRef next = std::move(parent->m_parent);
        parent = std::move(next);
    }
}

std::string FolderStats::Path() const
{
    size_t length = 0;
    for (const FolderStats* r = this; r; r = r->m_parent.get())
        length += r->m_name.size() + (r->m_parent ? 1 : 0);
    std::string path(length, '\0');
    size_t end = length;
    for (const FolderStats* r = this; r; r = r->m_parent.get()) {
        if (r->m_parent) path[--end] = '/';
        end -= r->m_name.size();
        path.replace(end, r->m_name.size(), r->m_name);
    }
    return path;
}

bool FolderStats::HasChildPath(const FolderStats& parent, std::string_view name) const
{
    if (m_parent) return m_name == name && (m_parent.get() == &parent || m_parent->HasSamePath(parent));
    // Stored under a whole path: only that path can tell.
    std::string path = parent.Path();
    path.append(name);
    path.push_back('/');
    return HasPath(path);
}

bool FolderStats::HasSamePath(const FolderStats& other) const
{
    const FolderStats* a = this;
    const FolderStats* b = &other;
    // Level by level while both were placed by name; the hash of a path tells two paths apart
    // early (equal paths have equal hashes).
    while (a != b) {
        if (a->m_pathHash != b->m_pathHash) return false;
        if (!a->m_parent || !b->m_parent) return a->HasPath(b->Path());
        if (a->m_name != b->m_name) return false;
        a = a->m_parent.get();
        b = b->m_parent.get();
    }
    return true;
}

bool FolderStats::HasPath(std::string_view path) const
{
    for (const FolderStats* r = this; r; r = r->m_parent.get()) {
        if (!r->m_parent) return path == r->m_name;
        const size_t own = r->m_name.size() + 1;
        if (path.size() <= own || path.back() != '/' ||
            path.substr(path.size() - own, own - 1) != r->m_name)
            return false;
        path.remove_suffix(own);
    }
    return false;
}
