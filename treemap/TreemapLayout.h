// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Treemap layouts: every folder a rectangle whose area is its share of its parent's content,
// its children nested inside it, laid out by the squarified algorithm (Bruls, Huizing and van
// Wijk: children largest first, rows along the shorter side while the worst aspect ratio
// improves) or by the same rows over the children in the tree's own order ("ordered": the
// stable choice, so that two scans of one folder can be compared by eye).
//
// Nothing grey: a folder's children whose tiles would be smaller than minSide x minSide are
// gathered into one tile ("1,204 more: 3.1 MB"), and its own files are one tile of their own.
// Gathered children too small even together keep their area as the folder's background, not
// a sliver of a tile. A folder tile smaller than that is not subdivided. So a map of a million
// folders on a full-HD pane holds at most a few hundred thousand tiles, and laying it out costs
// mostly a partition of each folder's children, not a sort of them all.
//
// Tiles come in flat arrays (38 bytes a tile), parents before children, each level after the
// one above it: painting in index order draws a folder before what is inside it, and the last
// tile that holds a point is the deepest one there.
//
// Threading: a pure function of its arguments; run it on a worker.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "treemap/TreemapTree.h"

enum class TreemapOrder : uint8_t { Squarified, Ordered };

struct TreemapOptions {
    float width = 800;
    float height = 600;
    TreemapOrder order = TreemapOrder::Squarified;
    // A folder's name strip along its top edge, given to a folder tile at least three strips
    // tall and wide (0: no strips).
    float header = 0;
    // A folder's outline: its content is inset by this much on each side.
    float padding = 0;
    // Tiles that would be smaller than minSide x minSide are gathered.
    float minSide = 3;
};

enum class TileKind : uint8_t {
    Folder,  // node is the folder
    Files,   // node's own files
    More,    // node's children too small to draw, and its own files when they are too
};

struct TreemapRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const
    {
        return px >= x && py >= y && px < x + w && py < y + h;
    }
};

struct TreemapTiles {
    static constexpr uint32_t kNoTile = 0xFFFFFFFFu;

    std::vector<float> x, y, w, h;
    std::vector<uint32_t> node;    // the folder the tile shows (for Files and More: whose)
    std::vector<uint32_t> parent;  // the tile of the enclosing folder; kNoTile for the root
    std::vector<uint64_t> bytes;   // what the tile's area stands for
    std::vector<uint32_t> count;   // More: how many folders it gathers; otherwise 0
    std::vector<TileKind> kind;
    std::vector<uint8_t> depth;  // levels below the map's root, at most 255

    size_t Count() const { return x.size(); }
    TreemapRect Rect(size_t tile) const { return {x[tile], y[tile], w[tile], h[tile]}; }
    // The deepest tile that holds the point, or kNoTile.
    uint32_t TileAt(float px, float py) const;
    // The Folder tile of `node`, or kNoTile when the map does not show it.
    uint32_t TileOfNode(uint32_t node) const;
    // Bytes the arrays hold, divided by the tiles.
    double BytesPerTile() const;
};

// Lays out the map of `root` (a node of `tree`) in options.width x options.height.
TreemapTiles LayOutTreemap(const TreemapTree& tree, const TreemapOptions& options,
                           uint32_t root = 0);

// Where a folder tile's children go: inside its outline, below its name strip. Empty (w or h
// zero) when the tile is too small to hold children.
TreemapRect ContentRect(const TreemapRect& folder, const TreemapOptions& options);
// True when the folder tile is given a name strip.
bool HasHeader(const TreemapRect& folder, const TreemapOptions& options);
