// SPDX-License-Identifier: GPL-3.0-or-later

#include "treemap/TreemapColouring.h"

void TreemapColouring::UseTypes(MainTypeMap types, const std::vector<std::string>& ranked)
{
    m_types = std::move(types);
    m_ranked = ranked;
    for (size_t i = 0; i < ranked.size(); ++i) m_ranks.emplace(ranked[i], i);
}

void TreemapColouring::UseTypesOf(const FileSummaryStore& store, const std::string& key)
{
    std::vector<std::string> ranked;
    // Ranks follow the order of this list, so it has to come largest first for the biggest types
    // to take the first hues.
    for (const TypeTotals& type : store.TypesOf(key).types) ranked.push_back(type.type);
    UseTypes(store.MainTypesBelow(key), ranked);
}

std::vector<TreemapLegendEntry> TreemapColouring::Legend() const
{
    if (m_by == TreemapColourBy::Age) return AgeLegend();
    if (m_by == TreemapColourBy::Growth) return GrowthLegend();
    std::vector<TreemapLegendEntry> legend;
    // Eight stays below the twelve hues, so ranks 0 to 7 each show a hue of their own.
    for (size_t i = 0; i < m_ranked.size() && i < 8; ++i)
        legend.push_back({m_ranked[i], ColourOfType(m_ranked[i])});
    return legend;
}

uint32_t TreemapColouring::ColourOfType(const std::string& type) const
{
    auto found = m_ranks.find(type);
    return found == m_ranks.end() ? TypeColour(type) : RankedTypeColour(found->second, type);
}

std::string TreemapColouring::TypeOf(const TreemapFolders& folders, uint32_t node,
                                     bool ownFiles) const
{
    const auto& map = ownFiles ? m_types.ownByFolder : m_types.byFolder;
    // The maps are keyed by path hashes, not nodes, so a path spelt differently from the one that
    // was hashed finds no type and gives an empty string.
    auto found = map.find(FolderStatsTable::HashPath(folders.Path(node)));
    return found == map.end() ? std::string() : m_types.names[found->second];
}

uint32_t TreemapColouring::Colour(const TreemapFolders& folders, uint32_t node, bool ownFiles) const
{
    switch (m_by) {
    case TreemapColourBy::Type: {
        const std::string type = TypeOf(folders, node, ownFiles);
        return type.empty() ? kUnknownTypeColour : ColourOfType(type);
    }
    case TreemapColourBy::Age:
        // The record's total is read at the call, so the colour can change during a scan, while
        // m_now stays fixed.
        return AgeColour(
            static_cast<int64_t>(WholeDaysOld(folders.records[node]->total.Snapshot(), m_now)));
    case TreemapColourBy::Growth: break;
    }
    // Without a baseline every folder counts as new. The size compared is the one copied for the
    // layout, not the record's current total.
    const std::optional<uint64_t> before = m_before ? m_before(folders.Path(node)) : std::nullopt;
    return GrowthColour(before, folders.input.size[node]);
}
