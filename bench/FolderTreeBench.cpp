// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree at size, on the offscreen platform, with the three charts beside it and every
// folder scanned (so that each row has statistics):
//
//   - the first expansion of a folder with 10,000, 100,000 and 1,000,000 subfolders, until the
//     tree and the charts are painted, with the ratio 100k / 10k, the longest stall of the event
//     loop afterwards (while the child probe settles the expand buttons) and the heap it took
//     per listed row (the node, the name and the tree view's own item among it);
//   - each of the five sorts of 100,000 siblings (given made-up totals, so that every order
//     moves every row), until painted;
//   - a repaint of 60 rows beside 1,000,000 listed rows for each chart kind (scale cached), and
//     a rescale over every listed row;
//   - expanding everything below the benchmark tree's root with "*", until painted.
//
//   kestova-folder-tree-bench [--sizes 10000,100000,1000000] [--rounds N] [--tree DIR]
//                             [--only expand|sort|paint|all] [--scan no] [--sort-size N]
//
// Profiling only the timed part of a first expansion: start perf disabled with a control fifo
// and name the fifo in KESTOVA_BENCH_PERF_CTL, e.g.
//   mkfifo /tmp/ctl; KESTOVA_BENCH_PERF_CTL=/tmp/ctl perf record -D -1 --control fifo:/tmp/ctl ...
//
// Wide fixtures are made once under $KESTOVA_BENCH_DIR (default /var/tmp/kestova-bench) as
// wide-N; --tree defaults to the large benchmark tree there (bench/compare.sh makes it).
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSplitter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charts/CChartFileCount.h"
#include "charts/CChartLastDate.h"
#include "charts/CChartView.h"
#include "document/CDorvaneDoc.h"
#include "platform/ui/ModalAnswers.h"
#include "platform/ui/ProgramMessageBox.h"
#include "resources/CommandIds.h"
#include "tree/CDorvaneView.h"

namespace {

constexpr int kPaneRows = 60;

double Ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Switches a perf recording (started with -D -1 --control fifo:...) on and off.
void PerfControl(const char* command)
{
    static FILE* fifo = [] {
        const char* path = std::getenv("KESTOVA_BENCH_PERF_CTL");
        return path && *path ? std::fopen(path, "w") : nullptr;
    }();
    if (!fifo) return;
    std::fprintf(fifo, "%s\n", command);
    std::fflush(fifo);
}

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The process's resident memory: what of the heap has been touched. Large blocks reserved but
// never written (a list grown to a power of two) are heap in use but not resident.
size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

std::string BenchDir()
{
    const char* dir = std::getenv("KESTOVA_BENCH_DIR");
    return dir && *dir ? dir : "/var/tmp/kestova-bench";
}

// A folder with `count` subfolders; every third has a subfolder of its own, so the probe
// answers both ways. Made once and kept.
std::string WideFixture(int count)
{
    const std::string root = BenchDir() + "/wide-" + std::to_string(count) + "/";
    const std::string done = BenchDir() + "/wide-" + std::to_string(count) + ".done";
    if (std::filesystem::exists(done)) return root;
    std::fprintf(stderr, "making %s ...\n", root.c_str());
    std::filesystem::create_directories(root);
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "folder%07d", i);
        const std::string folder = root + name;
        mkdir(folder.c_str(), 0755);
        if (i % 3 == 0) mkdir((folder + "/sub").c_str(), 0755);
    }
    std::ofstream(done) << count << "\n";
    return root;
}

class Window {
public:
    ~Window() { ModalAnswers::Install(nullptr); }
    Window()
    {
        view = new CDorvaneView(&splitter);
        charts = {new CChartView(&splitter), new CChartFileCount(&splitter),
                  new CChartLastDate(&splitter)};
        doc.AddView(view);
        for (CChartView* chart : charts) doc.AddView(chart);
        view->m_bAutoAddDrives = false;
        // Saving each scan as a snapshot would fill the user's history with fixtures and run
        // beside the timed work.
        doc.m_historyOptions.m_bSaveSnapshots = 0;
        ModalAnswers::Install(&desktop);
        QObject::connect(view, &CDorvaneView::ChildIndicatorsSettled, view,
                         [this](int count) { settled += count; });
        splitter.resize(1000, 600);
        splitter.show();
        QCoreApplication::processEvents();
    }

    // A new session with `root` as the only top-level item, scanned.
    void Reset(const std::string& root)
    {
        doc.OnNewDocument();
        doc.SendInitialUpdate();
        std::string path = root;
        view->AddRootItem(path);
        if (scanRoots) {
            WorkerHandle scan = doc.StartScan(path);
            if (scan.IsValid()) scan.Wait();
        }
        settled = 0;
        Fit();
        QCoreApplication::processEvents();
    }

