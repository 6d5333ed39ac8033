// SPDX-License-Identifier: GPL-3.0-or-later

// The treemap pane's input: clicks select the folder in the tree, double-click and Enter zoom
// in, Backspace zooms out, arrows move between sibling tiles; tooltips, the context menu and
// the export.
#include <QContextMenuEvent>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <fstream>

#include "charts/TreemapPane.h"
#include "document/ChartDocument.h"
#include "document/DesktopServices.h"
#include "document/RowSource.h"
#include "engine/ValueFormat.h"
#include "platform/ui/CommandMenu.h"
#include "platform/ui/Frame.h"
#include "platform/ui/View.h"
#include "resources/CommandIds.h"
#include "resources/MenuResource.h"
#include "resources/ResourceIds.h"
#include "treemap/TreemapSvg.h"
#include "treemap/TreemapText.h"

namespace {

QString Shown(const std::string& bytes)
{
    return QString::fromStdString(ShownText(bytes));
}

// Works in doubles, so 100 times a large part cannot overflow 64 bits; a part of 1 in a whole of 3
// gives "33.3%". A whole of zero gives "0%" and avoids the division.
QString Percent(uint64_t part, uint64_t whole)
{
    return whole == 0
               ? QStringLiteral("0%")
               : QString::number(100.0 * static_cast<double>(part) / static_cast<double>(whole),
                                 'f', 1) +
                     '%';
}

// The names, files and colours of a shown picture, for its SVG.
class PictureLabels : public TreemapLabels {
public:
    explicit PictureLabels(const TreemapPicture& picture) : m_p(picture)
    {
        // A folder's tile and the tile of its own files carry the same node number, so their
        // colours go into separate maps. emplace keeps the first colour met: a later tile with the
        // same node in the same map changes nothing.
        for (size_t t = 0; t < picture.tiles.Count(); ++t)
            (picture.tiles.kind[t] == TileKind::Files ? m_ownColours : m_colours)
                .emplace(picture.tiles.node[t], picture.colours[t]);
    }
    std::string Path(uint32_t node) const override { return m_p.folders->Path(node); }
    std::string Name(uint32_t node) const override
    {
        // Node 0 is the mapped folder itself, labelled by its table key; the nodes below it use
        // their record's name.
        return node == 0 ? m_p.folders->rootKey : m_p.folders->records[node]->Name();
    }
    uint64_t OwnFiles(uint32_t node) const override
    {
        return m_p.folders->records[node]->own.Snapshot().files;
    }
    uint32_t Colour(uint32_t node, bool ownFiles) const override
    {
        const auto& colours = ownFiles ? m_ownColours : m_colours;
        auto found = colours.find(node);
        // A node that has no tile in this picture has no entry here and falls back to the colour
        // of an unknown type.
        return found == colours.end() ? kUnknownTypeColour : found->second;
    }

private:
    // Not owned: the picture must outlive the labels. Export keeps to this by using both within
    // one call.
    const TreemapPicture& m_p;
    std::unordered_map<uint32_t, uint32_t> m_colours, m_ownColours;
};

}  // namespace

uint32_t TreemapPane::TileAt(QPoint point) const
{
    if (!m_picture) return TreemapTiles::kNoTile;
    // Tests the centre of the pixel: the point (10, 4) is looked up as (10.5, 4.5), so a pixel on
    // a border between tiles goes to the tile that covers its middle.
    return m_picture->tiles.TileAt(static_cast<float>(point.x()) + 0.5f,
                                   static_cast<float>(point.y()) + 0.5f);
}

uint32_t TreemapPane::FileTileAt(QPoint point) const
{
    // Tile 0 of fileTiles stands for the whole area of the folder's files, so fewer than two tiles
    // means that no single file was laid out.
    if (!m_picture || m_picture->fileTiles.Count() < 2) return TreemapTiles::kNoTile;
    const uint32_t tile = m_picture->fileTiles.TileAt(static_cast<float>(point.x()) + 0.5f,
                                                      static_cast<float>(point.y()) + 0.5f);
    // A hit on tile 0 alone is a point between the files; reporting no file lets the caller fall
    // back to the folder's tile.
    return tile == 0 ? TreemapTiles::kNoTile : tile;
}

