// SPDX-License-Identifier: GPL-3.0-or-later

// Shows the folder tree over a small fixture, expanded two levels deep, beside the size chart
// (unscanned, so only its axis), and saves the window as a PNG: a look at names, icons and
// expand buttons without a display.
//
//   kestova-tree-screenshot OUTPUT.png
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FixtureFolder.h"
#include "FixtureWindow.h"

namespace {

std::string MakeFixture()
{
    const std::string root = MakeTempRoot("kestova-shot-");
    if (root.empty()) return {};
    for (const char* folder : {"Documents/Letters", "Documents/Taxes 2023", "Music/Jazz",
                               "Music/M\xc3\xbcsik", "Pictures", "Projects/kestova/src",
                               "Projects/.cache/x", "Videos/.thumbnails"})
        std::filesystem::create_directories(root + folder);
    return root;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "tree.png";
    const std::string root = MakeFixture();

    FixtureWindow window(root, FixtureWindow::Charts::SizeOnly, {260, 160}, 300);
    window.Expand(window.view->Tree().FirstRootItem());
    FolderNode* music = window.Find(root + "Music/");
    window.Expand(music);
    window.view->Tree().SelectItem(music);
    QCoreApplication::processEvents();

    const bool saved = window.splitter.grab().save(output);
    std::filesystem::remove_all(root);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(output));
    return saved ? 0 : 1;
}
