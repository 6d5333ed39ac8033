// SPDX-License-Identifier: GPL-3.0-or-later

// The treemap pane: what it maps, the worker that lays the map out, and showing the result.
#include "charts/TreemapPane.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <chrono>

#include "charts/TreemapPainter.h"
#include "document/ChartDocument.h"
#include "document/RowSource.h"
#include "engine/StatisticsDocument.h"
#include "engine/ValueFormat.h"
#include "treemap/TreemapColouring.h"
#include "treemap/TreemapText.h"

namespace {

// Keeps a treemap of the scan that holds the tree's selection, laid out and painted on one worker
// thread at a time. Start copies what a layout needs into a Request, Make turns that into a
// finished picture with its image, and a queued call brings the picture back to Finished on the
// pane's own thread. Changes that arrive while the worker runs set a pending flag, so that many of
// them cost one further layout. The selection is polled by a timer; the map key is the scan's
// root, or a folder below it after zooming. Painting draws the last finished image, enlarged
// during a zoom, with the highlight on top.
constexpr int kPollPeriod = 150;  // ms between looks at the tree's selection

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// For display alone: names that aren't valid UTF-8 get replacement characters, so the result must
// not be used as a key or path.
QString Shown(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

constexpr size_t kMostListedFiles = 5000;  // more files than this stay one tile

// Allocation as the scan counts it by default (st_blocks), the size for a file that has none.
uint64_t ListedBytes(const ListedFile& file)
{
    // 8 blocks give 4096 bytes, even for a file of 10 bytes.
    return file.blocks > 0 ? file.blocks * 512 : file.size;
}

}  // namespace

// Everything a layout needs, copied on the user-interface thread.
struct TreemapPane::Request {
    // Counts up with each Start and travels with the picture to PictureShown, which tells
    // listeners which layout they see.
    uint64_t generation;
    bool zoomed;  // into a folder below the scan's root: its own files are listed
    ScanSessionRef session;
    std::string key;
    TreemapOptions options;
    TreemapColourBy colourBy;
    BaselineRef baseline;
    TreemapStyle style;
    // If set, run on the worker before anything else in Make.
    std::function<void()> beforeLayout;
};

// A zoomed folder's own files, from the disk, laid out inside its files' tile (none when it has
// too many, or its files' tile is too small to hold them).
void TreemapPane::LayOutListedFiles(TreemapPicture& picture, const Request& request,
                                    const TreemapColouring& colouring)
{
    // Looks for the tile of node 0, the mapped folder itself, that stands for its own files.
    const TreemapTiles& tiles = picture.tiles;
    uint32_t filesTile = TreemapTiles::kNoTile;
    for (uint32_t t = 0; t < tiles.Count() && filesTile == TreemapTiles::kNoTile; ++t)
        if (tiles.node[t] == 0 && tiles.kind[t] == TileKind::Files) filesTile = t;
    if (filesTile == TreemapTiles::kNoTile) return;
    // Reads the disk, which is why this runs on the worker.
    std::vector<ListedFile> files = ListFolderEntries(request.key, true).files;
    if (files.empty() || files.size() > kMostListedFiles) return;
    // Sorting must come before the nodes are added: files[i] becomes node i + 1, and colours and
    // captions later look a file up as files[node - 1].
    std::sort(files.begin(), files.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    TreemapInput input;
    input.Add(TreemapInput::kNoParent, 0);
    // The root's size grows with each file, so it equals the sum of its children: 4096, 8192 and
    // 512 give 12800.
    for (const ListedFile& file : files)
        input.size[0] += ListedBytes(file), input.Add(0, ListedBytes(file));
    const TreemapRect at = tiles.Rect(filesTile);
    TreemapOptions options = request.options;
    // A layout of its own, just as large as the files' tile and with no header or padding, so that
    // the files fill it.
    options.width = at.w;
    options.height = at.h;
    options.header = 0;
    options.padding = 0;
    picture.fileTiles = LayOutTreemap(TreemapTree(std::move(input)), options);
    const FileTime now = CurrentFileTime();
    for (size_t t = 0; t < picture.fileTiles.Count(); ++t) {
        // The inner layout starts at its own origin; shifting it gives the map's coordinates,
        // which painting over the finished image relies on.
        picture.fileTiles.x[t] += at.x;
        picture.fileTiles.y[t] += at.y;
        const uint32_t node = picture.fileTiles.node[t];
        // The files' tile's colour is the fallback. The inner root, a tile for the remaining
        // files, and colourings by neither type nor age keep it.
        uint32_t colour = picture.colours[filesTile];
        // Each file was added as a node without children, so here the Folder kind marks a single
        // file.
        if (node > 0 && picture.fileTiles.kind[t] == TileKind::Folder) {
            const ListedFile& file = files[node - 1];
            if (colouring.By() == TreemapColourBy::Type)
                colour = colouring.ColourOfType(FileTypeOf(file.name));
            if (colouring.By() == TreemapColourBy::Age) {
                // Age is worked out from folder totals, so the file is presented as a folder with
                // one file, its own modification time being the newest.
                FolderTotals totals;
                totals.files = 1;
                totals.newest =
                    FileTime::FromTicks(TicksFromTimespec(file.mtimeSec, file.mtimeNsec));
                colour = AgeColour(static_cast<int64_t>(WholeDaysOld(totals, now)));
            }
        }
        picture.fileColours.push_back(colour);
    }
    // Moved last, as the loop above still reads the list.
    picture.files = std::move(files);
}

void TreemapPane::PaintListedFiles(TreemapPicture& picture, const TreemapStyle& style)
{
    // A single tile is just the inner root, with no file to show.
    if (picture.fileTiles.Count() < 2) return;
    // Carries no legend; PaintTreemapOver keeps the one already in the image.
    TreemapPicture over;
    over.options = picture.options;
    over.tiles = picture.fileTiles;
    over.colours = picture.fileColours;
    TreemapPaintSource source;
    // The callback refers to the picture, which is fine because it is used during the call below
    // and reads the tiles and names, not the image being moved.
    const TreemapPicture& p = picture;
    source.caption = [&p](uint32_t tile) {
        const uint32_t node = p.fileTiles.node[tile];
        if (p.fileTiles.kind[tile] == TileKind::More)
            return Shown(MoreCaption(p.fileTiles.count[tile], p.fileTiles.bytes[tile]));
        // An empty caption makes the painter skip the inner root.
        return node == 0 ? QString() : Shown(p.files[node - 1].name);
    };
    picture.image = PaintTreemapOver(std::move(picture.image), over, style, source);
}

TreemapPane::TreemapPane(ChartDocument* doc, QWidget* parent) : QWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("treemapPane"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(64, 48);
    connect(&m_poll, &QTimer::timeout, this, [this] { FollowSelection(); });
    // Runs while the pane is hidden too: the root is still followed then, though Relayout does
    // nothing until showEvent.
    m_poll.start(kPollPeriod);
    m_zoom.setDuration(180);
    m_zoom.setStartValue(0.0);
    m_zoom.setEndValue(1.0);
    m_zoom.setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step needs just a repaint; paintEvent reads the current value.
    connect(&m_zoom, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

TreemapPane::~TreemapPane()
{
    // The worker uses this object, and destroying a joinable std::thread ends the program. A
    // Finished call still queued is dropped by Qt together with its receiver.
    if (m_worker.joinable()) m_worker.join();
}

void TreemapPane::StatisticsChanged()
{
    Relayout();
}

// The one way to ask for a new map. A hidden pane ignores the request, as showEvent asks again; a
// busy one notes it, and Finished starts one layout with the settings of that moment, however many
// requests came in.
void TreemapPane::Relayout()
{
    if (!isVisible()) return;
    if (m_busy) {
        m_pending = true;
        return;
    }
    Start();
}

void TreemapPane::SetColourBy(TreemapColourBy by)
{
    m_colourBy = by;
    Relayout();
}

void TreemapPane::SetCushion(bool cushion)
{
    m_cushion = cushion;
    Relayout();
}

void TreemapPane::SetOrder(TreemapOrder order)
{
    m_order = order;
    Relayout();
}

QByteArray TreemapPane::SaveState() const
{
    // One byte each for colouring, cushion and order, in the positions RestoreState reads.
    // Changing the enumerators' values changes the meaning of saved states.
    QByteArray state(3, 0);
    state[0] = static_cast<char>(m_colourBy);
    state[1] = static_cast<char>(m_cushion ? 1 : 0);
    state[2] = static_cast<char>(m_order);
    return state;
}

void TreemapPane::RestoreState(const QByteArray& state)
{
    // A short or empty state leaves the settings alone; bytes past the third are ignored.
    if (state.size() < 3) return;
    // An out-of-range value keeps the current setting. Growth is the upper bound here, and Ordered
    // for the order below, so an enumerator added after either needs its check raised.
    if (state[0] >= 0 && state[0] <= static_cast<char>(TreemapColourBy::Growth))
        m_colourBy = static_cast<TreemapColourBy>(state[0]);
    m_cushion = state[1] != 0;
    if (state[2] >= 0 && state[2] <= static_cast<char>(TreemapOrder::Ordered))
        m_order = static_cast<TreemapOrder>(state[2]);
    Relayout();
}

// The key of the scan that holds `path`: up the records to the one stored under a whole path.
std::string TreemapPane::ScanRootOf(const std::string& path) const
{
    // An empty result means that no scan holds the path.
    if (!m_doc || path.empty()) return {};
    const StatisticsDocument& stats = m_doc->Statistics();
    std::string at = path;
    if (at.back() != '/') at.resize(at.rfind('/') + 1);  // a file's row: its folder
    FolderStatsRef record = stats.FindFolderStats(at);
    while (!record && at.size() > 1) {
        // Dropping the slash and then cutting after the one before it goes up a level: "/data/a/"
        // becomes "/data/". The loop ends at "/".
        at.pop_back();
        at.resize(at.rfind('/') + 1);
        record = stats.FindFolderStats(at);
    }
    if (!record) return {};
    // The record found may belong to any folder of the scan, so its parents are followed to the
    // top.
    const FolderStats* top = record.get();
    while (top->Parent()) top = top->Parent().get();
    return top->Name();
}

std::string TreemapPane::MapKey() const
{
    // The zoom counts only while it lies under the mapped root. Keys end in a slash, so
    // "/data/ab/" does not pass for a folder inside "/data/a/".
    if (!m_zoomKey.empty() && !m_rootKey.empty() && m_zoomKey.starts_with(m_rootKey))
        return m_zoomKey;
    return m_rootKey;
}

bool TreemapPane::ZoomInto(const std::string& key)
{
    // False when there is nothing to do: no map, a folder outside the scan, or the one already
    // shown.
    if (m_rootKey.empty() || !key.starts_with(m_rootKey) || key == MapKey()) return false;
    m_zoomKey = key;
    // The animation starts from the folder's tile in the picture now on screen. A folder without a
    // tile is still zoomed into, just without the animation.
    if (m_picture && m_picture->folders) {
        const uint32_t node = m_picture->folders->NodeOfPath(key);
        const uint32_t tile = node == TreemapInput::kNoParent ? TreemapTiles::kNoTile
                                                              : m_picture->tiles.TileOfNode(node);
        if (tile != TreemapTiles::kNoTile) {
            const TreemapRect r = m_picture->tiles.Rect(tile);
            m_zoomFrom = QRectF(r.x, r.y, r.w, r.h);
            m_zoom.stop();
            m_zoom.start();
            // Stays set after the animation ends, until Finished brings the new picture.
            m_zoomShown = true;
        }
    }
    Relayout();
    return true;
}

bool TreemapPane::ZoomOut()
{
    const std::string key = MapKey();
    if (key.empty() || key == m_rootKey) return false;
    // Without the trailing slash, rfind finds the one before it: "/data/a/b/" gives "/data/a/".
    std::string up = key.substr(0, key.size() - 1);
    up.resize(up.rfind('/') + 1);
    // A parent above the scan's root clears the zoom, which makes MapKey fall back to the root.
    m_zoomKey = up.size() < m_rootKey.size() ? std::string() : up;
    Relayout();
    return true;
}

void TreemapPane::Start()
{
    if (!m_doc) return;
    // Without a root yet, the selection is looked at now instead of at the next poll.
    if (m_rootKey.empty()) FollowRoot();  // never a layout from inside this one
    const std::string key = MapKey();
    // Without a root, or in a pane too small to read, the previous picture stays.
    if (key.empty() || width() < 16 || height() < 16) return;
    Request request;
    request.generation = ++m_generation;
    request.session = m_doc->Statistics().Session();
    request.key = key;
    request.zoomed = key != m_rootKey;
    request.options.width = static_cast<float>(width());
    request.options.order = m_order;
    request.options.padding = 1;
    // One line of the pane's font plus two units, so that folder names fit their strips.
    request.options.header = static_cast<float>(fontMetrics().height() + 2);
    request.colourBy = m_colourBy;
    // Looked up here and not on the worker, and only for the colouring that compares with it.
    if (m_colourBy == TreemapColourBy::Growth) request.baseline = m_doc->BaselineForRow(key);
    request.style.cushion = m_cushion;
    request.style.font = font();
    request.style.palette = palette();
    request.style.devicePixelRatio = devicePixelRatioF();
    request.beforeLayout = m_beforeLayout;
    // Set aside before the layout, since the tiles' height must be known before the colouring
    // yields its legend: a pane 400 high gets a map of 380.
    const float legend = 20;  // the painter's legend strip
    request.options.height = static_cast<float>(height()) - legend;
    // Assigning to a std::thread that is still joinable would end the program.
    if (m_worker.joinable()) m_worker.join();
    m_busy = true;
    m_worker = std::thread([this, request = std::move(request)] {
        std::shared_ptr<TreemapPicture> picture = Make(request);
        // Queued, so that Finished runs on the pane's thread; the shared pointer keeps the picture
        // alive until then.
        QMetaObject::invokeMethod(
            this, [this, picture] { Finished(picture); }, Qt::QueuedConnection);
    });
}

// Runs on the worker and takes its settings from the request, not from the pane's fields, which
// the user-interface thread may change meanwhile. Anything new it needs belongs in Request.
std::shared_ptr<TreemapPicture> TreemapPane::Make(const Request& request)
{
    if (request.beforeLayout) request.beforeLayout();
    auto picture = std::make_shared<TreemapPicture>();
    const auto start = std::chrono::steady_clock::now();
    picture->generation = request.generation;
    picture->rootKey = request.key;
    picture->options = request.options;
    picture->colourBy = request.colourBy;
    picture->baseline = request.baseline;
    auto folders = std::make_shared<TreemapFolders>(
        CopyTreemapFolders(request.session->m_folderStats, request.key));
    auto tree = std::make_shared<TreemapTree>(folders->input);
    picture->tiles = LayOutTreemap(*tree, request.options);
    TreemapColouring colouring(request.colourBy, CurrentFileTime());
    // The type colouring has to know the mapped folder's types before the first colour is asked
    // for.
    if (request.colourBy == TreemapColourBy::Type)
        colouring.UseTypesOf(request.session->m_fileSummaries, request.key);
    if (request.baseline)
        colouring.UseBaseline([baseline = request.baseline](const std::string& path) {
            // The lambda holds its own reference to the baseline, so it doesn't depend on the
            // request.
            return baseline->TakenBy(path);
        });
    // One colour per tile at the same index; the painter relies on the two lists matching.
    picture->colours.reserve(picture->tiles.Count());
    for (size_t t = 0; t < picture->tiles.Count(); ++t)
        picture->colours.push_back(colouring.Colour(*folders, picture->tiles.node[t],
                                                    picture->tiles.kind[t] == TileKind::Files));
    picture->legend = colouring.Legend();
    // After the colours, as the listed files fall back to their tile's colour. The time spent
    // reading the disk counts towards layoutMs.
    if (request.zoomed) LayOutListedFiles(*picture, request, colouring);
    picture->layoutMs = MillisecondsSince(start);
    const auto paintStart = std::chrono::steady_clock::now();
    const TreemapFolders& f = *folders;
    TreemapPaintSource source;
    source.name = [&f](uint32_t node) {
        // The mapped folder shows its whole key, the folders below it their own names.
        return Shown(node == 0 ? f.rootKey : f.records[node]->Name());
    };
    source.scanning = [&f](uint32_t node) { return !f.records[node]->IsDone(); };
    const TreemapTiles& tiles = picture->tiles;
    // Refers to the local source for the names, so a copy of source that outlived this function
    // would be left with a dangling reference.
    source.caption = [&f, &tiles, &source](uint32_t tile) {
        const uint32_t node = tiles.node[tile];
        switch (tiles.kind[tile]) {
        case TileKind::Folder: return source.name(node);
        case TileKind::Files: {
            // The folder's own files, without those of its subfolders: "1 file", "2 files".
            const uint32_t files = f.records[node]->own.Snapshot().files;
            return Shown(GroupDigits(files) + (files == 1 ? " file" : " files"));
        }
        case TileKind::More: break;
        }
        return Shown(MoreCaption(tiles.count[tile], tiles.bytes[tile]));
    };
    picture->image = PaintTreemap(*picture, request.style, source);
    // Needs the image from the line above, as it paints over it.
    PaintListedFiles(*picture, request.style);
    picture->paintMs = MillisecondsSince(paintStart);
    // Handed over after painting, though the callbacks would still reach the same object; the pane
    // later uses it to find tiles by path.
    picture->folders = std::move(folders);
    picture->tree = std::move(tree);
    return picture;
}

void TreemapPane::Finished(std::shared_ptr<TreemapPicture> picture)
{
    // The worker has posted this call as its last step, so the wait is short.
    if (m_worker.joinable()) m_worker.join();
    // Must be cleared before the Relayout below, which would otherwise just set the pending flag
    // again.
    m_busy = false;
    m_zoom.stop();
    // The new picture replaces the enlarged old one, even if the animation hasn't finished.
    m_zoomShown = false;
    m_picture = std::move(picture);
    // Tile numbers belong to one picture, so the old highlight means nothing in the new one and is
    // looked up again by path.
    m_highlight = TreemapTiles::kNoTile;
    HighlightPath(m_selectedPath);
    update();
    emit PictureShown(m_picture->generation);
    // The picture just received is shown even if it is already outdated; the next layout follows
    // it.
    if (m_pending) {
        m_pending = false;
        Relayout();
    }
}

// The tree's selection, as last seen: a new scan root is mapped, a folder inside the map is
// highlighted.
void TreemapPane::FollowSelection()
{
    // FollowRoot also stores the selected path, so the highlight below uses the current one.
    if (FollowRoot())
        Relayout();
    else
        HighlightPath(m_selectedPath);
}

// Takes the tree's selection; true when it lies in another scan than the one mapped.
bool TreemapPane::FollowRoot()
{
    if (!m_doc || !m_doc->GetRowPane()) return false;
    const TreeRowPane& rows = *m_doc->GetRowPane();
    std::string selected = rows.SelectedPath();
    // With nothing selected, the first listed row decides which scan is mapped.
    if (selected.empty() && rows.Rows().ListedRowCount() > 0) selected = rows.Rows().RowPath(0);
    // An unchanged selection is skipped only once a root is known. Until then each poll tries
    // again, as the scan's records may have appeared since.
    if (selected == m_selectedPath && !m_rootKey.empty()) return false;
    m_selectedPath = selected;
    const std::string root = ScanRootOf(selected);
    if (root == m_rootKey) return false;
    m_rootKey = root;
    // The zoom belonged to the previous scan.
    m_zoomKey.clear();
    return true;
}

void TreemapPane::HighlightPath(const std::string& path)
{
    const uint32_t before = m_highlight;
    m_highlight = TreemapTiles::kNoTile;
    if (m_picture && m_picture->folders && !path.empty()) {
        // A file has no tile of its own in the folder map, so its folder is used: "/data/a/x.txt"
        // becomes "/data/a/".
        std::string at = path.back() == '/' ? path : path.substr(0, path.rfind('/') + 1);
        // The folder's tile, or the nearest folder above it that the map shows.
        while (at.size() >= m_picture->rootKey.size() && m_highlight == TreemapTiles::kNoTile) {
            // A folder may be known to the map and still have no tile, for instance when it is too
            // small; the search then goes on with its parent.
            const uint32_t node = m_picture->folders->NodeOfPath(at);
            if (node != TreemapInput::kNoParent) m_highlight = m_picture->tiles.TileOfNode(node);
            // There is nothing above "/".
            if (at.size() <= 1) break;
            at.pop_back();
            at.resize(at.rfind('/') + 1);
        }
    }
    // Called at each poll, so it repaints only when the highlight has moved.
    if (m_highlight != before) update();
}

void TreemapPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_picture) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter,
                         m_rootKey.empty() ? tr("Select a scanned folder") : tr("Mapping..."));
        return;
    }
    if (m_zoomShown) {
        // When the animation ends before the new layout arrives, 1.0 keeps the old tile at full
        // size instead of jumping back.
        const qreal t =
            m_zoom.state() == QAbstractAnimation::Running ? m_zoom.currentValue().toReal() : 1.0;
        const QRectF map(0, 0, m_picture->options.width, m_picture->options.height);
        // Position and size go linearly from the tile to the whole map. A tile at (100, 50) sized
        // 200 x 100 in a map of 800 x 400 is drawn halfway at (50, 25), sized 500 x 250.
        const QRectF at(m_zoomFrom.x() * (1 - t), m_zoomFrom.y() * (1 - t),
                        m_zoomFrom.width() + (map.width() - m_zoomFrom.width()) * t,
                        m_zoomFrom.height() + (map.height() - m_zoomFrom.height()) * t);
        // The source rectangle counts the image's own pixels, while the tile is in logical units.
        const qreal scale = m_picture->image.devicePixelRatio();
        painter.drawImage(at, m_picture->image,
                          QRectF(m_zoomFrom.topLeft() * scale, m_zoomFrom.size() * scale));
        return;
    }
    painter.drawImage(QPointF(0, 0), m_picture->image);
    // The index is checked against the current picture; without a highlight it fails the check.
    if (m_highlight < m_picture->tiles.Count()) {
        const TreemapRect r = m_picture->tiles.Rect(m_highlight);
        const QRectF tile(r.x, r.y, r.w, r.h);
        painter.setBrush(Qt::NoBrush);
        // Insetting by half the pen's width keeps the 3-unit line inside the tile. The thin line
        // at 3.5 lies right against it, so the mark shows on light and dark tiles alike.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        painter.drawRect(tile.adjusted(1.5, 1.5, -1.5, -1.5));
        painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1));
        painter.drawRect(tile.adjusted(3.5, 3.5, -3.5, -3.5));
    }
}

void TreemapPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Until the new layout arrives the old image is drawn at its old size. The many events of a
    // drag collapse into one pending layout.
    Relayout();
}

void TreemapPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up with whatever changed while the pane was hidden and Relayout ignored it.
    Relayout();
}