QString TreemapPane::FileToolTip(uint32_t fileTile) const
{
    if (!m_picture || fileTile == 0 || fileTile >= m_picture->fileTiles.Count()) return {};
    const TreemapTiles& tiles = m_picture->fileTiles;
    const uint64_t bytes = tiles.bytes[fileTile];
    // Node 0 is the mapped folder, and the listed files are always its own, so one path serves all
    // of them.
    const std::string folder = m_picture->folders->Path(0);
    QStringList lines;
    if (tiles.kind[fileTile] == TileKind::More) {
        lines << Shown(folder) << Shown(MoreCaption(tiles.count[fileTile], bytes));
    } else {
        // Nodes are one ahead of the list because node 0 is the enclosing tile: node 3 is
        // files[2]. A tile of kind More is handled above, since it stands for several files and
        // has no single entry to look up.
        const ListedFile& file = m_picture->files[tiles.node[fileTile] - 1];
        lines << Shown(folder + file.name);
        // A total of one file, built only so that WholeDaysOld can work out the age just as it
        // does for a folder.
        FolderTotals totals;
        totals.files = 1;
        totals.newest = FileTime::FromTicks(TicksFromTimespec(file.mtimeSec, file.mtimeNsec));
        lines << tr("Size: %1 (%2 bytes)").arg(Shown(ShortSize(bytes)), Shown(GroupDigits(bytes)));
        // Two different wholes: tile 0 of fileTiles holds the bytes of the folder's own files,
        // tile 0 of tiles those of the whole map. A file of 10 among own files of 40 in a map of
        // 200 reads 25.0% and 5.0%.
        lines << tr("%1 of its folder's files, %2 of the map")
                     .arg(Percent(bytes, tiles.bytes[0]),
                          Percent(bytes, m_picture->tiles.bytes[0]));
        lines << tr("Modified: %1 days ago")
                     .arg(Shown(GroupDigits(WholeDaysOld(totals, CurrentFileTime()))));
    }
    return lines.join('\n');
}

QString TreemapPane::TileToolTip(uint32_t tile) const
{
    if (!m_picture || tile >= m_picture->tiles.Count()) return {};
    const TreemapTiles& tiles = m_picture->tiles;
    const TreemapFolders& folders = *m_picture->folders;
    const uint32_t node = tiles.node[tile];
    // The sizes below come from the tiles as they were laid out, but the record is live: during a
    // scan its file count and age may already be ahead of the size shown beside them.
    const FolderStats& record = *folders.records[node];
    const uint64_t bytes = tiles.bytes[tile];
    QStringList lines;
    lines << Shown(folders.Path(node));
    if (tiles.kind[tile] == TileKind::Files)
        lines << Shown(
            FilesCaption(record.own.Snapshot().files, node == 0 ? folders.rootKey : record.Name()));
    if (tiles.kind[tile] == TileKind::More) lines << Shown(MoreCaption(tiles.count[tile], bytes));
    lines << tr("Size: %1 (%2 bytes)").arg(Shown(ShortSize(bytes)), Shown(GroupDigits(bytes)));
    const uint32_t parent = tiles.parent[tile];
    const uint64_t mapBytes = tiles.bytes[0];
    // The mapped folder's tile has no parent, so it gets no line of shares; indexing bytes with
    // kNoTile would read out of range.
    if (parent != TreemapTiles::kNoTile)
        lines << tr("%1 of its folder, %2 of the map")
                     .arg(Percent(bytes, tiles.bytes[parent]), Percent(bytes, mapBytes));
    // The tile of a folder's own files counts those files alone; a folder's tile counts everything
    // below it as well.
    const FolderTotals totals =
        tiles.kind[tile] == TileKind::Files ? record.own.Snapshot() : record.total.Snapshot();
    // A More tile gathers several entries, and the totals of its node do not describe them, so it
    // shows neither file count nor age.
    if (tiles.kind[tile] != TileKind::More) {
        lines << tr("Files: %1").arg(Shown(GroupDigits(totals.files)));
        if (totals.files > 0)
            lines << tr("Newest file: %1 days old")
                         .arg(Shown(GroupDigits(WholeDaysOld(totals, CurrentFileTime()))));
    }
    if (m_picture->baseline && tiles.kind[tile] == TileKind::Folder) {
        const std::optional<uint64_t> before = m_picture->baseline->TakenBy(folders.Path(node));
        // Uses the size copied for the layout, so the growth agrees with the picture and not with
        // a scan that has moved on.
        const uint64_t now = folders.input.size[node];
        if (!before)
            lines << tr("Growth: new since the snapshot");
        else if (now >= *before)
            lines << tr("Growth: +%1 since the snapshot").arg(Shown(ShortSize(now - *before)));
        else
            lines << tr("Growth: -%1 since the snapshot").arg(Shown(ShortSize(*before - now)));
    }
    if (!record.IsDone()) lines << tr("Still being scanned");
    return lines.join('\n');
}

