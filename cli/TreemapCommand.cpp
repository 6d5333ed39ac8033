// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/TreemapCommand.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "cli/SnapshotCommands.h"
#include "engine/FileSummaryStore.h"
#include "history/Baseline.h"
#include "treemap/TreemapColouring.h"
#include "treemap/TreemapFolders.h"
#include "treemap/TreemapSvg.h"

namespace {

// Draws the folders below a key as a treemap in an SVG file. The folders are copied out of the
// scan's table, a colouring is prepared by type, growth or another choice, the tiles are laid out,
// and the SVG writer asks FolderLabels for texts and colours by node number. FolderLabels keeps
// references, so the folders and the colouring must outlive it.
class FolderLabels : public TreemapLabels {
public:
    FolderLabels(const TreemapFolders& folders, const TreemapColouring& colouring)
        : m_folders(folders), m_colouring(colouring)
    {
    }

    std::string Path(uint32_t node) const override { return m_folders.Path(node); }
    std::string Name(uint32_t node) const override
    {
        // Node 0 is the top folder, labelled with its whole key; the others show their own name.
        return node == 0 ? m_folders.rootKey : m_folders.records[node]->Name();
    }
    uint64_t OwnFiles(uint32_t node) const override
    {
        return m_folders.records[node]->own.Snapshot().files;
    }
    uint32_t Colour(uint32_t node, bool ownFiles) const override
    {
        return m_colouring.Colour(m_folders, node, ownFiles);
    }

private:
    const TreemapFolders& m_folders;
    const TreemapColouring& m_colouring;
};

}  // namespace

int WriteTreemapFile(const StatisticsDocument& document, const std::string& key,
                     const ScanCommandLine& line, int64_t beforeMs, std::ostream& err)
{
    TreemapFolders folders = CopyTreemapFolders(document.Session()->m_folderStats, key);
    TreemapColouring colouring(line.treemapColour, CurrentFileTime());
    if (line.treemapColour == TreemapColourBy::Type)
        colouring.UseTypesOf(document.Session()->m_fileSummaries, key);
    std::shared_ptr<const Baseline> baseline;
    if (line.treemapColour == TreemapColourBy::Growth) {
        SnapshotTree tree;
        // Without --compare the newest earlier snapshot serves. A failure returns before the
        // output file is opened, so an existing file keeps its contents.
        if (!LoadBaseline(line, line.compare.empty() ? "latest" : line.compare, key, beforeMs, tree,
                          err))
            return 1;
        baseline = std::make_shared<const Baseline>(std::move(tree));
        // The closure shares ownership, so the baseline lives as long as the colouring may call
        // it.
        colouring.UseBaseline(
            [baseline](const std::string& path) { return baseline->TakenBy(path); });
    }
    const FolderLabels labels(folders, colouring);
    TreemapOptions options;
    options.width = static_cast<float>(line.treemapWidth);
    options.height = static_cast<float>(line.treemapHeight);
    options.header = 14;
    options.padding = 1;
    const TreemapTree tree(folders.input);
    const TreemapTiles tiles = LayOutTreemap(tree, options);
    // Opening empties an existing file, so it waits until the layout is done.
    std::ofstream file(line.treemapFile, std::ios::binary | std::ios::trunc);
    if (!file) {
        err << "kestova-scan: cannot write " << line.treemapFile << ": " << std::strerror(errno)
            << '\n';
        return 1;
    }
    if (WriteTreemapSvg(tiles, options, labels, colouring.Legend(), file)) {
        // Closing flushes the last buffered bytes and can itself fail, on a full disk for
        // instance, so the stream is tested afterwards.
        file.close();
        if (file) return 0;
    }
    // Saved first, because std::remove may overwrite errno before the message is made.
    const int error = errno;
    // A partly written file is not left behind.
    std::remove(line.treemapFile.c_str());
    err << "kestova-scan: cannot write " << line.treemapFile << ": " << std::strerror(error)
        << '\n';
    return 1;
}
