// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-treemap-bench: the treemap's layout on generated trees, one core.
//
//   kestova-treemap-bench [--nodes N] [--rounds R]
//
// Lays out the benchmark's tree shape (a random recursive tree of N folders) and one folder of
// N subfolders in a full-HD map, R rounds each, and prints the best round, the tiles and the
// bytes a tile costs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/FolderStatsTable.h"
#include "tests/support/TreemapTrees.h"
#include "treemap/TreemapFolders.h"
#include "treemap/TreemapLayout.h"

#ifdef KESTOVA_TREEMAP_PAINT
#include <QGuiApplication>
#include <QPainter>

#include "charts/TreemapPainter.h"
#endif

namespace {

struct Options {
    uint32_t nodes = 1000000;
    unsigned rounds = 5;
};

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--nodes" || arg == "--rounds") && i + 1 < argc) {
            const unsigned long value = std::strtoul(argv[++i], nullptr, 10);
            if (value == 0) return false;
            if (arg == "--nodes")
                options.nodes = static_cast<uint32_t>(std::min(value, 0xFFFFFFF0UL));
            else
                options.rounds = static_cast<unsigned>(value);
        } else {
            return false;
        }
    }
    return true;
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double MeanAspect(const TreemapTiles& tiles)
{
    double sum = 0;
    for (size_t t = 1; t < tiles.Count(); ++t)
        sum += std::max(tiles.w[t], tiles.h[t]) / std::min(tiles.w[t], tiles.h[t]);
    return tiles.Count() > 1 ? sum / static_cast<double>(tiles.Count() - 1) : 0;
}

#ifdef KESTOVA_TREEMAP_PAINT
// The best of `rounds` paintings of the map into a full-HD image, cushioned and flat.
void MeasurePaint(const TreemapTiles& tiles, unsigned rounds)
{
    TreemapPicture picture;
    picture.options = TreemapOptions{1920, 1080, TreemapOrder::Squarified, 14, 1, 3};
    picture.tiles = tiles;
    for (size_t t = 0; t < tiles.Count(); ++t)
        picture.colours.push_back(TypeColour(std::to_string(t % 7)));
    picture.legend = AgeLegend();
    TreemapPaintSource source;
    source.name = [](uint32_t node) { return QString::number(node); };
    for (const bool cushion : {true, false}) {
        TreemapStyle style;
        style.cushion = cushion;
        double best = 1e300, repaint = 1e300;
        QImage image;
        for (unsigned r = 0; r < rounds; ++r) {
            const auto start = std::chrono::steady_clock::now();
            image = PaintTreemap(picture, style, source);
            best = std::min(best, Milliseconds(std::chrono::steady_clock::now() - start));
        }
        // What the pane's paint event does with it on the user-interface thread.
        QImage screen(image.size(), QImage::Format_RGB32);
        for (unsigned r = 0; r < rounds; ++r) {
            const auto start = std::chrono::steady_clock::now();
            QPainter painter(&screen);
            painter.drawImage(QPointF(0, 0), image);
            painter.setPen(QPen(Qt::blue, 3));
            painter.drawRect(QRectF(100.5, 100.5, 400, 300));
            painter.end();
            repaint = std::min(repaint, Milliseconds(std::chrono::steady_clock::now() - start));
        }
        std::printf(
            "paint: %.1f ms on the worker, %.1f ms to repaint the pane (1920x1080, %s, %zu "
            "tiles)\n",
            best, repaint, cushion ? "cushions" : "flat", tiles.Count());
    }
}
#endif

// The best of `rounds` layouts: the index built from the copy, then the tiles.
TreemapTiles Measure(const char* what, const TreemapInput& input, TreemapOrder order,
                     unsigned rounds)
{
    TreemapOptions options{1920, 1080, order, 14, 1, 3};
    double best = 1e300;
    TreemapTiles tiles;
    for (unsigned r = 0; r < rounds; ++r) {
        TreemapInput copy = input;
        const auto start = std::chrono::steady_clock::now();
        const TreemapTree tree(std::move(copy));
        tiles = LayOutTreemap(tree, options);
        best = std::min(best, Milliseconds(std::chrono::steady_clock::now() - start));
    }
    std::printf(
        "%s, %s: layout %u nodes: %.1f ms (%zu tiles, %.1f bytes per tile, mean aspect %.2f)\n",
        what, order == TreemapOrder::Squarified ? "squarified" : "ordered", input.Count(), best,
        tiles.Count(), tiles.BytesPerTile(), MeanAspect(tiles));
    return tiles;
}

// The pane's worker copies the folders from the statistics table before it lays them out: the
// best of `rounds` copies of a table holding the input's tree.
void MeasureCopy(const TreemapInput& input, unsigned rounds)
{
    FolderStatsTable table;
    std::vector<FolderStatsRef> records(input.Count());
    for (uint32_t i = 0; i < input.Count(); ++i) {
        records[i] = std::make_shared<FolderStats>();
        FolderTotals totals;
        totals.allocated = CInt64::FromBits(input.size[i]);
        totals.bytes = totals.allocated;
        records[i]->total.Add(totals);
        if (i == 0)
            table.Set("/bench/", records[0]);
        else
            table.SetChild(records[input.parent[i]], "f" + std::to_string(i), records[i]);
    }
    double best = 1e300;
    size_t copied = 0;
    for (unsigned r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const TreemapFolders folders = CopyTreemapFolders(table, "/bench/");
        best = std::min(best, Milliseconds(std::chrono::steady_clock::now() - start));
        copied = folders.records.size();
    }
    std::printf("copy %zu folders from the statistics table (the pane's worker): %.1f ms\n", copied,
                best);
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef KESTOVA_TREEMAP_PAINT
    QGuiApplication app(argc, argv);  // fonts for the names
#endif
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: kestova-treemap-bench [--nodes N] [--rounds R]\n");
        return 2;
    }
    const TreemapInput random = treemap_trees::RandomTree(options.nodes);
    const TreemapInput flat = treemap_trees::FlatTree(options.nodes - 1);
    MeasureCopy(random, std::min(options.rounds, 3u));
    for (const TreemapOrder order : {TreemapOrder::Squarified, TreemapOrder::Ordered}) {
        const TreemapTiles tiles = Measure("benchmark tree", random, order, options.rounds);
        Measure("one folder", flat, order, options.rounds);
#ifdef KESTOVA_TREEMAP_PAINT
        if (order == TreemapOrder::Squarified) MeasurePaint(tiles, options.rounds);
#else
        (void)tiles;
#endif
    }
    return 0;
}
