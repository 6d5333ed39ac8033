// SPDX-License-Identifier: GPL-3.0-or-later

#include "treemap/TreemapSvg.h"

#include <cstdio>

#include "engine/ValueFormat.h"
#include "treemap/TreemapText.h"

namespace {

// Writes the map as SVG text to a stream in one pass. WriteTreemapSvg sizes the page, SvgWriter
// turns the flat tile arrays into nested groups, and WriteLegend adds its row below. SvgWriter
// first indexes each tile's children by parent, then walks from tile 0, so groups nest as folders
// do. Names, paths and colours come from the labels by node number, and text passes through
// XmlText on its way out.
constexpr float kLegendRow = 20;

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

// The mask drops the top byte, so 0xFF3366CC gives "#3366cc" and the seven characters and
// terminator exactly fill the buffer.
std::string Hex(uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", colour & 0xFFFFFF);
    return text;
}

// At most `room` characters of `text` (UTF-8), with an ellipsis when cut.
std::string Fitted(const std::string& text, size_t room)
{
    size_t chars = 0, at = 0;
    // Counts characters by their first bytes: UTF-8 continuation bytes match 10xxxxxx and are
    // skipped. Stopping before the end means there are more than `room` characters.
    for (; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && chars++ == room) break;
    if (at >= text.size()) return text;
    if (room < 2) return {};
    // The ellipsis takes one of the places, so the cut falls before character number `room`:
    // "abcd" with room 3 becomes "ab" and the ellipsis. Stopping on a first byte keeps sequences
    // whole.
    size_t cut = 0;
    chars = 0;
    for (; cut < text.size(); ++cut)
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 && chars++ == room - 1) break;
    return text.substr(0, cut) + "\xE2\x80\xA6";
}

// Keeps references to the constructor's arguments, which must outlive it. The children of tile t
// are m_children[m_first[t]] up to, not including, m_children[m_first[t + 1]].
class SvgWriter {
public:
    SvgWriter(const TreemapTiles& tiles, const TreemapOptions& options, const TreemapLabels& labels,
              std::ostream& out)
        : m_tiles(tiles), m_options(options), m_labels(labels), m_out(out)
    {
        // Each tile's children in tile order: the layout appends them level by level.
        m_first.assign(tiles.Count() + 1, 0);
        // Counts go one slot to the right so that the running sum turns them into start offsets.
        // With tiles 1 and 2 in 0 and tile 3 in 1, the counts 0,2,1,0,0 become 0,2,3,3,3. Tile 0
        // is skipped because it has no parent tile.
        for (size_t t = 1; t < tiles.Count(); ++t) ++m_first[tiles.parent[t] + 1];
        for (size_t t = 0; t < tiles.Count(); ++t) m_first[t + 1] += m_first[t];
        m_children.resize(tiles.Count());
        std::vector<uint32_t> next(m_first.begin(), m_first.end() - 1);
        for (size_t t = 1; t < tiles.Count(); ++t)
            m_children[next[tiles.parent[t]]++] = static_cast<uint32_t>(t);
    }

    // Depth first with a stack of its own: a group opens at a folder and closes after all
    // that lies inside it.
    void WriteTiles()
    {
        if (m_tiles.Count() == 0) return;
        struct Open {
            uint32_t tile;
            uint32_t next;  // the next child to write
        };
        std::vector<Open> stack;
        Begin(0);
        stack.push_back({0, m_first[0]});
        while (!stack.empty()) {
            Open& top = stack.back();
            if (top.next == m_first[top.tile + 1]) {
                m_out << "</g>\n";
                stack.pop_back();
                continue;
            }
            // The position must advance before the push_back below, which may reallocate the stack
            // and leave `top` dangling.
            const uint32_t child = m_children[top.next++];
            if (m_tiles.kind[child] == TileKind::Folder) {
                Begin(child);
                stack.push_back({child, m_first[child]});
            } else {
                Rect(child);
            }
        }
    }

private:
    // Leaves its group open on every return path; WriteTiles closes it when the folder's children
    // run out, so each call needs a matching push.
    void Begin(uint32_t tile)
    {
        m_out << "<g class=\"folder\">";
        Rect(tile);
        const TreemapRect r = m_tiles.Rect(tile);
        if (!HasHeader(r, m_options)) return;
        const float size = m_options.header * 0.75f;
        // Reckons a character as 0.6 of the font size: a header of 16 gives size 12 and 7.2 per
        // character, so a tile 200 wide has room for 26.
        const size_t room = static_cast<size_t>((r.w - 6) / (size * 0.6f));
        // Invalid bytes are replaced before counting, and escaping waits until after the cut, so
        // an entity counts as one character and is never split.
        const std::string name = Fitted(ShownText(m_labels.Name(m_tiles.node[tile])), room);
        if (name.empty()) return;
        // The same shade Rect fills a folder with when it holds tiles, so the text colour is
        // chosen against what lies behind it.
        const uint32_t colour = Darker(m_labels.Colour(m_tiles.node[tile], false), 25);
        m_out << "<text x=\"" << Number(r.x + m_options.padding + 2) << "\" y=\""
              << Number(r.y + m_options.padding + m_options.header * 0.8f) << "\" font-size=\""
              << Number(size) << "\" fill=\"" << Hex(TextColourOn(colour)) << "\">" << XmlText(name)
              << "</text>\n";
    }