void TreemapPane::SelectTile(uint32_t tile)
{
    // The range check also turns away kNoTile, so callers may pass the result of TileAt unchecked.
    // The path is then taken as a copy, and nothing after SelectFolder depends on the tile index.
    if (!m_picture || tile >= m_picture->tiles.Count()) return;
    const std::string path = m_picture->folders->Path(m_picture->tiles.node[tile]);
    // Holds the wanted path while SelectFolder runs, so code that reads the member during that
    // call finds the new target and not the old selection. It is set again below to what the tree
    // really selected.
    m_selectedPath = path;
    if (m_doc && m_doc->GetRowPane()) m_doc->GetRowPane()->SelectFolder(path);
    // The tree's selection may stop at a folder it does not list; the map shows the tile.
    m_selectedPath = m_doc && m_doc->GetRowPane() ? m_doc->GetRowPane()->SelectedPath() : path;
    HighlightPath(path);
}

void TreemapPane::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // The right button selects too: the press arrives before the context menu, whose tree commands
    // act on the tree's selection.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        SelectTile(TileAt(event->pos()));
}

void TreemapPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    const uint32_t tile = TileAt(event->pos());
    if (!m_picture || tile >= m_picture->tiles.Count()) return;
    // The tile of a folder's own files carries that folder's node, so a double-click on it zooms
    // into the folder. ZoomInto refuses a folder it cannot go to, and its result is not needed
    // here.
    ZoomInto(m_picture->folders->Path(m_picture->tiles.node[tile]));
}

// The sibling tile nearest in the arrow's direction, or `from`.
uint32_t TreemapPane::MovedTile(uint32_t from, int key) const
{
    // The caller must have checked that there is a picture.
    const TreemapTiles& tiles = m_picture->tiles;
    // Tile 0 is the whole map and has no siblings.
    if (from >= tiles.Count() || from == 0) return from;
    // Distances are measured between the centres of the tiles, not between their edges.
    const float cx = tiles.x[from] + tiles.w[from] / 2, cy = tiles.y[from] + tiles.h[from] / 2;
    uint32_t best = from;
    float bestDistance = 1e30f;
    for (uint32_t t = 1; t < tiles.Count(); ++t) {
        if (t == from || tiles.parent[t] != tiles.parent[from]) continue;
        const float dx = tiles.x[t] + tiles.w[t] / 2 - cx, dy = tiles.y[t] + tiles.h[t] / 2 - cy;
        // Each arrow covers the quarter of the plane around its direction. From (50, 50), Right
        // accepts a sibling at (90, 60), as 40 across is at least 10 down, and refuses one at (70,
        // 90), as 20 is less than 40. An exact diagonal belongs to both of its arrows.
        const bool ahead = (key == Qt::Key_Left && dx < 0 && std::abs(dx) >= std::abs(dy)) ||
                           (key == Qt::Key_Right && dx > 0 && std::abs(dx) >= std::abs(dy)) ||
                           (key == Qt::Key_Up && dy < 0 && std::abs(dy) >= std::abs(dx)) ||
                           (key == Qt::Key_Down && dy > 0 && std::abs(dy) >= std::abs(dx));
        // Squared distances order the tiles as the real ones would, without a square root. The
        // strict comparison keeps the lower index on a tie.
        if (ahead && dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = t;
        }
    }
    return best;
}

void TreemapPane::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_picture && m_highlight < m_picture->tiles.Count())
            ZoomInto(m_picture->folders->Path(m_picture->tiles.node[m_highlight]));
        // The key counts as handled even with no tile highlighted, so it does not travel on to the
        // parent widget; only the keys not listed here do, through the base class.
        return;
    case Qt::Key_Backspace: ZoomOut(); return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With no sibling that way MovedTile returns the same tile, which is simply selected
        // again.
        if (m_picture && m_highlight < m_picture->tiles.Count())
            SelectTile(MovedTile(m_highlight, event->key()));
        return;
    default: QWidget::keyPressEvent(event);
    }
}

bool TreemapPane::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // File tiles lie inside the tile of their folder's files, so they are asked first; the
        // other order would always find the folder. A tile found here or below also proves that
        // m_picture is set.
        if (const uint32_t file = FileTileAt(help->pos()); file != TreemapTiles::kNoTile) {
            const TreemapRect r = m_picture->fileTiles.Rect(file);
            // Qt hides the tip once the pointer leaves the rectangle given, so that the next tile
            // can show its own.
            QToolTip::showText(help->globalPos(), FileToolTip(file), this,
                               QRect(static_cast<int>(r.x), static_cast<int>(r.y),
                                     static_cast<int>(r.w), static_cast<int>(r.h)));
            return true;
        }
        const uint32_t tile = TileAt(help->pos());
        if (tile == TreemapTiles::kNoTile) {
            QToolTip::hideText();
            event->ignore();
        } else {
            const TreemapRect r = m_picture->tiles.Rect(tile);
            QToolTip::showText(help->globalPos(), TileToolTip(tile), this,
                               QRect(static_cast<int>(r.x), static_cast<int>(r.y),
                                     static_cast<int>(r.w), static_cast<int>(r.h)));
        }
        return true;
    }
    return QWidget::event(event);
}

