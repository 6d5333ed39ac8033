// Shows the folder tree over a small fixture, expanded two levels deep, beside the size chart
// (unscanned, so only its axis), and saves the window as a PNG: a look at names, icons and
// expand buttons without a display.
//
//   kestova-tree-screenshot OUTPUT.png
#include <QApplication>
#include <QSplitter>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tree/CDorvaneDoc.h"
#include "tree/CDorvaneView.h"
#include "charts/CChartView.h"
#include "tree/TreeItemData.h"

namespace {

std::string MakeFixture()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestova-shot-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    const std::string root = pattern + "/";
    for (const char* folder : {"Documents/Letters", "Documents/Taxes 2023", "Music/Jazz",
                               "Music/M\xc3\xbcsik", "Pictures", "Projects/kestova/src",
                               "Projects/.cache/x", "Videos/.thumbnails"})
        std::filesystem::create_directories(root + folder);
    return root;
}

QTreeWidgetItem* ChildNamed(CDorvaneView& view, QTreeWidgetItem* parent, const std::string& name)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (view.ItemData(parent->child(i))->name == name) return parent->child(i);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "tree.png";
    const std::string root = MakeFixture();

    CDorvaneDoc doc;
    QSplitter window;
    auto* view = new CDorvaneView(&window);
    auto* chart = new CChartView(&window);
    doc.AddView(view);
    doc.AddView(chart);
    view->m_bAutoAddDrives = false;
    int settled = 0;
    QObject::connect(view, &CDorvaneView::ChildIndicatorsSettled, view,
                     [&](int count) { settled += count; });
    doc.OnNewDocument();
    doc.SendInitialUpdate();
    std::string path = root;
    view->AddRootItem(path);
    window.resize(420, 300);
    window.setSizes({260, 160});
    window.show();

    QTreeWidgetItem* top = view->Tree().FirstRootItem();
    top->setExpanded(true);
    const int expected = top->childCount();
    while (settled < expected) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QTreeWidgetItem* music = ChildNamed(*view, top, "Music");
    if (music) music->setExpanded(true);
    while (music && settled < expected + music->childCount())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    view->Tree().SelectItem(music);
    QCoreApplication::processEvents();

    const bool saved = window.grab().save(output);
    std::filesystem::remove_all(root);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(output));
    return saved ? 0 : 1;
}
