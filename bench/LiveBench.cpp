// SPDX-License-Identifier: GPL-3.0-or-later

// The headless form of the window's live updates, for bench/live.sh: scans TREE as the window
// does by default, watches it, ticks once a second as the frame does, and once the file STOP
// exists ticks on until nothing is left to apply, then prints what it measured: how long the
// totals took to settle after STOP appeared, whether they equal a fresh scan's, its CPU time and
// the memory watching took per watched folder.
//
//   kestova-live-bench [--inotify] --ready FILE --stop FILE TREE

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "engine/LiveUpdates.h"
#include "engine/StatisticsDocument.h"
#include "platform/fs/DirectoryReader.h"

namespace {

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return 0;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The window's defaults: the file system's allocation, links once, dot folders counted.
void ChooseWindowDefaults(StatisticsDocument& doc)
{
    doc.m_actualAllocation = doc.m_countLinksOnce = doc.m_includeDotFolders = 1;
    doc.m_useDriveClusterSize = doc.m_targetClusterSize = 0;
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool inotify = false;
    std::string ready, stop, tree;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--inotify")
            inotify = true;
        else if (arg == "--ready" && i + 1 < argc)
            ready = argv[++i];
        else if (arg == "--stop" && i + 1 < argc)
            stop = argv[++i];
        else
            tree = arg;
    }
    if (tree.empty() || ready.empty() || stop.empty()) {
        std::fprintf(stderr,
                     "usage: kestova-live-bench [--inotify] --ready FILE --stop FILE TREE\n");
        return 2;
    }
    if (tree.back() != '/') tree += '/';
    RaiseOpenFileLimit();

    StatisticsDocument doc;
    ChooseWindowDefaults(doc);
    doc.StartScan(tree).Wait();
    const long before = ResidentKiB();
    const double cpuBefore = CpuSeconds();
    LiveUpdates live(doc, inotify ? LiveUpdates::WatcherFactory([] { return MakeInotifyWatcher(); })
                                  : LiveUpdates::WatcherFactory(MakeChangeWatcher));
    live.WatchScanned(tree, LiveRules{0, true, true, true, false, nullptr});
    const size_t folders = doc.GetFolderCount();
    const long watching = ResidentKiB();
    std::ofstream(ready) << "ready\n";

    using Clock = std::chrono::steady_clock;
    while (!Exists(stop)) {
        live.Tick();
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the frame's tick
    }
    const auto stopped = Clock::now();
    live.TickUntilQuiet();
    const double settleMs =
        std::chrono::duration<double, std::milli>(Clock::now() - stopped).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const long after = ResidentKiB();

    StatisticsDocument fresh;
    ChooseWindowDefaults(fresh);
    fresh.StartScan(tree).Wait();
    const FolderTotals a = doc.FindFolderStats(tree)->total.Snapshot();
    const FolderTotals b = fresh.FindFolderStats(tree)->total.Snapshot();
    const bool equal = a.bytes == b.bytes && a.allocated == b.allocated && a.files == b.files;
    std::printf(
        "mechanism=%s folders=%zu unwatched=%zu overflows=%zu settle_ms=%.0f cpu_s=%.2f "
        "watch_kib=%ld (%.0f B/folder) end_kib=%ld equal=%s files=%u/%u bytes=%lld/%lld\n",
        live.Mechanism().c_str(), folders, live.Unwatched().size(), live.Overflows(), settleMs, cpu,
        watching - before, folders ? (watching - before) * 1024.0 / folders : 0.0, after,
        equal ? "yes" : "no", a.files, b.files, static_cast<long long>(a.bytes.Signed()),
        static_cast<long long>(b.bytes.Signed()));
    return equal ? 0 : 1;
}
