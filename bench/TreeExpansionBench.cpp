// SPDX-License-Identifier: GPL-3.0-or-later

// How long the first expansion of a folder with many subfolders takes to show its children, and
// how long the child probe then needs to settle every expand button. Runs on the offscreen
// platform; builds its fixture in the temporary folder.
//
//   kestova-tree-expansion-bench [subfolders] [rounds]
#include <QApplication>
#include <QElapsedTimer>
#include <QSplitter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "charts/CChartView.h"
#include "document/CDorvaneDoc.h"
#include "tree/CDorvaneView.h"

namespace {

struct Round {
    double listedMs;   // the expansion call returned with every child inserted
    double paintedMs;  // ... and the window has painted them
    double settledMs;  // ... and the probe has answered for every child
};

std::string MakeFixture(int subfolders)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestova-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::exit(1);
    const std::string root = pattern + "/";
    for (int i = 0; i < subfolders; ++i) {
        const std::string folder = root + "folder" + std::to_string(i);
        std::filesystem::create_directory(folder);
        // Every third folder has a subfolder, so the probe answers both ways.
        if (i % 3 == 0) std::filesystem::create_directory(folder + "/sub");
    }
    return root;
}

// One window for all rounds: each round starts a new session on the same document.
class Bench {
public:
    Bench()
    {
        view = new CDorvaneView(&window);
        chart = new CChartView(&window);
        doc.AddView(view);
        doc.AddView(chart);
        view->m_bAutoAddDrives = false;
        QObject::connect(view, &CDorvaneView::ChildIndicatorsSettled, view,
                         [this](int count) { settled += count; });
        window.resize(600, 800);
        window.show();
    }

    Round MeasureOnce(const std::string& root)
    {
        doc.OnNewDocument();
        doc.SendInitialUpdate();
        std::string path = root;
        view->AddRootItem(path);
        settled = 0;
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        FolderNode* item = view->Tree().FirstRootItem();
        view->Tree().SetExpanded(item, true);
        Round round{};
        round.listedMs = timer.nsecsElapsed() / 1e6;
        window.repaint();
        round.paintedMs = timer.nsecsElapsed() / 1e6;
        while (settled < static_cast<int>(item->ChildCount()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        round.settledMs = timer.nsecsElapsed() / 1e6;
        return round;
    }

private:
    CDorvaneDoc doc;
    QSplitter window;
    CDorvaneView* view;
    CChartView* chart;
    int settled = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int subfolders = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string root = MakeFixture(subfolders);

    Bench bench;
    bench.MeasureOnce(root);  // warms the directory caches
    std::vector<double> listed, painted, settled;
    for (int i = 0; i < rounds; ++i) {
        const Round r = bench.MeasureOnce(root);
        listed.push_back(r.listedMs);
        painted.push_back(r.paintedMs);
        settled.push_back(r.settledMs);
    }
    std::printf("first expansion of a folder with %d subfolders, median of %d rounds:\n",
                subfolders, rounds);
    std::printf("  children listed and inserted: %8.1f ms\n", Median(listed));
    std::printf("  ... and painted:              %8.1f ms\n", Median(painted));
    std::printf("  expand buttons settled:       %8.1f ms (off the user-interface thread)\n",
                Median(settled));
    std::filesystem::remove_all(root);
    return 0;
}
