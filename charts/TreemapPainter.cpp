// SPDX-License-Identifier: GPL-3.0-or-later

#include "charts/TreemapPainter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "treemap/TreemapSvg.h"

namespace {

// Turns a laid-out, coloured picture into pixels in two passes. The first pass fills or shades the
// tiles straight into the image's scan lines, parents before children, so that a child covers its
// part of the parent and can build on its parent's surface. The second opens a QPainter on the
// same image and adds hatching, outlines, names and captions, and the legend when the image is a
// new one. Tile rectangles are in logical units throughout; the first pass scales them itself, the
// second lets the painter do it.
QColor Rgb(uint32_t colour)
{
    return QColor(static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>(colour & 0xFF));
}

// Half-open in device pixels: x1 and y1 are the first column and row outside, so a rectangle with
// x1 <= x0 paints nothing.
struct PixelRect {
    int x0, y0, x1, y1;
};

// Edges rounded once, the same way for every tile: neighbours share their edge, no gaps.
PixelRect Pixels(const TreemapRect& r, qreal scale)
{
    // The right edge is rounded from x + w, not from a rounded width. At scale 1.5 a tile at 10
    // with width 5 spans pixels 15 to 23 (22.5 rounds up), and its neighbour at 15 starts at 23
    // too.
    return {static_cast<int>(std::lround(r.x * scale)), static_cast<int>(std::lround(r.y * scale)),
            static_cast<int>(std::lround((r.x + r.w) * scale)),
            static_cast<int>(std::lround((r.y + r.h) * scale))};
}

// The cushion surface z = a*x^2 + b*x + c*y^2 + d*y over a tile: its parent's plus a ridge of
// its own, lower at each level.
struct Surface {
    // The constant term is left out, because shading needs the slopes alone: 2ax + b across and
    // 2cy + d down.
    float a = 0, b = 0, c = 0, d = 0;
};

// Adds the parabola k * (x - from) * (to - x), which is zero at both edges and highest in the
// middle. From 0 to 100 with height 0.3, k is 0.012, so a falls by 0.012 and b grows by 1.2: the
// slope is 1.2 at the left edge, 0 at 50 and -1.2 at the right edge. The edge slope is 4 * height
// whatever the tile's width, so small tiles look as curved as large ones.
void AddRidge(Surface& s, float from, float to, float height, bool horizontal)
{
    // An empty tile gets no ridge; its width would be the divisor below.
    if (to - from <= 0) return;
    const float k = 4 * height / (to - from);
    if (horizontal) {
        s.a -= k;
        s.b += k * (to + from);
    } else {
        s.c -= k;
        s.d += k * (to + from);
    }
}

// Paints one picture once: Run moves the finished image out. Picture, style and source are held by
// reference and must outlive the object, which both entry functions ensure by using a temporary
// within one expression.
class Painter {
public:
    Painter(const TreemapPicture& picture, const TreemapStyle& style,
            const TreemapPaintSource& source)
        : m_p(picture), m_style(style), m_source(source), m_scale(style.devicePixelRatio)
    {
    }

