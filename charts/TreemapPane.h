// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The treemap pane: the map of the selected top-level folder's scan (or of the folder zoomed
// into), each folder a rectangle of what its files take, what it holds nested inside.
//
// The pane reads statistics through the chart document and the tree's rows through the row
// pane (selecting a folder there when a tile is clicked), never the tree itself. A layout runs
// on the pane's worker thread: it copies the folders from the statistics table (which takes
// its own locks), lays them out and paints the image; the finished picture comes back through
// a queued call and replaces the shown one whole. One layout runs at a time; a request made
// meanwhile runs when it ends. During a scan the frame's tick asks for a new layout (never more
// often); a resize or a change of options asks at once.
//
// Threading: user-interface thread only, but for the worker, which owns its copy and touches
// nothing of the pane's until the queued call. The destructor waits for the worker.

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "charts/TreemapPicture.h"
#include "treemap/TreemapColours.h"
#include "treemap/TreemapLayout.h"

class ChartDocument;
class TreemapColouring;
struct TreemapStyle;

class TreemapPane : public QWidget {
    Q_OBJECT
public:
    explicit TreemapPane(ChartDocument* doc, QWidget* parent = nullptr);
    ~TreemapPane() override;

    // The frame's tick found that a scan changed the statistics.
    void StatisticsChanged();
    // Lays the map out again (when the pane is shown; otherwise once it is).
    void Relayout();

    TreemapColourBy ColourBy() const { return m_colourBy; }
    void SetColourBy(TreemapColourBy by);
    bool Cushion() const { return m_cushion; }
    void SetCushion(bool cushion);
    TreemapOrder Order() const { return m_order; }
    void SetOrder(TreemapOrder order);
    // The three choices, as the window's settings keep them.
    QByteArray SaveState() const;
    void RestoreState(const QByteArray& state);

    // The picture shown, or null before the first one.
    const TreemapPicture* Picture() const { return m_picture.get(); }
    // The folder the next layout maps (a table key), empty when there is nothing to map.
    std::string MapKey() const;
    // Zooms into a folder below the mapped one (a table key), or out one level; false when
    // there is nowhere to go.
    bool ZoomInto(const std::string& key);
    bool ZoomOut();
    // The tile drawn as the selected folder's, or TreemapTiles::kNoTile.
    uint32_t HighlightedTile() const { return m_highlight; }
    // The tile at a point of the pane, or kNoTile.
    uint32_t TileAt(QPoint point) const;
    // The tooltip of a tile: path, size, share of its folder and of the map, files, age and
    // growth.
    QString TileToolTip(uint32_t tile) const;
    // Zoomed into a folder: the tile of one of its own files at a point (an index into the
    // picture's fileTiles), or kNoTile; and that tile's tooltip.
    uint32_t FileTileAt(QPoint point) const;
    QString FileToolTip(uint32_t fileTile) const;
    // Writes the map as shown: SVG for a name ending in ".svg", else PNG. The reason when it
    // could not be written, else empty.
    std::string Export(const QString& file) const;

    // True from a layout's start until its picture is shown.
    bool LayoutRunning() const { return m_busy; }
    // Tests: runs on the worker before it copies the folders (hold it with a WorkerGate).
    std::function<void()> m_beforeLayout;

signals:
    // A new picture is shown.
    void PictureShown(uint64_t generation);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Request;
    void Start();
    void Finished(std::shared_ptr<TreemapPicture> picture);
    static std::shared_ptr<TreemapPicture> Make(const Request& request);
    static void LayOutListedFiles(TreemapPicture& picture, const Request& request,
                                  const TreemapColouring& colouring);
    static void PaintListedFiles(TreemapPicture& picture, const TreemapStyle& style);
    std::string ScanRootOf(const std::string& path) const;
    void FollowSelection();
    bool FollowRoot();
    void HighlightPath(const std::string& path);
    void SelectTile(uint32_t tile);
    uint32_t MovedTile(uint32_t from, int key) const;
    void RunMenuCommand(int id);

    ChartDocument* m_doc;
    TreemapColourBy m_colourBy = TreemapColourBy::Type;
    bool m_cushion = true;
    TreemapOrder m_order = TreemapOrder::Squarified;
    std::string m_zoomKey;       // empty: the scan's root
    std::string m_rootKey;       // the scan root the zoom lies in
    std::string m_selectedPath;  // the tree's selection as last seen
    uint32_t m_highlight = TreemapTiles::kNoTile;
    std::shared_ptr<const TreemapPicture> m_picture;
    std::thread m_worker;
    bool m_busy = false;
    bool m_pending = false;
    uint64_t m_generation = 0;
    QTimer m_poll;
    // Zooming in: the zoomed folder's part of the shown image grows to the whole map until the
    // new picture is ready.
    QVariantAnimation m_zoom;
    QRectF m_zoomFrom;
    bool m_zoomShown = false;  // from the zoom's start until its picture is shown
};
