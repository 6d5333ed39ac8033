// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/Baseline.h"

// Moves the tree in first, because the index and own totals are built from m_tree; one folder
// index then serves both arrays in Find.
Baseline::Baseline(SnapshotTree tree)
    : m_tree(std::move(tree)), m_index(m_tree), m_own(OwnTotals(m_tree))
{
}

const FolderTotals* Baseline::Find(std::string_view path, bool ownFiles) const
{
    const uint32_t index = m_index.Find(path);
    if (index == kNoParent) return nullptr;
    return ownFiles ? &m_own[index] : &m_tree.folders[index].total;
}
