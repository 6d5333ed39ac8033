// SPDX-License-Identifier: GPL-3.0-or-later

#include "treemap/TreemapFolders.h"

#include <algorithm>
#include <functional>

#include "engine/FolderOrder.h"

namespace {

struct Link {
    const FolderStats* parent;
    FolderStatsRef record;
};

bool NameBefore(const FolderStatsRef& a, const FolderStatsRef& b)
{
    const int c = CompareNamesNoCase(a->Name(), b->Name());
    return c != 0 ? c < 0 : a->Name() < b->Name();
}

// Every record that has a parent, grouped by its parent (by address) and each group in name
// order: a flat array sorted once, not a hash map of lists.
std::vector<Link> GroupByParent(const FolderStatsTable& table)
{
    std::vector<Link> links;
    table.VisitRecords([&](const FolderStatsRef& record) {
        if (record->Parent()) links.push_back({record->Parent().get(), record});
    });
    std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
        return std::less<const FolderStats*>()(a.parent, b.parent);
    });
    for (size_t i = 0; i < links.size();) {
        size_t j = i + 1;
        while (j < links.size() && links[j].parent == links[i].parent) ++j;
        if (j - i > 1)
            std::sort(links.begin() + static_cast<ptrdiff_t>(i),
                      links.begin() + static_cast<ptrdiff_t>(j),
                      [](const Link& a, const Link& b) { return NameBefore(a.record, b.record); });
        i = j;
    }
    return links;
}

}  // namespace

TreemapFolders CopyTreemapFolders(const FolderStatsTable& table, const std::string& rootKey)
{
    TreemapFolders folders;
    folders.rootKey = rootKey;
    FolderStatsRef root = table.Find(rootKey);
    if (!root) return folders;
    std::vector<Link> links = GroupByParent(table);
    struct Pending {
        FolderStatsRef record;
        uint32_t parent;
    };
    // Depth first with a stack of its own: a node's index is given when it is taken, so parents
    // come before children and siblings in their order.
    std::vector<Pending> stack{{std::move(root), TreemapInput::kNoParent}};
    while (!stack.empty()) {
        Pending next = std::move(stack.back());
        stack.pop_back();
        const uint32_t node =
            folders.input.Add(next.parent, SizeWithOverhead(next.record->total.Snapshot()).Bits());
        const FolderStats* self = next.record.get();
        folders.records.push_back(std::move(next.record));
        auto first = std::lower_bound(links.begin(), links.end(), self,
                                      [](const Link& link, const FolderStats* p) {
                                          return std::less<const FolderStats*>()(link.parent, p);
                                      });
        auto last = first;
        while (last != links.end() && last->parent == self) ++last;
        for (auto it = last; it != first;) {
            --it;
            stack.push_back({std::move(it->record), node});
        }
    }
    return folders;
}

std::string TreemapFolders::Path(uint32_t node) const
{
    std::vector<uint32_t> chain;
    for (uint32_t n = node; n != TreemapInput::kNoParent && n < records.size(); n = input.parent[n])
        chain.push_back(n);
    if (chain.empty()) return {};
    std::string path = rootKey;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) path += records[*it]->Name() + '/';
    return path;
}

uint32_t TreemapFolders::NodeOfPath(const std::string& key) const
{
    if (records.empty()) return TreemapInput::kNoParent;
    const std::string& root = rootKey;
    if (key.compare(0, root.size(), root) != 0) return TreemapInput::kNoParent;
    // Down from the root one name at a time; a node's children follow it in name order.
    uint32_t node = 0;
    size_t at = root.size();
    while (at < key.size()) {
        const size_t slash = key.find('/', at);
        const std::string_view name(key.data() + at,
                                    (slash == std::string::npos ? key.size() : slash) - at);
        uint32_t found = TreemapInput::kNoParent;
        for (uint32_t n = node + 1; n < records.size(); ++n) {
            if (input.parent[n] == node && records[n]->Name() == name) {
                found = n;
                break;
            }
            // Past the node's subtree: a later node whose parent lies before it.
            if (input.parent[n] < node) break;
        }
        if (found == TreemapInput::kNoParent) return found;
        node = found;
        at = slash == std::string::npos ? key.size() : slash + 1;
    }
    return node;
}
