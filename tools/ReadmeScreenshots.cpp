// SPDX-License-Identifier: GPL-3.0-or-later

// Runs the whole program over a generated home folder and saves the pictures that the README and
// the AppStream metadata show: the window with every chart while a second scan is still going
// (held at two folders, so that the folders above them are drawn hatched; the growth chart
// compares with the snapshot of the first scan), the finished scan sorted by size, the Options
// sheet, the print preview, and the treemap coloured by type and by growth. Run under a real X
// server (Xvfb), as tools/readme-screenshots.sh does. The home folder is made at the same place
// every time (kestova-pictures/alex/ in the temporary folder), so that the pictures show the same
// path.
//
//   kestova-readme-screenshots OUTPUT-FOLDER
//     writes scanning.png, sorted-by-size.png, options.png, print-preview.png,
//     treemap-by-type.png, treemap-by-growth.png and dark-theme.png; with "scaled" after the
//     folder (run under QT_SCALE_FACTOR=2), scale-2.png
#include <QApplication>
#include <QDir>
#include <QImageWriter>
#include <QPalette>
#include <QTimer>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>

#include "DarkPalette.h"
#include "FixtureDrives.h"
#include "FixtureFolder.h"
#include "charts/CDorvaneSplitter.h"
#include "charts/TreemapPane.h"
#include "document/CDorvaneDoc.h"
#include "engine/FolderStats.h"
#include "engine/ScanFlags.h"
#include "history/SnapshotStore.h"
#include "platform/ui/PropertySheet.h"
#include "resources/CommandIds.h"
#include "shell/CKestovaApp.h"
#include "shell/CMainFrame.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

namespace {

// A home folder: a few large files in some folders, many small ones in others, of many ages.
// Between the two scans some folders grow and some shrink (kChanges).
const FixtureFile kFiles[] = {
    {".cache/thumbnails/thumb", 9000, 40, 3},
    {"Documents/Letters/letter.odt", 3000, 30, 400},
    {"Documents/Taxes 2023/return.pdf", 90000, 6, 300},
    {"Documents/Recipes/recipe.txt", 1800, 45, 900},
    {"Documents/notes.txt", 700, 25, 2},
    {"Downloads/installer.deb", 2600000, 2, 30},
    {"Downloads/paper.pdf", 480000, 7, 12},
    {"Music/Jazz/track.flac", 5200000, 9, 800},
    {"Music/Rock/track.mp3", 4100000, 12, 1200},
    {"Music/Podcasts/episode.mp3", 3000000, 4, 20},
    {"Pictures/Holidays 2024/Beach/photo.jpg", 3400000, 9, 120},
    {"Pictures/Holidays 2024/Mountains/photo.jpg", 3100000, 6, 118},
    {"Pictures/Family/photo.jpg", 2900000, 10, 600},
    {"Pictures/Screenshots/shot.png", 250000, 30, 6},
    {"Projects/kestova/src/file.cpp", 6500, 90, 0},
    {"Projects/kestova/build/object.o", 120000, 40, 0},
    {"Projects/website/page.html", 9000, 24, 60},
    {"Projects/website/images/image.png", 70000, 18, 200},
    {"Videos/Holidays/clip.mp4", 14000000, 2, 1500},
    {"Videos/Holidays/Camera/clip.mov", 6000000, 2, 1490},
    {"Videos/Talks/talk.webm", 9000000, 1, 700},
};

// The folders whose listing waits until the pictures of the running scan are taken.
class ScanHold {
public:
    void Arm(std::set<std::string> keys) { m_keys = std::move(keys); }
    // On the scan's listing threads.
    void Before(const std::string& key)
    {
        if (!m_keys.contains(key)) return;
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    bool AllWaiting()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting == static_cast<int>(m_keys.size());
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::set<std::string> m_keys;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_released = false;
};

int g_failures = 0;

void Settle(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
}

// The smallest PNG Qt writes: the pictures go into the repository.
void Save(const QPixmap& picture, const QString& file)
{
    QImageWriter writer(file, "png");
    writer.setQuality(0);
    const bool saved = writer.write(picture.toImage());
    if (!saved) ++g_failures;
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
}

// What changes between the first scan and the second: new files here, files removed there.
const FixtureFile kNewFiles[] = {
    {"Downloads/debian-12.iso", 9500000, 1, 0},
    {"Projects/kestova/build/object-new.o", 150000, 30, 0},
    {"Music/Podcasts/episode-new.mp3", 3000000, 2, 0},
};
const char* const kRemovedFiles[] = {"Pictures/Screenshots/shot.png",
                                     "Documents/Taxes 2023/return.pdf"};

void ChangeFixture(const std::string& root)
{
    WriteFixture(root, kNewFiles);
    for (const char* prefix : kRemovedFiles)
        for (int i = 0; i < 20; ++i) std::filesystem::remove(FixtureFileName(root + prefix, i));
    AgeSubfolders(root, 2000);
}

// Waits until the window's worker has saved the first scan as a snapshot.
bool WaitForSnapshot()
{
    const std::string path = SnapshotStore::DefaultPath();
    for (int round = 0; round < 1000; ++round) {
        std::vector<SnapshotInfo> snapshots;
        std::unique_ptr<SnapshotStore> store;
        if (std::filesystem::exists(path) && SnapshotStore::Open(path, store).Ok() &&
            store->List(snapshots).Ok() && !snapshots.empty())
            return true;
        Settle(1);
    }
    return false;
}

class Pictures {
public:
    Pictures(CKestovaApp& app, const std::string& root, const QString& out)
        : m_app(app),
          m_frame(*app.MainFrame()),
          m_tree(*CDorvaneView::Of(app.Document())),
          m_root(root),
          m_out(out)
    {
    }

