// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/MetricsOutput.h"

#include "history/ScanSnapshot.h"
#include "history/SnapshotStore.h"
#include "interchange/PrometheusMetrics.h"

namespace {

// The folders of the scan down to `depth` below its top, parents before their children.
std::vector<FolderMetric> FolderMetrics(const SnapshotTree& tree, unsigned depth)
{
    std::vector<FolderMetric> metrics;
    std::vector<unsigned> depths(tree.folders.size(), 0);
    std::vector<size_t> places(tree.folders.size(), 0);  // index in `metrics`
    // One pass is enough because a parent stands before its children in the tree: its depth, place
    // and path are known when they are needed.
    for (size_t i = 0; i < tree.folders.size(); ++i) {
        const SnapshotFolder& folder = tree.folders[i];
        std::string path = folder.name;
        if (folder.parent != kNoParent) {
            // Recorded before the skip below, because the children of a skipped folder read it.
            // With depth 1, a folder at 2 is skipped and its child gets 3 and is skipped too, so
            // the unset place of a skipped parent is never used.
            depths[i] = depths[folder.parent] + 1;
            if (depths[i] > depth) continue;
            // The top's name starts the path as it stands: "/srv/" with the child "www" gives
            // "/srv/www/".
            path = metrics[places[folder.parent]].path + folder.name + "/";
        }
        places[i] = metrics.size();
        metrics.push_back({std::move(path), folder.total.bytes.Bits(),
                           folder.total.allocated.Bits(), folder.total.files});
    }
    return metrics;
}

}  // namespace

int WriteScanMetrics(const StatisticsDocument& document, const std::string& key,
                     const ScanCommandLine& line, double durationSeconds, std::ostream& out,
                     std::ostream& err)
{
    const SnapshotTree tree = SnapshotFromTable(document.Session()->m_folderStats, key, {});
    ScanMetrics metrics;
    metrics.host = line.host.empty() ? HostName() : line.host;
    metrics.folders = FolderMetrics(tree, line.depth);
    metrics.durationSeconds = durationSeconds;
    metrics.timestampMs = CurrentTimeMs();
    // Relaxed is enough for a lone counter: no other data is read on the strength of its value.
    metrics.unreadableFolders =
        document.Session()->m_unreadableFolders.load(std::memory_order_relaxed);
    if (line.outputFile.empty()) {
        WritePrometheusMetrics(metrics, out);
        // Flushed before the test, since a full disk or a closed pipe may show only when the
        // buffered text is really written.
        out.flush();
        if (out) return 0;
        err << "kestova-scan: cannot write the output\n";
        return 1;
    }
    const std::string error = WritePrometheusFile(metrics, line.outputFile);
    if (error.empty()) return 0;
    err << "kestova-scan: " << error << '\n';
    return 1;
}
