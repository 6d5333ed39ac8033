// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tests/support/TreemapTrees.h"
#include "treemap/TreemapLayout.h"

using namespace treemap_trees;

namespace {

// Checks the tiles LayOutTreemap produces for trees built in memory. A TreemapInput lists folders
// by parent index, TreemapTree takes it over and validates it, and LayOutTreemap turns it into
// parallel arrays indexed by tile, with tile 0 for the folder the map starts at. Tile numbers and
// node numbers are separate: tiles.node leads from a tile to its folder and tiles.parent to the
// enclosing tile. ExpectInvariants holds the geometry rules that several tests share, while the
// rest pin order, gathering, hit testing and the handling of bad input.
constexpr double kEpsilon = 0.01;

// Every tile inside its parent's content, siblings apart, each area its share of that content
// (within a pixel's rounding), and the siblings filling the content together.
void ExpectInvariants(const TreemapTree& tree, const TreemapTiles& tiles,
                      const TreemapOptions& options)
{
    std::map<uint32_t, std::vector<uint32_t>> siblings;
    // Tile 0 is the outermost one and has no siblings, so grouping starts at 1.
    for (uint32_t t = 1; t < tiles.Count(); ++t) siblings[tiles.parent[t]].push_back(t);
    for (auto& [parent, list] : siblings) {
        ASSERT_LT(parent, tiles.Count());
        const TreemapRect content = ContentRect(tiles.Rect(parent), options);
        const double contentArea = static_cast<double>(content.w) * content.h;
        uint64_t total = 0;
        // The parent is a tile index here, so it has to go through tiles.node before the tree can
        // be asked for children.
        for (uint32_t c : tree.Children(tiles.node[parent])) total += tree.Size(c);
        // A folder's size can exceed the sum of its subfolders by its own files. With size 600 and
        // one subfolder of 200 the total is 600, so the subfolder is due a third of the content,
        // not all of it.
        total = std::max(total, tree.Size(tiles.node[parent]));
        double areaSum = 0;
        for (uint32_t t : list) {
            const TreemapRect r = tiles.Rect(t);
            ASSERT_GE(r.x, content.x - kEpsilon) << "tile " << t;
            ASSERT_GE(r.y, content.y - kEpsilon) << "tile " << t;
            ASSERT_LE(r.x + r.w, content.x + content.w + kEpsilon) << "tile " << t;
            ASSERT_LE(r.y + r.h, content.y + content.h + kEpsilon) << "tile " << t;
            const double area = static_cast<double>(r.w) * r.h;
            const double share =
                static_cast<double>(tiles.bytes[t]) / static_cast<double>(total) * contentArea;
            // An edge that is off by kEpsilon changes the area in proportion to the side's length,
            // so the slack grows with the tile: 100 by 50 pixels allows 0.5 * 150 * 0.01 + 0.01 =
            // 0.76 square pixels.
            ASSERT_NEAR(area, share, 0.5 * (r.w + r.h) * kEpsilon + kEpsilon) << "tile " << t;
            areaSum += area;
        }
        // At most one gathering too small to draw leaves its area to the folder's background.
        const double hidden = static_cast<double>(options.minSide) * options.minSide;
        EXPECT_LE(areaSum, contentArea * (1 + 1e-4) + kEpsilon) << "parent tile " << parent;
        // Only the lower bound allows for the hidden gathering: with minSide 3 the tiles may fall
        // 9 square pixels short, but they may not exceed the content beyond rounding.
        EXPECT_GE(areaSum, contentArea * (1 - 1e-4) - hidden - kEpsilon)
            << "parent tile " << parent;
        // No two siblings overlap: a sweep along x.
        std::sort(list.begin(), list.end(),
                  [&](uint32_t a, uint32_t b) { return tiles.x[a] < tiles.x[b]; });
        // The list is sorted by left edge, so the inner loop can stop at the first tile that
        // starts at or beyond a's right edge, as later ones start no further left. The pairs that
        // remain overlap in x and must therefore be apart in y. This keeps a folder with thousands
        // of tiles from being compared pair by pair.
        for (size_t i = 0; i < list.size(); ++i) {
            const TreemapRect a = tiles.Rect(list[i]);
            for (size_t j = i + 1; j < list.size() && tiles.x[list[j]] < a.x + a.w - kEpsilon;
                 ++j) {
                const TreemapRect b = tiles.Rect(list[j]);
                const bool apart = b.y >= a.y + a.h - kEpsilon || a.y >= b.y + b.h - kEpsilon;
                ASSERT_TRUE(apart) << "tiles " << list[i] << " and " << list[j] << " overlap";
            }
        }
    }
}

// The average of longer side over shorter side, so 1 is a square and a 40 by 20 tile counts as 2.
// It needs at least one tile besides tile 0, because it divides by Count() - 1.
double MeanAspect(const TreemapTiles& tiles)
{
    double sum = 0;
    for (size_t t = 1; t < tiles.Count(); ++t)
        sum += std::max(tiles.w[t], tiles.h[t]) / std::min(tiles.w[t], tiles.h[t]);
    return sum / static_cast<double>(tiles.Count() - 1);
}

// One layout to check. The tree is given as a function, not as a value, so that a large one is
// built only when its case runs and is released before the next.
struct Case {
    const char* name;
    TreemapInput (*make)();
    TreemapOptions options;
};

TreemapInput Random2k()
{
    return RandomTree(2000, 3);
}
TreemapInput Random50k()
{
    return RandomTree(50000, 7);
}
TreemapInput Flat100k()
{
    return FlatTree(100000, 5);
}
TreemapInput Chain()
{
    TreemapInput input;  // a folder inside a folder, 300 deep, each with a few files
    input.Add(TreemapInput::kNoParent, 10);
    // Node i hangs under node i - 1, so parents come before children as the input requires, and
    // node 299 is the innermost.
    for (uint32_t i = 1; i < 300; ++i) input.Add(i - 1, 10);
    SumUp(input);
    return input;
}

}  // namespace

