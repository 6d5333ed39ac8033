// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One laid-out, painted treemap: what the pane's worker hands to the pane, whole, through a
// queued call. The pane shows the image as it is and answers clicks and tooltips from the
// tiles; it never changes a picture, it replaces it.
//
// Threading: made on the worker; from then on read on the user-interface thread only (the
// records it keeps alive are read through their atomics).

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/Baseline.h"
#include "platform/fs/SubfolderListing.h"
#include "treemap/TreemapColours.h"
#include "treemap/TreemapFolders.h"
#include "treemap/TreemapLayout.h"

struct TreemapPicture {
    uint64_t generation = 0;  // the request it answers
    std::string rootKey;      // the folder mapped (the pane's root or zoom)
    std::shared_ptr<const TreemapFolders> folders;
    std::shared_ptr<const TreemapTree> tree;
    TreemapOptions options;
    TreemapTiles tiles;
    std::vector<uint32_t> colours;   // per tile, 0xRRGGBB
    std::vector<std::string> types;  // per tile, coloured by type: its type (empty: unknown)
    TreemapColourBy colourBy = TreemapColourBy::Type;
    std::vector<TreemapLegendEntry> legend;
    BaselineRef baseline;  // coloured by growth: what the map compares with
    // Zoomed into a folder with few enough files: each of them, laid out in its files' tile
    // (node i + 1 is files[i]; node 0 the tile itself), with their colours.
    std::vector<ListedFile> files;
    TreemapTiles fileTiles;
    std::vector<uint32_t> fileColours;
    QImage image;         // the map and its legend, at the pane's size
    double layoutMs = 0;  // how long the copy and the layout took
    double paintMs = 0;
};