    // The first scan, kept as a snapshot; then the fixture changes.
    bool FirstScan()
    {
        m_tree.ScanFirstRoot();
        while (!Done()) Settle(1);
        if (!WaitForSnapshot()) return false;
        ChangeFixture(m_root);
        return true;
    }

    // A rescan waits for its scan inside the command, painting as it goes: the picture is taken
    // from a timer, once the scan is held, and the scan let go after it.
    void Scanning(ScanHold& hold)
    {
        auto* poll = new QTimer(&m_frame);
        QObject::connect(poll, &QTimer::timeout, &m_frame, [this, &hold, poll] {
            if (!hold.AllWaiting()) return;
            poll->stop();
            Expand(m_root, {"Documents/", "Music/", "Pictures/"});
            Show(m_root + "Pictures/");
            // The status bar as a tick leaves it while folders are still being counted.
            g_statsChanged.store(1);
            m_frame.OnTimer();
            Save(m_frame.grab(), m_out + "/scanning.png");
            hold.Release();
        });
        poll->start(20);
        m_tree.ScanFirstRoot();
        while (!Done()) Settle(1);
        delete poll;
    }

    void SortedBySize(const QString& file = QStringLiteral("sorted-by-size.png"))
    {
        Collapse(m_root);
        for (const char* folder : {"", "Videos/", "Music/", "Pictures/"}) {
            if (*folder) Expand(m_root, {folder});
            Select(m_root + folder);
            m_frame.Router().Execute(Cmd::ID_SORT_FILE_SIZE);
        }
        Show(m_root);
        Save(m_frame.grab(), m_out + "/" + file);
    }

    // The same window under a dark desktop theme (Adwaita-dark's colours).
    void DarkTheme()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DarkPalette());
        Show(m_root);
        Save(m_frame.grab(), m_out + "/dark-theme.png");
    }

    void Options()
    {
        desktop.answerSheet = [this](PropertySheet& sheet) {
            sheet.show();
            Settle();
            Save(sheet.grab(), m_out + "/options.png");
            sheet.PressCancel();
        };
        m_frame.Router().Execute(Cmd::ID_OPTIONS);
        desktop.answerSheet = nullptr;
    }

    // The preview as File > Print Preview opens it, saved once it has drawn its pages.
    void PrintPreview()
    {
        Select(m_root);
        m_tree.setFocus();
        QTimer::singleShot(500, &m_frame, [this] {
            QWidget* preview = QApplication::activeModalWidget();
            if (!preview) {
                ++g_failures;
                return;
            }
            preview->resize(1000, 720);
            Settle(40);
            Save(preview->grab(), m_out + "/print-preview.png");
            preview->close();
        });
        m_tree.OnFilePrintPreview();
    }

    // The treemap pane under the tree and charts, coloured by file type and then by growth
    // since the first scan's snapshot, with Pictures selected (its tile outlined).
    void Treemap()
    {
        Collapse(m_root);
        Select(m_root + "Pictures/");
        m_frame.Router().Execute(Cmd::ID_VIEW_TREEMAP);
        m_frame.resizeDocks({m_frame.TreemapDock()}, {380}, Qt::Vertical);
        TreemapPane& pane = *m_frame.Treemap();
        for (const TreemapColourBy by : {TreemapColourBy::Type, TreemapColourBy::Growth}) {
            const uint64_t before = pane.Picture() ? pane.Picture()->generation : 0;
            pane.SetColourBy(by);
            for (int round = 0;
                 round < 500 &&
                 !(pane.Picture() && pane.Picture()->generation > before && !pane.LayoutRunning());
                 ++round)
                Settle(1);
            Settle();
            Save(m_frame.grab(), m_out + (by == TreemapColourBy::Type ? "/treemap-by-type.png"
                                                                      : "/treemap-by-growth.png"));
        }
    }

private:
    FolderNode* Find(const std::string& path) const
    {
        FolderNode* item = m_tree.Tree().FirstRootItem();
        return m_tree.FindItemByPath(item, path) ? item : nullptr;
    }

