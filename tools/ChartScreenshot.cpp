// Scans a small fixture and shows the folder tree with all three charts beside it, at the size
// of a real window, then saves the window as a PNG: a look at bars, labels and colours without a
// display. One folder is shown as still being scanned (hatched bars) and one as excluded.
//
//   kestova-chart-screenshot OUTPUT.png
#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "FixtureWindow.h"
#include "tree/TreeItemData.h"

namespace {

struct FixtureFile {
    const char* path;
    size_t bytes;
    int count;
    int daysOld;
};

// Sizes chosen so that some folders have much cluster overhead (many small files) and some
// little (a few large ones).
const FixtureFile kFiles[] = {
    {"Documents/Letters/letter", 3000, 12, 40},
    {"Documents/Taxes 2023/return", 90000, 3, 300},
    {"Documents/notes", 700, 25, 2},
    {"Music/Jazz/track", 400000, 8, 800},
    {"Music/Rock/track", 350000, 5, 120},
    {"Pictures/photo", 250000, 6, 15},
    {"Projects/kestova/src/file", 1500, 60, 0},
    {"Projects/kestova/notes", 5000, 2, 5},
    {"Projects/website/page", 9000, 14, 60},
    {"Videos/clip", 1200000, 2, 1500},
};

void SetAge(const std::string& path, int daysOld) {
    const timespec when{std::time(nullptr) - daysOld * 86400L - 3600, 0};
    const timespec times[2] = {when, when};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A folder's own entry counts toward its newest time: folders get the age of their oldest file,
// children before parents, so the writes of the fixture itself do not make everything new.
void AgeFolders(const std::string& root) {
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_directory()) folders.push_back(entry.path().string());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) SetAge(*it, 2000);
    SetAge(root, 2000);
}

std::string MakeFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestova-shot-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    const std::string root = pattern + "/";
    std::filesystem::create_directories(root + "Empty");
    for (const FixtureFile& file : kFiles) {
        const std::filesystem::path path = root + file.path;
        std::filesystem::create_directories(path.parent_path());
        for (int i = 0; i < file.count; ++i) {
            const std::string name = path.string() + std::to_string(i);
            std::ofstream(name, std::ios::binary) << std::string(file.bytes, 'x');
            SetAge(name, file.daysOld);
        }
    }
    AgeFolders(root);
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "charts.png";
    const std::string root = MakeFixture();

    FixtureWindow window(root, FixtureWindow::Charts::All, {300, 260, 260, 260});
    window.Scan(root);
    CDorvaneView& view = *window.view;
    QTreeWidgetItem* top = view.Tree().FirstRootItem();
    window.Expand(top);
    QTreeWidgetItem* projects = window.Find(root + "Projects/");
    window.Expand(window.Find(root + "Documents/"));
    window.Expand(projects);
    if (QTreeWidgetItem* videos = window.Find(root + "Videos/"))
        view.ItemData(videos)->flags |= ITEM_EXCLUDED;
    // As if the scan of this folder were still going.
    if (FolderStatsRef music = window.doc.FindFolderStats(root + "Music/"))
        music->state = SCAN_RUNNING;
    view.Tree().SelectItem(projects);
    window.doc.UpdateChartViews();
    QCoreApplication::processEvents();

    const bool saved = window.splitter.grab().save(output);
    std::filesystem::remove_all(root);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(output));
    return saved ? 0 : 1;
}