TEST(TreemapLayoutTest, TilesLieInsideTheirParentApartAndSizedByShare)
{
    // The cases vary tree shape, order and headers. The two flat ones press 100,000 children into
    // 800 * 600 = 480,000 square pixels, under 5 each on average, which is where rounding and
    // gathering are tested hardest.
    const Case cases[] = {
        {"random squarified", Random2k, {1920, 1080, TreemapOrder::Squarified, 0, 0, 3}},
        {"random ordered, headers", Random2k, {1920, 1080, TreemapOrder::Ordered, 14, 1, 3}},
        {"large squarified, headers", Random50k, {1024, 768, TreemapOrder::Squarified, 12, 1, 4}},
        {"one folder of 100,000", Flat100k, {800, 600, TreemapOrder::Squarified, 0, 0, 2}},
        {"one folder of 100,000, ordered", Flat100k, {800, 600, TreemapOrder::Ordered, 0, 0, 2}},
        {"a chain of folders", Chain, {640, 480, TreemapOrder::Squarified, 10, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TreemapTree tree(c.make());
        const TreemapTiles tiles = LayOutTreemap(tree, c.options);
        // With tile 0 alone, ExpectInvariants would have no siblings to look at and would pass
        // without checking anything.
        ASSERT_GT(tiles.Count(), 1u);
        ExpectInvariants(tree, tiles, c.options);
        EXPECT_LE(tiles.BytesPerTile(), 40.0);
    }
}

TEST(TreemapLayoutTest, SquarifiedTilesAreNearlySquareOnTheBenchmarkTree)
{
    const TreemapTree tree(RandomTree(1000000, 1));
    const TreemapTiles tiles = LayOutTreemap(tree, {1920, 1080, TreemapOrder::Squarified, 0, 0, 3});
    // This bounds the mean only; single tiles may be longer and thinner.
    EXPECT_LT(MeanAspect(tiles), 2.0);
    EXPECT_LE(tiles.BytesPerTile(), 40.0);
}

TEST(TreemapLayoutTest, SmallChildrenAreGatheredIntoOneTileThatSaysWhatItHolds)
{
    TreemapInput input;
    input.Add(TreemapInput::kNoParent, 0);
    for (int i = 0; i < 4; ++i) input.Add(0, 1000000);
    for (int i = 0; i < 1204; ++i) input.Add(0, 10);
    // Set after the children are added, as the root was entered with 0. The total of 4,012,047
    // bytes shares 120,000 square pixels, so a 10-byte child is due about 0.3 of one, far below
    // the 4 by 4 minimum, while the gathered rest gets about 360.
    input.size[0] = 4 * 1000000 + 1204 * 10 + 7;  // 7 bytes of the folder's own files
    const TreemapTree tree(std::move(input));
    const TreemapOptions options{400, 300, TreemapOrder::Squarified, 0, 0, 4};
    const TreemapTiles tiles = LayOutTreemap(tree, options);
    ASSERT_EQ(tiles.Count(), 1u + 4u + 1u);
    // If no tile is a More tile, this yields the length of the array, and the assertion below
    // stops the test before that is used as an index.
    const uint32_t more = static_cast<uint32_t>(
        std::find(tiles.kind.begin(), tiles.kind.end(), TileKind::More) - tiles.kind.begin());
    ASSERT_LT(more, tiles.Count());
    // The count covers subfolders only; the 7 bytes of own files add to the tile's bytes but not
    // to its count.
    EXPECT_EQ(tiles.count[more], 1204u);
    EXPECT_EQ(tiles.bytes[more], 1204u * 10u + 7u);
    // A gathering stands for no single child, so it carries the node of the folder it belongs to.
    EXPECT_EQ(tiles.node[more], 0u);
    ExpectInvariants(tree, tiles, options);
}

TEST(TreemapLayoutTest, AFolderWithSubfoldersShowsItsOwnFilesAsOneTile)
{
    TreemapInput input;
    input.Add(TreemapInput::kNoParent, 600);
    input.Add(0, 200);  // a subfolder; the other 400 bytes are the folder's own files
    const TreemapTree tree(std::move(input));
    const TreemapTiles tiles = LayOutTreemap(tree, {300, 200});
    // Tile 0, the folder's own files and the subfolder.
    ASSERT_EQ(tiles.Count(), 3u);
    EXPECT_EQ(tiles.kind[1], TileKind::Files);  // the larger first
    EXPECT_EQ(tiles.bytes[1], 400u);
    EXPECT_EQ(tiles.kind[2], TileKind::Folder);
    EXPECT_EQ(tiles.node[2], 1u);
}

// The ordered layout keeps the tree's order whatever the sizes, so that two scans of a folder
// whose sizes changed map its folders in the same sequence; squarified follows the sizes.
TEST(TreemapLayoutTest, TheOrderedLayoutKeepsTheTreeOrderWhenSizesChange)
{
    for (const uint64_t seed : {1u, 2u}) {
        const TreemapTree tree(FlatTree(40, seed));
        const TreemapTiles ordered =
            LayOutTreemap(tree, {800, 600, TreemapOrder::Ordered, 0, 0, 1});
        // Only Folder tiles are collected: a Files or More tile carries its parent's node, 0 here,
        // which would break the rising sequence without any folder being out of order.
        std::vector<uint32_t> nodes;
        for (size_t t = 1; t < ordered.Count(); ++t)
            if (ordered.kind[t] == TileKind::Folder) nodes.push_back(ordered.node[t]);
        // Guards against a run so short that being sorted would prove little.
        ASSERT_GT(nodes.size(), 10u);
        EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()));
        const TreemapTiles squarified =
            LayOutTreemap(tree, {800, 600, TreemapOrder::Squarified, 0, 0, 1});
        // In a flat tree the tiles after tile 0 are all siblings, so their bytes must form one
        // descending run, gathered tile included.
        EXPECT_TRUE(
            std::is_sorted(squarified.bytes.begin() + 1, squarified.bytes.end(), std::greater<>()));
    }
}

