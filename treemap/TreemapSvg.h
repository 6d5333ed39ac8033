// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A laid-out treemap as SVG: each folder a group holding its tile and, nested inside, the tiles
// of what it holds; each tile a rect with a title (the folder's whole path, then what the tile
// stands for and its size) that a browser shows as a tooltip. Flat fills with outlines; folder
// names in their strips where they fit; a legend below the map when one is given.
//
// Text is the names' bytes as the window shows them (invalid UTF-8 as U+FFFD), escaped for
// XML. The writer only reads; the caller's labels are asked for the tiles' nodes only.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "treemap/TreemapColours.h"
#include "treemap/TreemapLayout.h"

// What the map's nodes are called and how they look. Threading: called from the writer's
// thread only.
class TreemapLabels {
public:
    // The folder's whole path (bytes; a folder's ends with "/").
    virtual std::string Path(uint32_t node) const = 0;
    // Its own name, as its name strip shows it.
    virtual std::string Name(uint32_t node) const = 0;
    // How many files lie directly in it.
    virtual uint64_t OwnFiles(uint32_t node) const = 0;
    // Its colour; `ownFiles`: of the tile of its own files.
    virtual uint32_t Colour(uint32_t node, bool ownFiles) const = 0;

protected:
    ~TreemapLabels() = default;
};

// The tooltip of a tile: its folder's whole path, then a line of what it holds and its size.
std::string TileTitle(const TreemapTiles& tiles, uint32_t tile, const TreemapLabels& labels);

// The height the legend adds below the map (0 without one).
float LegendHeight(const std::vector<TreemapLegendEntry>& legend);

// Writes the whole document. False when the stream failed.
bool WriteTreemapSvg(const TreemapTiles& tiles, const TreemapOptions& options,
                     const TreemapLabels& labels, const std::vector<TreemapLegendEntry>& legend,
                     std::ostream& out);
