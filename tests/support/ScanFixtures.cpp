// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/ScanFixtures.h"

// Drives the scanner on one folder and checks that the resulting records add up. A scan fills the
// session's table, `SnapshotTable` copies that table into plain values, and
// `FindInconsistentFolder` works on the copy alone. Keys are folder paths ending with "/", and the
// check finds parents from them.
FolderStatsRef ScanRecordAsRoot(ScanSession& session, const std::string& key, uint32_t clusterSize,
                                const ScanOptions& options)
{
    auto record = std::make_shared<FolderStats>();
    record->isScanRoot = 1;
    session.m_folderStats.Set(key, record);
    ScanFolder(key, clusterSize, session, record, options);
    record->state = SCAN_DONE;
    return record;
}

std::map<std::string, Snapshot> SnapshotTable(const FolderStatsTable& table)
{
    std::map<std::string, Snapshot> out;
    table.Visit([&](const std::string& key, const FolderStatsRef& record) {
        out[key] = {record->total.Snapshot(), record->own.Snapshot(), record->state.load()};
    });
    return out;
}

std::string FindInconsistentFolder(const std::map<std::string, Snapshot>& table)
{
    std::map<std::string, FolderTotals> expected;
    for (const auto& [key, snap] : table) {
        FolderTotals& e = expected[key];
        e.bytes += snap.own.bytes;
        e.allocated += snap.own.allocated;
        e.files += snap.own.files;
        // Takes the newest time by folding, as times cannot be added up like the sizes.
        FoldNewest(e.newest, snap.own.newest);
        // Starts before the closing slash: for "/a/b/" the search begins at index 3 and finds the
        // slash at 2, so the parent is "/a/".
        const size_t slash = key.rfind('/', key.size() - 2);
        if (key.size() < 2 || slash == std::string::npos) continue;
        const std::string parent = key.substr(0, slash + 1);
        // The scanned root's parent has no record, so there is nothing to add to.
        if (!table.count(parent)) continue;
        FolderTotals& p = expected[parent];
        p.bytes += snap.total.bytes;
        p.allocated += snap.total.allocated;
        p.files += snap.total.files;
        FoldNewest(p.newest, snap.total.newest);
    }
    // Goes in key order, so a parent is reported before its children.
    for (const auto& [key, snap] : table) {
        const FolderTotals& e = expected[key];
        if (!(snap.total.bytes == e.bytes) || !(snap.total.allocated == e.allocated) ||
            snap.total.files != e.files || snap.total.newest.Ticks() != e.newest.Ticks())
            return key;
    }
    return {};
}
