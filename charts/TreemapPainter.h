// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Paints a laid-out treemap into an image: folders that hold tiles as their name strips and
// outlines, the other tiles in their colours, flat with outlines or cushion-shaded (each
// level of folders adds a ridge to the surface of what it holds, lit from the upper left, as
// van Wijk and van de Wetering's cushions are), folders still being scanned hatched, and the
// legend below. Outlines and text take the palette's colours, so that the map reads under a
// light palette and a dark one.
//
// Threading: any thread (it paints a QImage only); the fonts and palette are copies.

#include <QFont>
#include <QImage>
#include <QPalette>
#include <functional>
#include <string>

#include "charts/TreemapPicture.h"

struct TreemapStyle {
    bool cushion = true;
    QFont font;
    QPalette palette;
    qreal devicePixelRatio = 1;
};

// A folder's name as its strip shows it, what a tile that holds nothing says, and whether a
// folder's scan still runs.
struct TreemapPaintSource {
    std::function<QString(uint32_t node)> name;
    std::function<QString(uint32_t tile)> caption;
    std::function<bool(uint32_t node)> scanning;
};

// The picture's image: options.width x (options.height + legend) logical pixels.
QImage PaintTreemap(const TreemapPicture& picture, const TreemapStyle& style,
                    const TreemapPaintSource& source);
// More tiles over an image PaintTreemap made (a zoomed folder's files over its files' tile):
// `tiles` holds only tiles and their colours, in the same coordinates.
QImage PaintTreemapOver(QImage image, const TreemapPicture& tiles, const TreemapStyle& style,
                        const TreemapPaintSource& source);
