// SPDX-License-Identifier: GPL-3.0-or-later

#include "treemap/TreemapLayout.h"

#include <algorithm>
#include <cmath>

namespace {

struct Item {
    uint64_t bytes;
    uint32_t node;
    uint32_t count;
    TileKind kind;
    // False for gathered children too small even together to draw: their area stays part of
    // the folder's own background instead of a sliver of a tile.
    bool shown = true;
};

// Largest first; equal sizes in the tree's order, so that a layout is the same every time.
bool LargerFirst(const Item& a, const Item& b)
{
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.node < b.node;
}

// The worse of the longest and the shortest item's aspect ratio in a row of total area `sum`
// along a side of length `side`.
double Worst(double sum, double smallest, double largest, double side)
{
    const double s2 = sum * sum, w2 = side * side;
    return std::max(w2 * largest / s2, s2 / (w2 * smallest));
}

class Builder {
public:
    Builder(const TreemapTree& tree, const TreemapOptions& options)
        : m_tree(tree), m_options(options)
    {
        m_minArea = static_cast<double>(options.minSide) * options.minSide;
    }

    TreemapTiles Run(uint32_t root)
    {
        if (root >= m_tree.Count()) return std::move(m_tiles);
        Emit({0, 0, m_options.width, m_options.height},
             {m_tree.Size(root), root, 0, TileKind::Folder}, TreemapTiles::kNoTile, 0);
        // Breadth first over the tiles themselves: each folder tile's children are appended.
        for (size_t t = 0; t < m_tiles.Count(); ++t)
            if (m_tiles.kind[t] == TileKind::Folder) Subdivide(static_cast<uint32_t>(t));
        Trim();
        return std::move(m_tiles);
    }

private:
    // The arrays grew by doubling: give back what no tile uses, for the bytes a tile costs.
    void Trim()
    {
        auto trim = [](auto& v) { v.shrink_to_fit(); };
        trim(m_tiles.x), trim(m_tiles.y), trim(m_tiles.w), trim(m_tiles.h);
        trim(m_tiles.node), trim(m_tiles.parent), trim(m_tiles.bytes), trim(m_tiles.count);
        trim(m_tiles.kind), trim(m_tiles.depth);
    }

    void Emit(const TreemapRect& r, const Item& item, uint32_t parent, uint8_t depth)
    {
        m_tiles.x.push_back(r.x);
        m_tiles.y.push_back(r.y);
        m_tiles.w.push_back(r.w);
        m_tiles.h.push_back(r.h);
        m_tiles.node.push_back(item.node);
        m_tiles.parent.push_back(parent);
        m_tiles.bytes.push_back(item.bytes);
        m_tiles.count.push_back(item.count);
        m_tiles.kind.push_back(item.kind);
        m_tiles.depth.push_back(depth);
    }

    void Subdivide(uint32_t tile)
    {
        const uint32_t node = m_tiles.node[tile];
        const auto children = m_tree.Children(node);
        if (children.empty()) return;
        const TreemapRect content = ContentRect(m_tiles.Rect(tile), m_options);
        const double area = static_cast<double>(content.w) * content.h;
        if (area < 2 * m_minArea) return;
        if (!GatherItems(node, children, area)) return;
        const uint8_t depth = static_cast<uint8_t>(std::min(m_tiles.depth[tile] + 1, 255));
        Squarify(content, tile, depth);
    }

    // The folder's items, large enough to draw, into m_items, with the scale of their areas;
    // false when there is nothing to subdivide into.
    bool GatherItems(uint32_t node, std::span<const uint32_t> children, double area)
    {
        uint64_t sum = 0;
        for (uint32_t c : children) sum += m_tree.Size(c);
        const uint64_t total = std::max(sum, m_tree.Size(node));
        if (total == 0) return false;
        m_scale = area / static_cast<double>(total);
        const double threshold = m_minArea / m_scale;
        m_items.clear();
        Item more{0, node, 0, TileKind::More};
        for (uint32_t c : children) {
            const uint64_t bytes = m_tree.Size(c);
            if (static_cast<double>(bytes) >= threshold && bytes > 0) {
                m_items.push_back({bytes, c, 0, TileKind::Folder});
            } else {
                more.bytes += bytes;
                ++more.count;
            }
        }
        if (m_options.order == TreemapOrder::Squarified)
            std::sort(m_items.begin(), m_items.end(), LargerFirst);
        const uint64_t own = total - sum;
        if (static_cast<double>(own) >= threshold)
            Place({own, node, 0, TileKind::Files});
        else
            more.bytes += own;
        more.shown = static_cast<double>(more.bytes) >= threshold;
        if (more.bytes > 0) Place(more);
        // A folder whose content would be one tile of its own files shows as itself; one whose
        // folders are all too small holds the tile that says so.
        return !m_items.empty() && !(m_items.size() == 1 && m_items[0].kind == TileKind::Files) &&
               !(m_items.size() == 1 && !m_items[0].shown);
    }