    // Into a new image, or over `base` (its own legend and background kept).
    QImage Run(QImage base = QImage())
    {
        const TreemapOptions& o = m_p.options;
        const float height = o.height + LegendHeight(m_p.legend);
        const bool over = !base.isNull();
        if (over) {
            m_image = std::move(base);
            // With a ratio other than 1 QPainter would scale by itself, on top of the explicit
            // scale below. The real ratio is put back once painting has ended.
            m_image.setDevicePixelRatio(1);
        } else {
            // Rounded up, so that a fractional logical size still gets its last partly covered
            // pixel.
            m_image = QImage(static_cast<int>(std::ceil(o.width * m_scale)),
                             static_cast<int>(std::ceil(height * m_scale)), QImage::Format_RGB32);
            // A new image's pixels are uninitialised, and tiles need not cover the legend strip.
            m_image.fill(m_style.palette.color(QPalette::Window));
        }
        m_surfaces.assign(m_p.tiles.Count(), Surface{});
        m_holds.assign(m_p.tiles.Count(), false);
        // Marks each tile that some other tile names as its parent. Counting starts at 1 because
        // tile 0 is the root and has none.
        for (size_t t = 1; t < m_p.tiles.Count(); ++t) m_holds[m_p.tiles.parent[t]] = true;
        // Ascending order matters: ShadeTile reads the parent's surface, so a parent must have a
        // lower index than its children.
        for (size_t t = 0; t < m_p.tiles.Count(); ++t) ShadeTile(static_cast<uint32_t>(t));
        QPainter painter(&m_image);
        painter.scale(m_scale, m_scale);
        // A separate pass, since a later tile's fill would otherwise cover lines and text already
        // drawn.
        for (size_t t = 0; t < m_p.tiles.Count(); ++t) {
            Outline(painter, static_cast<uint32_t>(t));
            Label(painter, static_cast<uint32_t>(t));
        }
        if (!over) Legend(painter, o.height);
        // The painter must let go of the image before the image is changed and moved out.
        painter.end();
        m_image.setDevicePixelRatio(m_scale);
        return std::move(m_image);
    }

private:
    void ShadeTile(uint32_t t)
    {
        const TreemapTiles& tiles = m_p.tiles;
        const TreemapRect r = tiles.Rect(t);
        // A copy of the parent's surface, so that siblings don't see each other's ridges.
        Surface s = t == 0 ? Surface{} : m_surfaces[tiles.parent[t]];
        // 0.3 for the root, 0.225 one level down, about 0.169 at the next: outer folders shape the
        // surface more than inner ones.
        const float h = 0.3f * std::pow(0.75f, static_cast<float>(tiles.depth[t]));
        AddRidge(s, r.x, r.x + r.w, h, true);
        AddRidge(s, r.y, r.y + r.h, h, false);
        // Stored before the early returns below, as a folder painted flat still passes its ridge
        // on to its children.
        m_surfaces[t] = s;
        const uint32_t colour = m_p.colours[t];
        // What stays visible of a holding folder is its header and padding; the children paint
        // over the rest.
        if (m_holds[t]) {
            Fill(Pixels(r, m_scale), Rgb(Darker(colour, 25)).rgb());
            return;
        }
        if (!m_style.cushion) {
            Fill(Pixels(r, m_scale), Rgb(colour).rgb());
            return;
        }
        Cushion(Pixels(r, m_scale), s, colour);
    }

    void Fill(const PixelRect& r, QRgb rgb)
    {
        // Clipping keeps the raw writes below inside the image, also when rounding pushes an edge
        // one pixel past it.
        const PixelRect c = Clip(r);
        for (int y = c.y0; y < c.y1; ++y) {
            // Writing whole QRgb values needs a 32-bit image format. Run creates one; a base image
            // has to bring one.
            QRgb* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            std::fill(line + c.x0, line + c.x1, rgb);
        }
    }

    PixelRect Clip(const PixelRect& r) const
    {
        return {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, m_image.width()),
                std::min(r.y1, m_image.height())};
    }

    // Lambert shading of the surface's normal, light from the upper left and the viewer.
    void Cushion(const PixelRect& r, const Surface& s, uint32_t colour)
    {
        constexpr float kAmbient = 0.55f, kDiffuse = 0.55f;
        const float lx = 0.09759f, ly = 0.19518f, lz = 0.9759f;  // normalised (1, 2, 10)
        // Kept as floats so that the channels are multiplied unrounded and cut to integers once,
        // at the end.
        const float red = static_cast<float>((colour >> 16) & 0xFF),
                    green = static_cast<float>((colour >> 8) & 0xFF),
                    blue = static_cast<float>(colour & 0xFF);
        const PixelRect c = Clip(r);
        // The ridges were built in logical units, so pixel positions are converted back before the
        // surface is evaluated. The half added below samples the pixel's centre.
        const float inv = static_cast<float>(1 / m_scale);
        for (int y = c.y0; y < c.y1; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            const float fy = (static_cast<float>(y) + 0.5f) * inv;
            // Depends on the row alone, hence outside the inner loop.
            const float ny = -(2 * s.c * fy + s.d);
            for (int x = c.x0; x < c.x1; ++x) {
                const float fx = (static_cast<float>(x) + 0.5f) * inv;
                const float nx = -(2 * s.a * fx + s.b);
                // The normal is (nx, ny, 1); dividing by its length gives the cosine with the unit
                // light vector. On a flat spot it is 0.9759.
                const float cosine = (nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1);
                // Surfaces turned away from the light keep the ambient part. A flat spot gets 0.55
                // + 0.55 * 0.9759, about 1.087, so a channel of 200 becomes 217 and one of 240
                // would pass 255 and is capped.
                const float light = std::min(1.25f, kAmbient + kDiffuse * std::max(0.0f, cosine));
                line[x] = qRgb(static_cast<int>(std::min(255.0f, red * light)),
                               static_cast<int>(std::min(255.0f, green * light)),
                               static_cast<int>(std::min(255.0f, blue * light)));
            }
        }
    }

