// SPDX-License-Identifier: GPL-3.0-or-later

// The window's file views: how long the Largest Files pane takes to sort and filter its 1,000
// files, and how long a folder of many files takes to show them in the tree with Show Files on
// (expansion until painted). Runs on the offscreen platform; builds its fixture in the
// temporary folder.
//
//   kestova-files-bench [files-in-folder] [rounds]
#include <fcntl.h>
#include <unistd.h>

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
#include "platform/fs/SubfolderListing.h"
#include "tree/CDorvaneView.h"
#include "tree/LargestFilesModel.h"

namespace {

// Times two file views and prints medians in milliseconds. The first half sorts and filters a
// LargestFilesModel of made-up files, with no window involved. The second half makes a real folder
// of files on disk, expands it in a shown window through TreeBench, and then lists the same folder
// alone, so the listing's share of the expansion can be read off. The folder has to exist before
// the first TreeBench round, and is removed after the last listing.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<KeptFile> ThousandFiles()
{
    static const char* const kTypes[] = {"iso", "log", "mp4", "tar", "zip", "img", "dat", "bin"};
    std::vector<KeptFile> files;
    // A fixed seed, so each run sorts the same files.
    uint64_t state = 88172645463325252ULL;
    for (int i = 0; i < 1000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        // The remainder keeps sizes below 16 GiB; the allocated size rounds up to whole 4096-byte
        // blocks, so 5000 bytes give 8192.
        const uint64_t size = state % (1ULL << 34);
        files.push_back({"/data/folder" + std::to_string(i % 97) + "/file" + std::to_string(i) +
                             "." + kTypes[i % 8],
                         size,
                         (size + 4095) / 4096 * 4096,
                         FileTime::FromTicks(state >> 8),
                         {}});
    }
    // The loop makes the files in random size order, so they are put in RanksBefore order before
    // the model gets them.
    std::sort(files.begin(), files.end(), RanksBefore);
    return files;
}

// Every sort the pane offers and a filter, as one round.
double PaneRound(LargestFilesModel& model)
{
    QElapsedTimer timer;
    timer.start();
    for (int column = 0; column < LargestFilesModel::kColumns; ++column) {
        model.sort(column, Qt::AscendingOrder);
        model.sort(column, Qt::DescendingOrder);
    }
    // Every eighth file is a log, so the filter keeps 125 of the 1,000; clearing it brings the
    // full list back for the next round.
    model.SetTypeFilter(std::string("log"));
    model.SetTypeFilter(std::nullopt);
    return timer.nsecsElapsed() / 1e6;
}

std::string MakeFolder(int files)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestova-bench-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) std::exit(1);
    const std::string root = pattern + "/";
    std::filesystem::create_directory(root + "many");
    for (int i = 0; i < files; ++i) {
        const int fd = open((root + "many/file" + std::to_string(i) + ".dat").c_str(),
                            O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) std::exit(1);
        // Sets the length without writing data: file i is i bytes long, so the sizes all differ
        // and the first file is empty.
        if (ftruncate(fd, i) != 0) std::exit(1);
        close(fd);
    }
    return root;
}

class TreeBench {
public:
    TreeBench()
    {
        view = new CDorvaneView(&window);
        chart = new CChartView(&window);
        doc.AddView(view);
        doc.AddView(chart);
        view->m_bAutoAddDrives = false;
        window.resize(600, 800);
        window.show();
    }

    // The folder's first expansion with its files shown, until the window has painted.
    double Once(const std::string& root)
    {
        // A new document each round, so that the expansion timed below is a first one again.
        doc.OnNewDocument();
        doc.SendInitialUpdate();
        view->SetShowFiles(true);
        std::string path = root;
        view->AddRootItem(path);
        FolderNode* top = view->Tree().FirstRootItem();
        view->Tree().SetExpanded(top, true);
        // Handles events already queued, so they don't fall into the timed part.
        QCoreApplication::processEvents();
        // The fixture's root holds only "many", so it is the first child.
        FolderNode* many = top->Child(0);
        QElapsedTimer timer;
        timer.start();
        view->Tree().SetExpanded(many, true);
        // repaint paints before it returns, where update would only queue it, so the time includes
        // the painting.
        window.repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        view->SetShowFiles(false);
        return ms;
    }

private:
    CDorvaneDoc doc;
    // Owns the view and the chart as their Qt parent. Declared after doc, it is destroyed first,
    // so both go while the document still exists.
    QSplitter window;
    CDorvaneView* view;
    CChartView* chart;
};

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when QApplication is constructed, so this comes first; a platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

    LargestFilesModel model;
    model.SetFiles(ThousandFiles());
    std::vector<double> pane;
    // 12 is two sorts for each column plus two filter changes, which holds while kColumns is 5.
    for (int i = 0; i < rounds; ++i) pane.push_back(PaneRound(model) / 12);
    std::printf("Largest Files pane, 1,000 files: one sort or filter %.2f ms (median of %d rounds "
                "of 10 sorts and 2 filters)\n", Median(pane), rounds);

    const std::string root = MakeFolder(files);
    TreeBench bench;
    bench.Once(root);  // warms the directory caches
    std::vector<double> shown;
    for (int i = 0; i < rounds; ++i) shown.push_back(bench.Once(root));
    std::vector<double> listing;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        ListFolderEntries(root + "many/", false);
        listing.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("Show Files, a folder of %d files: expanded and painted in %.1f ms, of which its "
                "listing with a status call per file %.1f ms (medians of %d)\n",
                files, Median(shown), Median(listing), rounds);
    std::filesystem::remove_all(root);
    return 0;
}