    // The window as tall as 60 rows.
    void Fit()
    {
        TreeControl& tree = view->Tree();
        const int h = tree.RowHeight() > 0 ? tree.RowHeight() : tree.fontMetrics().height() + 2;
        const int frame = tree.height() - tree.viewport()->height();
        splitter.resize(1000, kPaneRows * h + frame);
    }

    // Runs the event loop until `done`, returning the longest single pass (a stall).
    template <typename Done>
    double LongestStallUntil(Done done, int timeoutMs = 120000)
    {
        QElapsedTimer total;
        total.start();
        double longest = 0;
        while (!done() && total.elapsed() < timeoutMs) {
            QElapsedTimer pass;
            pass.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, Ms(pass));
            if (std::getenv("KESTOVA_BENCH_DETAIL") && Ms(pass) > 100)
                std::fprintf(stderr, "  a pass of %.1f ms at %lld ms, %d settled\n", Ms(pass),
                             static_cast<long long>(total.elapsed()), settled);
        }
        // What is left queued (a last layout, a last batch) counts too.
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer pass;
            pass.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, Ms(pass));
        }
        return longest;
    }

    FolderNode* Root() const { return view->Tree().FirstRootItem(); }
    size_t Listed() const { return view->Tree().Model().ListedRowCount(); }

    // A message box would wait for an answer nobody gives: its text goes to stderr instead.
    struct : ModalAnswers {
        std::optional<QMessageBox::StandardButton> AnswerMessage(
            const QString& text, const QString&, QMessageBox::StandardButtons) override
        {
            std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
            return QMessageBox::Ok;
        }
    } desktop;
    CDorvaneDoc doc;
    QSplitter splitter;
    CDorvaneView* view;
    std::vector<CChartView*> charts;
    int settled = 0;
    bool scanRoots = true;
};

struct Expansion {
    double paintedMs = 0;
    double stallMs = 0;
    double bytesPerRow = 0;
    double residentPerRow = 0;
    double nameBytesPerRow = 0;
    double viewBytesPerRow = 0;  // the tree view's own item per laid-out row, with its room
};

Expansion ExpandOnce(Window& window, const std::string& root)
{
    window.Reset(root);
    malloc_trim(0);
    const size_t before = HeapInUse();
    const size_t residentBefore = ResidentBytes();
    PerfControl("enable");
    QElapsedTimer timer;
    timer.start();
    window.view->Tree().SetExpanded(window.Root(), true);
    const double listedMs = Ms(timer);
    if (std::getenv("KESTOVA_BENCH_DETAIL")) {
        CInt64 maxScale, maxLabel;
        window.charts[0]->ComputeScale(window.view->Rows(), maxScale, maxLabel);
        std::fprintf(stderr, "  scale %.1f ms\n", Ms(timer) - listedMs);
    }
    window.view->Tree().viewport()->repaint();
    const double treeMs = Ms(timer);
    window.charts[0]->repaint();
    const double chartMs = Ms(timer);
    window.splitter.repaint();
    Expansion result;
    result.paintedMs = Ms(timer);
    PerfControl("disable");
    if (std::getenv("KESTOVA_BENCH_DETAIL"))
        std::fprintf(stderr, "  listed %.1f ms, tree painted %.1f ms, size chart %.1f, all %.1f ms\n",
                     listedMs, treeMs, chartMs, result.paintedMs);
    const int children = static_cast<int>(window.Root()->ChildCount());
    result.stallMs = window.LongestStallUntil([&] { return window.settled >= children; });
    malloc_trim(0);
    const size_t after = HeapInUse();
    const size_t residentAfter = ResidentBytes();
    size_t names = 0;
    for (size_t i = 0; i < window.Root()->ChildCount(); ++i) names += window.Root()->Child(i)->Name().size();
    result.bytesPerRow = children ? double(after - before) / children : 0;
    result.residentPerRow =
        children ? (double(residentAfter) - double(residentBefore)) / children : 0;
    result.nameBytesPerRow = children ? double(names) / children : 0;
    const TreeControl& tree = window.view->Tree();
    result.viewBytesPerRow =
        children ? double(tree.RowItemRoom() * TreeControl::RowItemSize()) / children : 0;
    return result;
}

