// SPDX-License-Identifier: GPL-3.0-or-later

// Scans a fixture folder large enough for several pages, expands every folder and prints the
// tree with its size chart to a PDF file, as File > Print would on a PDF printer: a look at the
// printed pages without a printer. One folder is shown as still being scanned (hatched bars and
// "..." labels), one as excluded, and one nested name is far wider than half the page.
//
// With a second argument it also opens File > Print Preview, saves the preview window as a PNG
// and closes it: the real preview dialog drawing the same pages.
//
//   kestova-print-pages OUTPUT.pdf [PREVIEW.png]
#include <QApplication>
#include <QPrinter>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FixtureFolder.h"
#include "FixtureWindow.h"
#include "platform/ui/ApplicationPrinter.h"
#include "tree/TreeItemData.h"

namespace {

const char* const kLongName =
    "A folder whose name is much longer than half of the printed page could ever hold";

void WriteFiles(const std::filesystem::path& folder, int count, size_t bytes)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i)
        std::ofstream(folder / ("file" + std::to_string(i)), std::ios::binary)
            << std::string(bytes, 'x');
}

std::string MakeFixture()
{
    const std::string key = MakeTempRoot("kestova-print-");
    if (key.empty()) return {};
    const std::filesystem::path root = key;
    WriteFiles(root / "Documents/Letters", 12, 3000);
    WriteFiles(root / "Documents/Taxes 2023", 3, 90000);
    WriteFiles(root / "Documents/Projects/kestova/src/engine" / kLongName, 4, 20000);
    WriteFiles(root / "Music/Jazz", 8, 400000);
    WriteFiles(root / "Music/Rock", 5, 350000);
    WriteFiles(root / "Videos", 2, 1200000);
    // Enough rows for a second page, with sizes that give bars of many lengths.
    for (int month = 0; month < 72; ++month) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d-%02d", 2019 + month / 12, month % 12 + 1);
        WriteFiles(root / "Photos" / name, 1 + month % 5,
                   20000 + 7000 * static_cast<size_t>(month % 13));
    }
    return key;
}

// Opens the preview as the menu command does and saves it once it has drawn its pages.
void SavePreview(CDorvaneView& view, const QString& picture)
{
    QTimer::singleShot(1500, &view, [picture] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            preview->grab().save(picture);
            preview->close();
        }
    });
    view.OnFilePrintPreview();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "pages.pdf";
    const std::string root = MakeFixture();

    FixtureWindow window(root, FixtureWindow::Charts::SizeOnly, {450, 450});
    window.Scan(root);
    window.ExpandAll(window.view->Tree().FirstRootItem());
    // As if the scan of this folder were still going, and one folder left out of the scale.
    if (FolderStatsRef music = window.doc.FindFolderStats(root + "Music/"))
        music->state = SCAN_RUNNING;
    if (FolderNode* music = window.Find(root + "Music/")) window.view->Tree().SetExpanded(music, false);
    if (FolderNode* videos = window.Find(root + "Videos/"))
        window.view->ItemData(videos)->flags |= ITEM_EXCLUDED;
    window.doc.UpdateChartViews();
    QCoreApplication::processEvents();

    QPrinter& printer = ApplicationPrinter::Instance().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    window.view->OnFilePrintDirect();
    if (argc > 2) SavePreview(*window.view, QString::fromLocal8Bit(argv[2]));

    std::filesystem::remove_all(root);
    const bool saved = std::filesystem::exists(output.toStdString());
    std::printf("%s %s\n", saved ? "printed" : "could not print", qPrintable(output));
    return saved ? 0 : 1;
}