    // Squarified: in size order; ordered: after the folders, files first.
    void Place(const Item& item)
    {
        if (m_options.order == TreemapOrder::Ordered) {
            m_items.push_back(item);
            return;
        }
        m_items.insert(std::upper_bound(m_items.begin(), m_items.end(), item, LargerFirst), item);
    }

    // Rows along the shorter side of what is left, each grown while its worst aspect ratio
    // improves; the last row takes what is left, so rounding never leaves a gap.
    void Squarify(TreemapRect rect, uint32_t parent, uint8_t depth)
    {
        double x = rect.x, y = rect.y, w = rect.w, h = rect.h;
        const size_t n = m_items.size();
        size_t i = 0;
        while (i < n) {
            const double side = std::min(w, h);
            double sum = Area(i), smallest = sum, largest = sum;
            double worst = Worst(sum, smallest, largest, side);
            size_t j = i + 1;
            for (; j < n; ++j) {
                const double a = Area(j);
                const double next =
                    Worst(sum + a, std::min(smallest, a), std::max(largest, a), side);
                if (next > worst) break;
                sum += a;
                smallest = std::min(smallest, a);
                largest = std::max(largest, a);
                worst = next;
            }
            const bool last = j == n;
            const bool column = w >= h;  // the row stands along the left edge
            double thickness = sum / side;
            if (last) thickness = column ? w : h;
            double along = column ? y : x;
            const double end = column ? y + h : x + w;
            for (size_t k = i; k < j; ++k) {
                double length = Area(k) / thickness;
                if (k + 1 == j) length = end - along;
                const TreemapRect r = column ? TreemapRect{F(x), F(along), F(thickness), F(length)}
                                             : TreemapRect{F(along), F(y), F(length), F(thickness)};
                if (m_items[k].shown) Emit(r, m_items[k], parent, depth);
                along += length;
            }
            if (column) {
                x += thickness;
                w -= thickness;
            } else {
                y += thickness;
                h -= thickness;
            }
            i = j;
        }
    }

    double Area(size_t k) const { return static_cast<double>(m_items[k].bytes) * m_scale; }
    static float F(double v) { return static_cast<float>(v); }

    const TreemapTree& m_tree;
    const TreemapOptions& m_options;
    double m_minArea = 9;
    double m_scale = 0;
    std::vector<Item> m_items;
    TreemapTiles m_tiles;
};

}  // namespace

TreemapTiles LayOutTreemap(const TreemapTree& tree, const TreemapOptions& options, uint32_t root)
{
    return Builder(tree, options).Run(root);
}

bool HasHeader(const TreemapRect& folder, const TreemapOptions& options)
{
    const float strip = options.header;
    return strip > 0 && folder.h >= 3 * strip && folder.w >= 3 * strip;
}

TreemapRect ContentRect(const TreemapRect& folder, const TreemapOptions& options)
{
    const float pad = options.padding;
    const float top = HasHeader(folder, options) ? options.header : 0;
    TreemapRect r{folder.x + pad, folder.y + pad + top, folder.w - 2 * pad,
                  folder.h - 2 * pad - top};
    if (r.w < options.minSide || r.h < options.minSide) return {folder.x, folder.y, 0, 0};
    return r;
}

uint32_t TreemapTiles::TileAt(float px, float py) const
{
    for (size_t t = Count(); t-- > 0;)
        if (Rect(t).Contains(px, py)) return static_cast<uint32_t>(t);
    return kNoTile;
}

uint32_t TreemapTiles::TileOfNode(uint32_t wanted) const
{
    for (size_t t = 0; t < Count(); ++t)
        if (node[t] == wanted && kind[t] == TileKind::Folder) return static_cast<uint32_t>(t);
    return kNoTile;
}

double TreemapTiles::BytesPerTile() const
{
    if (Count() == 0) return 0;
    const size_t held =
        (x.capacity() + y.capacity() + w.capacity() + h.capacity()) * sizeof(float) +
        (node.capacity() + parent.capacity() + count.capacity()) * sizeof(uint32_t) +
        this->bytes.capacity() * sizeof(uint64_t) + kind.capacity() + depth.capacity();
    return static_cast<double>(held) / static_cast<double>(Count());
}