void BenchExpansions(Window& window, const std::vector<int>& sizes, int rounds)
{
    std::printf("first expansion, until the tree and three charts are painted (median of %d):\n",
                rounds);
    double ms10k = 0, ms100k = 0;
    for (int size : sizes) {
        const std::string root = WideFixture(size);
        const int n = size >= 1000000 ? std::max(1, rounds / 3) : rounds;
        std::vector<double> painted, stalls, bytes, resident;
        double names = 0, viewItems = 0;
        for (int i = 0; i < n; ++i) {
            const Expansion e = ExpandOnce(window, root);
            painted.push_back(e.paintedMs);
            stalls.push_back(e.stallMs);
            bytes.push_back(e.bytesPerRow);
            resident.push_back(e.residentPerRow);
            names = e.nameBytesPerRow;
            viewItems = e.viewBytesPerRow;
        }
        const double ms = Median(painted);
        if (size == 10000) ms10k = ms;
        if (size == 100000) ms100k = ms;
        std::printf(
            "  %8d subfolders: %8.1f ms   longest stall after: %6.1f ms   heap per row: "
            "%6.1f bytes (node %zu, names %.1f, the view's item %.1f), resident %6.1f\n",
            size, ms, *std::max_element(stalls.begin(), stalls.end()), Median(bytes),
            sizeof(FolderNode), names, viewItems, Median(resident));
    }
    if (ms10k > 0 && ms100k > 0) std::printf("  ratio 100k / 10k: %.1f\n", ms100k / ms10k);
}

// Gives every child of `parent` made-up totals on top of its scanned ones (the wide fixture's
// folders are empty, so every order but the name would find them all equal): sizes, counts and
// times from a fixed seed, with ties, and a tenth without files (the days-old order puts those
// last).
void SpreadTotals(Window& window, FolderNode* parent)
{
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    std::string path;
    for (size_t i = 0; i < parent->ChildCount(); ++i) {
        FolderTotals delta;
        delta.files = next() % 10 == 0 ? 0 : static_cast<uint32_t>(1 + next() % 5000);
        const uint64_t bytes = delta.files ? next() % 50000 * 4096 + next() % 4096 : 0;
        delta.bytes = CInt64::FromBits(bytes);
        delta.allocated = CInt64::FromBits((bytes + 4095) / 4096 * 4096);
        if (delta.files) delta.newest = FileTime::FromTicks(130000000000000000ULL + next() % 100000 * 864000000000ULL);
        parent->Child(i)->MakePath(path);
        window.doc.AddToFolderTotals(path, delta);
    }
    window.doc.MarkChartLayoutsStale();
    window.doc.UpdateChartViews();
    window.splitter.repaint();
}

void BenchSorts(Window& window, int rounds, int siblings)
{
    const std::string root = WideFixture(siblings);
    window.Reset(root);
    window.view->Tree().SetExpanded(window.Root(), true);
    const int children = static_cast<int>(window.Root()->ChildCount());
    window.LongestStallUntil([&] { return window.settled >= children; });
    SpreadTotals(window, window.Root());
    window.view->Tree().SelectItem(window.Root());
    struct Order {
        const char* name;
        int command;
    };
    const Order orders[] = {{"name", Cmd::ID_SORT_NAME},
                            {"file size", Cmd::ID_SORT_FILE_SIZE},
                            {"total size", Cmd::ID_SORT_TOTAL_SIZE},
                            {"number of files", Cmd::ID_SORT_FILE_COUNT},
                            {"days old", Cmd::ID_SORT_DAYS_OLD}};
    std::printf("sort of %d siblings (made-up totals), until painted (median of %d):\n", children,
                rounds);
    for (const Order& order : orders) {
        std::vector<double> times;
        double stall = 0;
        for (int i = 0; i < rounds; ++i) {
            // From another order each time, so that every round moves every row: by name before
            // the others, by size (unrelated to the names) before the name.
            window.view->OnCommand(order.command == Cmd::ID_SORT_NAME ? Cmd::ID_SORT_FILE_SIZE
                                                                      : Cmd::ID_SORT_NAME);
            window.splitter.repaint();
            const FolderNode* top = window.Root()->Child(0);
            QElapsedTimer timer;
            timer.start();
            window.view->OnCommand(order.command);
            if (std::getenv("KESTOVA_BENCH_DETAIL")) {
                const double sorted = Ms(timer);
                window.view->Tree().viewport()->repaint();
                const double tree = Ms(timer);
                for (CChartView* chart : window.charts) chart->repaint();
                std::fprintf(stderr, "  %s: sorted %.1f ms, tree painted %.1f, charts %.1f\n",
                             order.name, sorted, tree, Ms(timer));
            }
            window.splitter.repaint();
            times.push_back(Ms(timer));
            if (window.Root()->Child(0) == top)
                std::fprintf(stderr, "  %s: the first row did not move\n", order.name);
            stall = std::max(stall, window.LongestStallUntil([] { return true; }));
        }
        std::printf("  %-16s %8.1f ms   longest stall after: %6.1f ms\n", order.name,
                    Median(times), stall);
    }
}

