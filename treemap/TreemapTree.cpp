// SPDX-License-Identifier: GPL-3.0-or-later

#include "treemap/TreemapTree.h"

// Checks the input, then indexes children by parent. Each parent must have a lower index than its
// child, which rules out cycles and lets Depth's walk end at node 0. Input that fails is dropped
// before the count is read again, so the index is built for zero nodes and m_first still holds one
// offset.
TreemapTree::TreemapTree(TreemapInput input) : m_input(std::move(input))
{
    const uint32_t n = m_input.Count();
    if (m_input.size.size() != n)
        m_error = "the arrays differ in length";
    else if (n > 0 && m_input.parent[0] != TreemapInput::kNoParent)
        m_error = "node 0 has a parent";
    for (uint32_t i = 1; i < n && m_error.empty(); ++i)
        if (m_input.parent[i] >= i) m_error = "a node's parent comes after it";
    if (!m_error.empty()) m_input = {};
    const uint32_t count = m_input.Count();
    // Counting sort by parent: stable, so each folder's children keep their index order.
    m_first.assign(static_cast<size_t>(count) + 1, 0);
    // Parents 0, 0, 1 for nodes 1 to 3 give offsets 0,2,3,3,3 after summing.
    for (uint32_t i = 1; i < count; ++i) ++m_first[m_input.parent[i] + 1];
    for (uint32_t i = 0; i < count; ++i) m_first[i + 1] += m_first[i];
    m_children.resize(count > 0 ? count - 1 : 0);
    std::vector<uint32_t> next(m_first.begin(), m_first.end() - 1);
    for (uint32_t i = 1; i < count; ++i) m_children[next[m_input.parent[i]]++] = i;
}

unsigned TreemapTree::Depth(uint32_t node) const
{
    unsigned depth = 0;
    while (m_input.parent[node] != TreemapInput::kNoParent) {
        node = m_input.parent[node];
        ++depth;
    }
    return depth;
}

size_t TreemapTree::MemoryBytes() const
{
    return m_input.parent.capacity() * sizeof(uint32_t) +
           m_input.size.capacity() * sizeof(uint64_t) +
           (m_first.capacity() + m_children.capacity()) * sizeof(uint32_t);
}
