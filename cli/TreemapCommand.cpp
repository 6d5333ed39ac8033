#include "cli/TreemapCommand.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "cli/SnapshotCommands.h"
#include "engine/FileSummaryStore.h"
#include "history/Baseline.h"
#include "treemap/TreemapFolders.h"
#include "treemap/TreemapSvg.h"

namespace {

class FolderLabels : public TreemapLabels {
public:
    FolderLabels(const TreemapFolders& folders, TreemapColourBy by) : m_folders(folders), m_by(by) {}

    void UseTypes(MainTypeMap types) { m_types = std::move(types); }
    void UseBaseline(std::unique_ptr<Baseline> baseline) { m_baseline = std::move(baseline); }

    std::string Path(uint32_t node) const override { return m_folders.Path(node); }
    std::string Name(uint32_t node) const override
    {
        return node == 0 ? m_folders.rootKey : m_folders.records[node]->Name();
    }
    uint64_t OwnFiles(uint32_t node) const override { return m_folders.own[node].files; }
    uint32_t Colour(uint32_t node) const override
    {
        switch (m_by) {
        case TreemapColourBy::Type: {
            auto found = m_types.byFolder.find(FolderStatsTable::HashPath(Path(node)));
            return found == m_types.byFolder.end() ? kUnknownTypeColour : TypeColour(m_types.names[found->second]);
        }
        case TreemapColourBy::Age:
            return AgeColour(static_cast<int64_t>(WholeDaysOld(m_folders.total[node], m_now)));
        case TreemapColourBy::Growth: break;
        }
        const FolderTotals* before = m_baseline ? m_baseline->Find(Path(node), false) : nullptr;
        const uint64_t now = m_folders.input.size[node];
        return GrowthColour(before ? std::optional<uint64_t>(SizeWithOverhead(*before).Bits()) : std::nullopt, now);
    }

private:
    const TreemapFolders& m_folders;
    TreemapColourBy m_by;
    FileTime m_now = CurrentFileTime();
    MainTypeMap m_types;
    std::unique_ptr<Baseline> m_baseline;
};

// The legend: the map root's largest types, or the scale of age or growth.
std::vector<TreemapLegendEntry> Legend(const StatisticsDocument& document, const std::string& key, TreemapColourBy by)
{
    if (by == TreemapColourBy::Age) return AgeLegend();
    if (by == TreemapColourBy::Growth) return GrowthLegend();
    std::vector<TreemapLegendEntry> legend;
    for (const TypeTotals& type : document.Session()->m_fileSummaries.TypesOf(key).types) {
        if (legend.size() == 8) break;
        legend.push_back({type.type, TypeColour(type.type)});
    }
    return legend;
}

}  // namespace

int WriteTreemapFile(const StatisticsDocument& document, const std::string& key, const ScanCommandLine& line,
                     int64_t beforeMs, std::ostream& err)
{
    TreemapFolders folders = CopyTreemapFolders(document.Session()->m_folderStats, key);
    FolderLabels labels(folders, line.treemapColour);
    if (line.treemapColour == TreemapColourBy::Type)
        labels.UseTypes(document.Session()->m_fileSummaries.MainTypesBelow(key));
    if (line.treemapColour == TreemapColourBy::Growth) {
        SnapshotTree baseline;
        if (!LoadBaseline(line, line.compare.empty() ? "latest" : line.compare, key, beforeMs, baseline, err))
            return 1;
        labels.UseBaseline(std::make_unique<Baseline>(std::move(baseline)));
    }
    TreemapOptions options;
    options.width = static_cast<float>(line.treemapWidth);
    options.height = static_cast<float>(line.treemapHeight);
    options.header = 14;
    options.padding = 1;
    const TreemapTree tree(folders.input);
    const TreemapTiles tiles = LayOutTreemap(tree, options);
    std::ofstream file(line.treemapFile, std::ios::binary | std::ios::trunc);
    if (!file) {
        err << "kestova-scan: cannot write " << line.treemapFile << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    if (WriteTreemapSvg(tiles, options, labels, Legend(document, key, line.treemapColour), file)) {
        file.close();
        if (file) return 0;
    }
    const int error = errno;
    std::remove(line.treemapFile.c_str());
    err << "kestova-scan: cannot write " << line.treemapFile << ": " << std::strerror(error) << '\n';
    return 1;
}