    void Outline(QPainter& painter, uint32_t t)
    {
        const TreemapTiles& tiles = m_p.tiles;
        const TreemapRect r = tiles.Rect(t);
        const QRectF rect(r.x, r.y, r.w, r.h);
        const uint32_t colour = m_p.colours[t];
        // Folders that hold tiles are left unhatched because their children carry the pattern
        // themselves; the root is the exception and is hatched across the whole map.
        if (m_source.scanning && m_source.scanning(tiles.node[t]) && (!m_holds[t] || t == 0)) {
            painter.fillRect(rect, QBrush(Rgb(Darker(colour, 55)), Qt::BDiagPattern));
        }
        // In cushion mode shading separates the leaf tiles, so just the holding folders get a
        // line. Below 4 units a border would leave hardly any colour.
        if (r.w >= 4 && r.h >= 4 && (m_holds[t] || !m_style.cushion)) {
            // Width 0 is Qt's cosmetic pen: one device pixel at any scale.
            painter.setPen(QPen(Rgb(Darker(colour, 50)), 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        if (m_holds[t] && tiles.kind[t] == TileKind::Folder && HasHeader(r, m_p.options) &&
            m_source.name) {
            painter.setFont(m_style.font);
            // Contrast is judged against the same darkened colour that ShadeTile filled the strip
            // with.
            painter.setPen(Rgb(TextColourOn(Darker(colour, 25))));
            // Three units are kept free on either side: a tile 100 wide with padding 1 leaves 92
            // for the name.
            const QRectF strip(r.x + m_p.options.padding + 3, r.y + m_p.options.padding,
                               r.w - 2 * m_p.options.padding - 6, m_p.options.header);
            const QString name = painter.fontMetrics().elidedText(
                m_source.name(tiles.node[t]), Qt::ElideMiddle, static_cast<int>(strip.width()));
            painter.drawText(strip, Qt::AlignLeft | Qt::AlignVCenter, name);
        }
    }

    // A tile that holds nothing says what it is where the words fit: a folder its name, the
    // others their caption.
    void Label(QPainter& painter, uint32_t t)
    {
        const TreemapTiles& tiles = m_p.tiles;
        const TreemapRect r = tiles.Rect(t);
        const QFontMetrics metrics(m_style.font);
        // The caption callback comes last, so it isn't run for tiles too small to show text.
        if (m_holds[t] || r.w < 24 || r.h < metrics.height() + 2 || !m_source.caption) return;
        const QString text =
            metrics.elidedText(m_source.caption(t), Qt::ElideMiddle, static_cast<int>(r.w) - 6);
        // A lone ellipsis tells the reader nothing, so the tile stays blank.
        if (text.isEmpty() || text == QStringLiteral("\u2026")) return;
        painter.setFont(m_style.font);
        painter.setPen(Rgb(TextColourOn(m_p.colours[t])));
        painter.drawText(QRectF(r.x + 3, r.y + 1, r.w - 6, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    void Legend(QPainter& painter, float top)
    {
        if (m_p.legend.empty()) return;
        painter.setFont(m_style.font);
        const QFontMetrics metrics = painter.fontMetrics();
        qreal x = 4;
        for (const TreemapLegendEntry& entry : m_p.legend) {
            const QString label = QString::fromStdString(entry.label);
            // Swatch, gap and text: a label 40 wide takes 56, and the next entry starts 12 further
            // on, at 72 after the first.
            const qreal width = 16 + metrics.horizontalAdvance(label);
            // Stops at the first entry that would be cut off; later, shorter ones are not tried,
            // so the order stays intact.
            if (x + width > m_p.options.width) break;
            painter.fillRect(QRectF(x, top + 5, 10, 10), Rgb(entry.colour));
            painter.setPen(m_style.palette.color(QPalette::WindowText));
            painter.drawRect(QRectF(x, top + 5, 10, 10));
            painter.drawText(QPointF(x + 14, top + 5 + metrics.ascent() - 1), label);
            x += width + 12;
        }
    }

    const TreemapPicture& m_p;
    const TreemapStyle& m_style;
    const TreemapPaintSource& m_source;
    qreal m_scale;
    QImage m_image;
    // Indexed by tile, like m_holds; ShadeTile fills it as it goes down the tiles.
    std::vector<Surface> m_surfaces;
    std::vector<bool> m_holds;
};

}  // namespace

QImage PaintTreemap(const TreemapPicture& picture, const TreemapStyle& style,
                    const TreemapPaintSource& source)
{
    return Painter(picture, style, source).Run();
}

// The image is taken by value and moved through, so a caller that moves its own in avoids a copy
// of the pixels. Background and legend are left as they are.
QImage PaintTreemapOver(QImage image, const TreemapPicture& tiles, const TreemapStyle& style,
                        const TreemapPaintSource& source)
{
    return Painter(tiles, style, source).Run(std::move(image));
}
