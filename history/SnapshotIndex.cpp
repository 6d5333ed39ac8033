// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/SnapshotIndex.h"

#include <functional>

// Answers path and child lookups without scanning the snapshot. The constructor builds a hash map
// from parent index and own name to folder index, and a flat list of children grouped by parent.
// Find walks the map one path component at a time from folder 0, while Children cuts a slice from
// the list. The map's keys are views of the tree's own names, so changing or freeing a name breaks
// the lookups.
size_t SnapshotIndex::KeyHash::operator()(const Key& k) const
{
    return std::hash<std::string_view>{}(k.name) * 31 + k.parent;
}

SnapshotIndex::SnapshotIndex(const SnapshotTree& tree) : m_tree(tree)
{
    const auto& folders = tree.folders;
    const uint32_t n = static_cast<uint32_t>(folders.size());
    m_byName.reserve(n);
    m_childStart.assign(n + 1, 0);
    for (uint32_t i = 1; i < n; ++i) {
        m_byName.emplace(Key{folders[i].parent, folders[i].name}, i);
        // Counting one slot up lets the running sums below become start offsets: when folders 1 to
        // 3 have parents 0, 0 and 1, they end as 0, 2, 3, 3, 3, and folder 0's children fill slots
        // 0 and 1.
        ++m_childStart[folders[i].parent + 1];
    }
    for (uint32_t i = 0; i < n; ++i) m_childStart[i + 1] += m_childStart[i];
    m_childList.resize(n ? n - 1 : 0);
    std::vector<uint32_t> next(m_childStart.begin(), m_childStart.end() - 1);
    for (uint32_t i = 1; i < n; ++i) m_childList[next[folders[i].parent]++] = i;
}

bool SnapshotIndex::Covers(std::string_view path) const
{
    return !m_tree.folders.empty() && path.starts_with(m_tree.folders[0].name);
}

uint32_t SnapshotIndex::Find(std::string_view path) const
{
    if (!Covers(path)) return kNoParent;
    uint32_t index = 0;
    size_t position = m_tree.folders[0].name.size();
    while (position < path.size()) {
        const size_t end = path.find('/', position);
        // A last component without its "/" and an empty one (as in "a//b/") both count as not
        // found.
        if (end == std::string_view::npos || end == position) return kNoParent;
        auto it = m_byName.find(Key{index, path.substr(position, end - position)});
        if (it == m_byName.end()) return kNoParent;
        index = it->second;
        position = end + 1;
    }
    return index;
}

uint32_t SnapshotIndex::FindChild(uint32_t parent, std::string_view name) const
{
    auto it = m_byName.find(Key{parent, name});
    return it == m_byName.end() ? kNoParent : it->second;
}

std::vector<uint32_t> SnapshotIndex::Children(uint32_t index) const
{
    if (index + 1 >= m_childStart.size()) return {};
    return {m_childList.begin() + m_childStart[index],
            m_childList.begin() + m_childStart[index + 1]};
}
