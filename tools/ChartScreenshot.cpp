// SPDX-License-Identifier: GPL-3.0-or-later

// Scans a small fixture and shows the folder tree with all three charts beside it, at the size
// of a real window, then saves the window as a PNG: a look at bars, labels and colours without a
// display. One folder is shown as still being scanned (hatched bars) and one as excluded.
//
//   kestova-chart-screenshot OUTPUT.png
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FixtureFolder.h"
#include "FixtureWindow.h"
#include "tree/TreeItemData.h"

namespace {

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

// Every folder, the root too, is old, so that the fixture's own writes do not make them new.
std::string MakeFixture()
{
    const std::string root = MakeTempRoot("kestova-shot-");
    if (root.empty()) return {};
    std::filesystem::create_directories(root + "Empty");
    WriteFixture(root, kFiles);
    AgeSubfolders(root, 2000);
    SetAge(root, 2000);
    return root;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "charts.png";
    const std::string root = MakeFixture();

    FixtureWindow window(root, FixtureWindow::Charts::All, {300, 260, 260, 260});
    window.Scan(root);
    CDorvaneView& view = *window.view;
    FolderNode* top = view.Tree().FirstRootItem();
    window.Expand(top);
    FolderNode* projects = window.Find(root + "Projects/");
    window.Expand(window.Find(root + "Documents/"));
    window.Expand(projects);
    if (FolderNode* videos = window.Find(root + "Videos/"))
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
