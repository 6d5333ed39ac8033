// SPDX-License-Identifier: GPL-3.0-or-later

// How long the size chart takes beside a tree of 100,000 listed rows, each with statistics: a
// repaint of the whole pane (60 rows high) with the scale cached, as after a scroll or a unit
// change; a rescale that walks every listed row, as after an expansion, an exclusion or a sort,
// and the same walk once folders were added (a timer tick during a scan) or every record was
// replaced (a rescan of everything). The growth chart beside it, against a snapshot of the same
// rows whose sizes differ: its repaint and its rescale (the first one finds every row's place in
// the snapshot; later ones, with the table unchanged, reuse it).
// Runs on the offscreen platform; the tree's items are inserted directly (no folders on disk),
// their records put into the document's table.
//
//   kestova-chart-bench [rows] [rounds]
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QSplitter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "charts/CChartGrowth.h"
#include "charts/CChartView.h"
#include "document/CDorvaneDoc.h"
#include "history/ScanSnapshot.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

namespace {

constexpr int kPaneRows = 60;
constexpr int kChildrenPerFolder = 1000;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Bench {
public:
    explicit Bench(int rows)
    {
        view = new CDorvaneView(&window);
        chart = new CChartView(&window);
        growth = new CChartGrowth(&window);
        doc.AddView(view);
        doc.AddView(chart);
        doc.AddView(growth);
        view->m_bAutoAddDrives = false;
        doc.OnNewDocument();
        doc.SendInitialUpdate();
        BuildTree(rows);
        // The baseline: the same folders, each a little smaller or larger.
        SnapshotTree before = SnapshotFromTable(doc.Session()->m_folderStats, "/bench/", {});
        for (SnapshotFolder& folder : before.folders)
            folder.total.bytes = CInt64::FromBits(folder.total.bytes.Bits() / 3 * 2 + (m_seed++ % 5000));
        doc.ChooseBaseline(std::make_shared<const Baseline>(std::move(before)));
        window.show();
        QCoreApplication::processEvents();
        const int rowHeight = view->Tree().RowRect(view->Tree().FirstRootItem()).height();
        const int frame = view->Tree().height() - view->Tree().viewport()->height();
        window.resize(900, kPaneRows * rowHeight + frame);
        QCoreApplication::processEvents();
    }

    int ListedRows() const
    {
        return static_cast<int>(view->Tree().Model().ListedRowCount());
    }
    int VisibleRows() const
    {
        return view->Tree().viewport()->height() /
               view->Tree().RowRect(view->Tree().FirstRootItem()).height();
    }

    // The pane painted whole, into an image of its size, with the scale already cached.
    double RepaintMs(CChartView* pane = nullptr)
    {
        if (!pane) pane = chart;
        QImage image(pane->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QElapsedTimer timer;
        timer.start();
        {
            QPainter painter(&image);
            pane->OnPrepareDC(painter, nullptr);
            pane->OnDraw(painter);
        }
        return timer.nsecsElapsed() / 1e6;
    }

    // The growth chart's scale over every listed row; `fresh`: its places forgotten first, as
    // when a baseline arrives or the table changed.
    double GrowthRescaleMs(bool fresh)
    {
        if (fresh) doc.MarkChartLayoutsStale();
        growth->OnUpdate(nullptr, 0, nullptr);
        QElapsedTimer timer;
        timer.start();
        const int64_t scale = growth->ComputeGrowthScale(view->Rows());
        const double ms = timer.nsecsElapsed() / 1e6;
        if (scale <= 0) std::fprintf(stderr, "no growth scale: the bench measured nothing\n");
        return ms;
    }
    CChartGrowth* growth;

    enum class Records { Kept, Added, Replaced };

    // A walk over every listed row for the two maxima. Kept: nothing in the table changed (an
    // expansion, an exclusion, a sort); Added: folders were added elsewhere (a running scan);
    // Replaced: every row's record was replaced (a rescan of everything), so every row is
    // looked up afresh.
    double RescaleMs(Records records)
    {
        if (records != Records::Kept) doc.MarkChartLayoutsStale();
        if (records == Records::Replaced) ForgetRowRecords();
        chart->OnUpdate(nullptr, 0, nullptr);
        CInt64 maxScale;
        CInt64 maxLabel;
        QElapsedTimer timer;
        timer.start();
        chart->ComputeScale(view->Rows(), maxScale, maxLabel);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!(maxScale > CInt64())) std::fprintf(stderr, "no scale: the bench measured nothing\n");
        return ms;
    }

private:
    // As if the table had let go of every row's record: the next walk looks each one up.
    void ForgetRowRecords()
    {
        view->Tree().Model().ForgetStatsMemos();
    }

    // One top-level folder, expanded, with folders of kChildrenPerFolder children each,
    // expanded too, until `rows` rows are listed.
    void BuildTree(int rows)
    {
        TreeControl& tree = view->Tree();
        const std::string rootPath = "/bench/";
        FolderNode* root = InsertOne(nullptr, rootPath, rootPath);
        int listed = 1;
        for (int parent = 0; listed < rows; ++parent) {
            const std::string path = rootPath + "folder" + std::to_string(parent) + "/";
            FolderNode* folder = InsertOne(root, path, "folder" + std::to_string(parent));
            ++listed;
            std::vector<TreeControl::NewItem> children;
            for (int i = 0; i < kChildrenPerFolder && listed < rows; ++i, ++listed)
                children.push_back(MakeItem(path + "sub" + std::to_string(i) + "/",
                                            "sub" + std::to_string(i), false));
            Insert(folder, std::move(children));
            tree.SetExpandedOnce(folder);
            view->Tree().SetExpanded(folder, true);
        }
        tree.SetExpandedOnce(root);
        view->Tree().SetExpanded(root, true);
    }

    TreeControl::NewItem MakeItem(const std::string& path, const std::string& name,
                                  bool hasChildren)
    {
        auto stats = std::make_shared<FolderStats>();
        FolderTotals totals;
        const uint64_t bytes = 1000 + (m_seed = m_seed * 6364136223846793005ULL + 1) % 10000000;
        totals.bytes = CInt64::FromBits(bytes);
        totals.allocated = CInt64::FromBits((bytes + 4095) / 4096 * 4096);
        totals.files = static_cast<uint32_t>(bytes % 100);
        stats->total.Add(totals);
        stats->own.Add(totals);
        stats->state = SCAN_DONE;
        doc.SetFolderStats(path, stats);
        return {name, hasChildren};
    }

    FolderNode* InsertOne(FolderNode* parent, const std::string& path,
                               const std::string& name)
    {
        std::vector<TreeControl::NewItem> items;
        items.push_back(MakeItem(path, name, true));
        return Insert(parent, std::move(items)).front();
    }

    std::vector<FolderNode*> Insert(FolderNode* parent,
                                         std::vector<TreeControl::NewItem> items)
    {
        return view->Tree().InsertItems(parent, std::move(items));
    }

    CDorvaneDoc doc;
    QSplitter window;
    CDorvaneView* view;
    CChartView* chart;
    uint64_t m_seed = 1;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;

    Bench bench(rows);
    bench.RescaleMs(Bench::Records::Replaced);  // warms the table and the tree's layout
    bench.RepaintMs();
    std::vector<double> repaint, kept, added, replaced, growthRepaint, growthFresh, growthKept;
    for (int i = 0; i < rounds; ++i) {
        growthFresh.push_back(bench.GrowthRescaleMs(true));
        growthKept.push_back(bench.GrowthRescaleMs(false));
        growthRepaint.push_back(bench.RepaintMs(bench.growth));
        replaced.push_back(bench.RescaleMs(Bench::Records::Replaced));
        added.push_back(bench.RescaleMs(Bench::Records::Added));
        kept.push_back(bench.RescaleMs(Bench::Records::Kept));
        repaint.push_back(bench.RepaintMs());
    }
    std::printf("size chart beside %d listed rows, pane %d rows high, median of %d rounds:\n",
                bench.ListedRows(), bench.VisibleRows(), rounds);
    std::printf("  repaint of the pane (scale cached):  %8.2f ms   (target < 5 ms)\n",
                Median(repaint));
    std::printf("  rescale over every listed row:       %8.2f ms   (target < 50 ms)\n",
                Median(kept));
    std::printf("  ... after folders were added:        %8.2f ms\n", Median(added));
    std::printf("  ... after every record was replaced: %8.2f ms   (every row looked up)\n",
                Median(replaced));
    std::printf("growth chart beside the same rows:\n");
    std::printf("  repaint of the pane (scale cached):  %8.2f ms   (target < 5 ms)\n",
                Median(growthRepaint));
    std::printf("  rescale, every row placed afresh:    %8.2f ms\n", Median(growthFresh));
    std::printf("  rescale, places kept:                %8.2f ms\n", Median(growthKept));
    return 0;
}