TEST(TreemapLayoutTest, TheSameFiguresGiveTheSameMap)
{
    const TreemapTree tree(RandomTree(20000, 9));
    const TreemapOptions options{1000, 700, TreemapOrder::Squarified, 12, 1, 3};
    const TreemapTiles a = LayOutTreemap(tree, options), b = LayOutTreemap(tree, options);
    // Compared exactly, without kEpsilon: a repeated layout has to agree to the last bit.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.node, b.node);
}

TEST(TreemapLayoutTest, HitTestingFindsTheDeepestTile)
{
    const TreemapTree tree(RandomTree(3000, 4));
    const TreemapTiles tiles = LayOutTreemap(tree, {640, 480, TreemapOrder::Squarified, 12, 1, 3});
    for (uint32_t t = 0; t < tiles.Count(); t += 17) {
        // The centre of a folder's tile is often covered by a tile inside it, so the hit need not
        // be t itself.
        const float cx = tiles.x[t] + tiles.w[t] / 2, cy = tiles.y[t] + tiles.h[t] / 2;
        const uint32_t hit = tiles.TileAt(cx, cy);
        ASSERT_NE(hit, TreemapTiles::kNoTile);
        // The hit is the tile or one inside it.
        uint32_t up = hit;
        while (up != TreemapTiles::kNoTile && up != t) up = tiles.parent[up];
        // The climb ends at t or, if the hit lies outside t, runs past tile 0 to kNoTile and fails
        // here.
        EXPECT_EQ(up, t);
    }
    EXPECT_EQ(tiles.TileAt(-1, 5), TreemapTiles::kNoTile);
    EXPECT_EQ(tiles.TileOfNode(0), 0u);
}

TEST(TreemapLayoutTest, AnInputThatBreaksItsContractMapsNothing)
{
    // Node 1 names node 2 as its parent before node 2 exists, which breaks the rule that parents
    // come first.
    TreemapInput input;
    input.Add(TreemapInput::kNoParent, 10);
    input.Add(2, 5);  // a parent after its child
    input.Add(0, 5);
    const TreemapTree tree(std::move(input));
    EXPECT_FALSE(tree.Error().empty());
    EXPECT_EQ(LayOutTreemap(tree, {100, 100}).Count(), 0u);
    // The tree is well formed this time; it is the last argument, 99, that has to leave the map
    // empty.
    EXPECT_EQ(LayOutTreemap(TreemapTree(RandomTree(10)), {100, 100}, 99).Count(), 0u);
}
