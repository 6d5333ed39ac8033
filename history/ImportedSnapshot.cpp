// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/ImportedSnapshot.h"

#include "history/ScanSnapshot.h"

// Turns the import's options into scan settings, has SnapshotFromTable build the tree under the
// summary's root key, then overwrites the host and time.
SnapshotTree SnapshotFromImport(const FolderStatsTable& table, const NcduImportSummary& summary,
                                const NcduImportOptions& options, int64_t fileTimeMs)
{
    ScanSettings settings;
    // Without a cluster size the snapshot counts disk usage, and 0 is stored as the size.
    settings.diskUsage = !options.clusterSize;
    settings.clusterSize = options.clusterSize.value_or(0);
    settings.dotFolders = options.includeDotFolders;
    settings.linksOnce = options.countLinksOnce;
    SnapshotTree tree = SnapshotFromTable(table, summary.rootKey, settings);
    const NcduHeader& header = summary.header;
    tree.info.host = header.host.empty() ? kImportedHost : header.host;
    // The header's seconds become milliseconds: 1700 gives 1700000.
    tree.info.timeMs = header.hasTimestamp ? header.timestamp * 1000 : fileTimeMs;
    return tree;
}