void BenchPaint(Window& window, int rounds)
{
    const std::string root = WideFixture(1000000);
    window.Reset(root);
    window.view->Tree().SetExpanded(window.Root(), true);
    const int children = static_cast<int>(window.Root()->ChildCount());
    window.LongestStallUntil([&] { return window.settled >= children; });
    window.view->Tree().SetScrollRow(children / 2);
    QCoreApplication::processEvents();
    std::printf("beside %zu listed rows, a pane of %d rows (median of %d):\n", window.Listed(),
                window.view->RowsThatFit(), rounds * 4);
    const char* kinds[] = {"size chart", "file-count chart", "days-old chart"};
    for (size_t k = 0; k < window.charts.size(); ++k) {
        CChartView* chart = window.charts[k];
        chart->repaint();
        std::vector<double> times;
        for (int i = 0; i < rounds * 4; ++i) {
            QElapsedTimer timer;
            timer.start();
            chart->repaint();
            times.push_back(Ms(timer));
        }
        std::vector<double> rescales;
        for (int i = 0; i < rounds; ++i) {
            window.doc.MarkChartLayoutsStale();
            QElapsedTimer timer;
            timer.start();
            chart->repaint();
            rescales.push_back(Ms(timer));
        }
        std::printf("  %-16s repaint %6.2f ms   rescale over every row and repaint %7.1f ms\n",
                    kinds[k], Median(times), Median(rescales));
    }
    // A table change makes every chart rescale: the first to paint rescales all (one pass).
    std::vector<double> together;
    for (int i = 0; i < rounds; ++i) {
        window.doc.MarkChartLayoutsStale();
        QElapsedTimer timer;
        timer.start();
        for (CChartView* chart : window.charts) chart->repaint();
        together.push_back(Ms(timer));
    }
    std::printf("  all three charts rescaled over every row and repainted: %7.1f ms\n",
                Median(together));
}

void BenchExpandAll(Window& window, const std::string& tree, int rounds)
{
    if (!std::filesystem::is_directory(tree)) {
        std::printf("expand everything: %s not found (bench/compare.sh makes it)\n", tree.c_str());
        return;
    }
    std::vector<double> times;
    double stall = 0;
    size_t listed = 0;
    for (int i = 0; i < rounds; ++i) {
        window.Reset(tree);
        window.view->Tree().SelectItem(window.Root());
        window.view->Tree().setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, "*");
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(&window.view->Tree(), &press);
        if (std::getenv("KESTOVA_BENCH_DETAIL")) {
            const double expanded = Ms(timer);
            window.view->Tree().viewport()->repaint();
            const double tree = Ms(timer);
            window.charts[0]->repaint();
            std::fprintf(stderr, "  expanded %.1f ms, tree painted %.1f, size chart %.1f\n",
                         expanded, tree, Ms(timer));
        }
        window.splitter.repaint();
        times.push_back(Ms(timer));
        stall = std::max(stall, window.LongestStallUntil([] { return true; }, 2000));
        listed = window.Listed();
    }
    std::printf("expand everything below %s with \"*\" (%zu rows listed), until painted: "
                "%8.1f ms   longest stall after: %6.1f ms\n",
                tree.c_str(), listed, Median(times), stall);
}

std::vector<int> ParseSizes(const std::string& text)
{
    std::vector<int> sizes;
    size_t start = 0;
    while (start < text.size()) {
        const size_t comma = text.find(',', start);
        sizes.push_back(std::atoi(text.substr(start, comma - start).c_str()));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("usage: %s [--sizes 10000,100000,1000000] [--rounds N] [--tree DIR]\n"
                    "       [--only expand|sort|paint|all] [--scan no] [--sort-size N]\n"
                    "  sort: N siblings (default 100000)\n"
                    "  all: \"*\" below the root of DIR (default $KESTOVA_BENCH_DIR/large)\n"
                    "  KESTOVA_BENCH_DETAIL=1 prints where the time goes (expansion, sorts, \"*\")\n",
                    argv[0]);
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes{10000, 100000, 1000000};
    int rounds = 5;
    std::string tree = BenchDir() + "/large";
    std::string only;
    bool scan = true;
    int sortSize = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--sizes") sizes = ParseSizes(argv[i + 1]);
        if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
        if (option == "--tree") tree = argv[i + 1];
        if (option == "--only") only = argv[i + 1];
        if (option == "--scan") scan = std::string(argv[i + 1]) != "no";
        if (option == "--sort-size") sortSize = std::max(2, std::atoi(argv[i + 1]));
    }
    Window window;
    window.scanRoots = scan;
    if (only.empty() || only == "expand") BenchExpansions(window, sizes, rounds);
    if (only.empty() || only == "sort") BenchSorts(window, rounds, sortSize);
    if (only.empty() || only == "paint") BenchPaint(window, rounds);
    if (only.empty() || only == "all") BenchExpandAll(window, tree, rounds);
    window.doc.StopAndClear();
    return 0;
}