// The tree's commands on the tile's folder (selected in the tree first, the tree the active
// view), then the pane's own.
void TreemapPane::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    auto* frame = qobject_cast<Frame*>(window());
    View* treeView = nullptr;
    // The row pane offers only its viewport, so the view is found by climbing the parents until
    // one is a View.
    if (m_doc && m_doc->GetRowPane())
        for (QWidget* w = m_doc->GetRowPane()->Viewport(); w && !treeView; w = w->parentWidget())
            treeView = qobject_cast<View*>(w);
    // Must live until the popup has closed: addActions below shares this menu's actions with the
    // popup without taking ownership.
    std::unique_ptr<QMenu> treeMenu;
    if (frame && treeView && TileAt(event->pos()) != TreemapTiles::kNoTile) {
        // Comes before the menu is filled: the router then updates and runs the items with the
        // tree as the active view.
        frame->SetActiveView(treeView);
        treeMenu.reset(
            CommandMenu::CreatePopup(Res::IDR_TREE_CONTEXT_MENU, 0, frame->Router(), this));
        if (treeMenu) {
            CommandMenu::UpdateItems(*treeMenu, frame->Router());
            menu.addActions(treeMenu->actions());
            menu.addSeparator();
        }
    }
    for (const MenuEntry& entry : MenuResource::Load(Res::IDR_TREEMAP_MENU)) {
        if (entry.kind == MenuEntry::Separator) menu.addSeparator();
        if (entry.kind != MenuEntry::Item) continue;
        QAction* action = menu.addAction(QString::fromUtf8(entry.text));
        const int id = entry.id;
        const bool checked =
            (id == Cmd::ID_TREEMAP_BY_TYPE && m_colourBy == TreemapColourBy::Type) ||
            (id == Cmd::ID_TREEMAP_BY_AGE && m_colourBy == TreemapColourBy::Age) ||
            (id == Cmd::ID_TREEMAP_BY_GROWTH && m_colourBy == TreemapColourBy::Growth) ||
            (id == Cmd::ID_TREEMAP_CUSHION && m_cushion) ||
            (id == Cmd::ID_TREEMAP_ORDERED && m_order == TreemapOrder::Ordered);
        // Zooming out is an action and not a choice, so it alone gets no check mark.
        action->setCheckable(id != Cmd::ID_TREEMAP_ZOOM_OUT);
        action->setChecked(checked);
        // At the scan's root the mapped key equals m_rootKey and there is no level to go out to.
        if (id == Cmd::ID_TREEMAP_ZOOM_OUT) action->setEnabled(MapKey() != m_rootKey);
        // Captures the number by value, since `entry` is gone when the loop ends and the action
        // fires later.
        connect(action, &QAction::triggered, this, [this, id] { RunMenuCommand(id); });
    }
    if (m_doc)
        m_doc->Services().RunPopupMenu(menu, event->globalPos());
    else
        menu.exec(event->globalPos());
}

void TreemapPane::RunMenuCommand(int id)
{
    switch (id) {
    case Cmd::ID_TREEMAP_ZOOM_OUT: ZoomOut(); break;
    case Cmd::ID_TREEMAP_BY_TYPE: SetColourBy(TreemapColourBy::Type); break;
    case Cmd::ID_TREEMAP_BY_AGE: SetColourBy(TreemapColourBy::Age); break;
    case Cmd::ID_TREEMAP_BY_GROWTH: SetColourBy(TreemapColourBy::Growth); break;
    // Toggles from the pane's own state, not from the action's check mark, which Qt has already
    // flipped by the time triggered arrives.
    case Cmd::ID_TREEMAP_CUSHION: SetCushion(!m_cushion); break;
    case Cmd::ID_TREEMAP_ORDERED:
        SetOrder(m_order == TreemapOrder::Ordered ? TreemapOrder::Squarified
                                                  : TreemapOrder::Ordered);
        break;
    default: break;
    }
}

std::string TreemapPane::Export(const QString& file) const
{
    if (!m_picture) return "there is no map to export";
    const std::string name = QFile::encodeName(file).toStdString();
    // SVG is written afresh from the tiles, while PNG saves the image already painted.
    if (file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        if (!out) return std::strerror(errno);
        const PictureLabels labels(*m_picture);
        if (!WriteTreemapSvg(m_picture->tiles, m_picture->options, labels, m_picture->legend,
                             out)) {
            // Kept before std::remove, which may set errno itself. The partly written file is
            // removed so that a failed export leaves none behind.
            const int error = errno;
            std::remove(name.c_str());
            return std::strerror(error);
        }
        return {};
    }
    if (!m_picture->image.save(file, "PNG")) return "the image could not be written";
    return {};
}