    void Rect(uint32_t tile)
    {
        const TreemapRect r = m_tiles.Rect(tile);
        const uint32_t node = m_tiles.node[tile];
        const TileKind kind = m_tiles.kind[tile];
        uint32_t colour = m_labels.Colour(node, kind == TileKind::Files);
        // A folder's own background is its strip's shade; what it holds is drawn over it.
        const bool holds = m_first[tile + 1] > m_first[tile];
        if (kind == TileKind::Folder && holds) colour = Darker(colour, 25);
        m_out << "<rect class=\""
              << (kind == TileKind::Folder  ? "folder"
                  : kind == TileKind::Files ? "files"
                                            : "more")
              << "\" x=\"" << Number(r.x) << "\" y=\"" << Number(r.y) << "\" width=\""
              << Number(r.w) << "\" height=\"" << Number(r.h) << "\" fill=\"" << Hex(colour)
              << "\" stroke=\"" << Hex(Darker(colour, 45)) << "\" stroke-width=\"0.5\"><title>"
              << XmlText(TileTitle(m_tiles, tile, m_labels)) << "</title></rect>\n";
    }

    const TreemapTiles& m_tiles;
    const TreemapOptions& m_options;
    const TreemapLabels& m_labels;
    std::ostream& m_out;
    std::vector<uint32_t> m_first, m_children;
};

// Entries run left to right in one row. The first that would pass `width` ends the row, and later,
// shorter ones are not tried.
void WriteLegend(const std::vector<TreemapLegendEntry>& legend, float top, float width,
                 std::ostream& out)
{
    if (legend.empty()) return;
    out << "<g class=\"legend\" font-size=\"11\">\n";
    float x = 4;
    for (const TreemapLegendEntry& entry : legend) {
        // An estimate of 6.5 per byte, not per character. A 10-byte label counts as 65, so an
        // entry at x = 4 needs 87 and the next starts at 97.
        const float textWidth = 6.5f * static_cast<float>(entry.label.size());
        if (x + 18 + textWidth > width) break;
        out << "<rect x=\"" << Number(x) << "\" y=\"" << Number(top + 5)
            << "\" width=\"10\" height=\"10\" fill=\"" << Hex(entry.colour) << "\"/><text x=\""
            << Number(x + 14) << "\" y=\"" << Number(top + 14) << "\">" << XmlText(entry.label)
            << "</text>\n";
        x += 18 + textWidth + 10;
    }
    out << "</g>\n";
}

}  // namespace

// Returns plain, unescaped text; Rect escapes it when writing. For Files and More tiles the path
// is that of the folder they belong to.
std::string TileTitle(const TreemapTiles& tiles, uint32_t tile, const TreemapLabels& labels)
{
    const uint32_t node = tiles.node[tile];
    const uint64_t bytes = tiles.bytes[tile];
    std::string text = labels.Path(node) + "\n";
    const std::string size = ShortSize(bytes) + " (" + GroupDigits(bytes) + " bytes)";
    switch (tiles.kind[tile]) {
    case TileKind::Folder: text += size; break;
    case TileKind::Files:
        text += FilesCaption(labels.OwnFiles(node), labels.Name(node)) + ": " + size;
        break;
    case TileKind::More: text += GroupDigits(tiles.count[tile]) + " more: " + size; break;
    }
    return text;
}

float LegendHeight(const std::vector<TreemapLegendEntry>& legend)
{
    return legend.empty() ? 0 : kLegendRow;
}

bool WriteTreemapSvg(const TreemapTiles& tiles, const TreemapOptions& options,
                     const TreemapLabels& labels, const std::vector<TreemapLegendEntry>& legend,
                     std::ostream& out)
{
    // The legend's row is added to the map's height, so tile coordinates need no shift and the
    // legend starts at options.height.
    const float height = options.height + LegendHeight(legend);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(options.width)
        << "\" height=\"" << Number(height) << "\" viewBox=\"0 0 " << Number(options.width) << ' '
        << Number(height) << "\" font-family=\"sans-serif\">\n";
    SvgWriter(tiles, options, labels, out).WriteTiles();
    WriteLegend(legend, options.height, options.width, out);
    out << "</svg>\n";
    out.flush();
    // A failed stream stays failed and ignores later output, so one test after the flush covers
    // every write above.
    return static_cast<bool>(out);
}