    void Expand(const std::string& parent, std::initializer_list<const char*> children)
    {
        if (FolderNode* item = Find(parent)) m_tree.Tree().SetExpanded(item, true);
        Settle();
        for (const char* child : children)
            if (FolderNode* item = Find(parent + child)) m_tree.Tree().SetExpanded(item, true);
        Settle();
    }

    void Collapse(const std::string& path)
    {
        FolderNode* top = Find(path);
        for (size_t i = 0; top && i < top->ChildCount(); ++i)
            m_tree.Tree().SetExpanded(top->Child(i), false);
        Settle();
    }

    void Select(const std::string& path)
    {
        if (FolderNode* item = Find(path)) m_tree.Tree().SelectItem(item);
        Settle(2);
    }

    // The status bar and charts as the frame's once-a-second tick leaves them.
    void Show(const std::string& selected)
    {
        Select(selected);
        m_frame.OnTimer();
        m_app.Document()->UpdateChartViews();
        Settle();
    }

    bool Done() const
    {
        FolderStatsRef stats = m_app.Document()->FindFolderStats(m_root);
        return stats && stats->state.load() == SCAN_DONE;
    }

    CKestovaApp& m_app;
    CMainFrame& m_frame;
    CDorvaneView& m_tree;
    std::string m_root;
    QString m_out;
    PictureAnswers desktop;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    // "scaled": one picture of a finished scan, for a run under QT_SCALE_FACTOR=2.
    const bool scaled = argc > 2 && std::string_view(argv[2]) == "scaled";
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    const std::string home = (std::filesystem::temp_directory_path() / "kestova-pictures/").string();
    std::filesystem::remove_all(home);
    const std::string root = home + "alex/";
    WriteFixture(root, kFiles);
    AgeSubfolders(root, 2000);
    const std::string config = home + "config", data = home + "data";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);

    CKestovaApp app(std::make_shared<FixtureDrives>(std::vector<std::string>{root}));
    // Without the splash picture, and so without New User Tips or a scan at start-up.
    if (!app.InitInstance({QStringLiteral("-Embedding")})) return 1;
    CMainFrame& frame = *app.MainFrame();
    frame.setGeometry(0, 0, scaled ? 640 : 1280, scaled ? 380 : 720);
    frame.show();
    Settle();
    Pictures pictures(app, root, out);
    if (!pictures.FirstScan()) return 1;
    if (scaled) {
        pictures.SortedBySize(QStringLiteral("scale-2.png"));
        frame.close();
        std::filesystem::remove_all(home);
        return g_failures == 0 ? 0 : 1;
    }
    frame.Router().Execute(Cmd::ID_SHOW_FILE_COUNT);
    frame.Router().Execute(Cmd::ID_SHOW_LATEST_FILE_DATE);
    frame.Router().Execute(Cmd::ID_SHOW_GROWTH);
    // As a user would drag them: names readable, the file counts beside the sizes. Dragged widths
    // are the columns' ideals, kept when the treemap's dock later resizes the splitter.
    const int widths[] = {235, 350, 160, 225, 310};
    for (int column = 0; column < frame.Splitter()->GetColumnCount(); ++column)
        frame.Splitter()->SetColumnInfo(column, widths[column],
                                        frame.Splitter()->MinimumWidth(column));
    frame.Splitter()->RecalcLayout();

    ScanHold hold;
    hold.Arm({root + "Pictures/Holidays 2024/Mountains/", root + "Videos/Holidays/Camera/"});
    app.Document()->m_beforeListing = [&hold](const std::string& key) { hold.Before(key); };
    pictures.Scanning(hold);
    pictures.SortedBySize();
    pictures.Options();
    pictures.PrintPreview();
    pictures.Treemap();
    frame.Router().Execute(Cmd::ID_VIEW_TREEMAP);  // the dark window as before, without the map
    pictures.DarkTheme();

    frame.close();
    std::filesystem::remove_all(home);
    return g_failures == 0 ? 0 : 1;
}
