#include "treemap/TreemapColouring.h"

std::string TreemapColouring::TypeOf(const TreemapFolders& folders, uint32_t node, bool ownFiles) const
{
    const auto& map = ownFiles ? m_types.ownByFolder : m_types.byFolder;
    auto found = map.find(FolderStatsTable::HashPath(folders.Path(node)));
    return found == map.end() ? std::string() : m_types.names[found->second];
}

uint32_t TreemapColouring::Colour(const TreemapFolders& folders, uint32_t node, bool ownFiles) const
{
    switch (m_by) {
    case TreemapColourBy::Type: {
        const std::string type = TypeOf(folders, node, ownFiles);
        return type.empty() ? kUnknownTypeColour : TypeColour(type);
    }
    case TreemapColourBy::Age:
        return AgeColour(static_cast<int64_t>(WholeDaysOld(folders.records[node]->total.Snapshot(), m_now)));
    case TreemapColourBy::Growth: break;
    }
    const std::optional<uint64_t> before = m_before ? m_before(folders.Path(node)) : std::nullopt;
    return GrowthColour(before, folders.input.size[node]);
}
