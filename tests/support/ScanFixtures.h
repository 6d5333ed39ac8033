#pragma once
// Helpers for tests that scan a TempTree straight through the scanner.

#include <map>
#include <string>

#include "engine/FolderScanner.h"
#include "engine/ScanSession.h"

// A session of its own, as the document would make it.
inline ScanSessionRef NewSession()
{
    return std::make_shared<ScanSession>(std::make_shared<std::atomic<uint64_t>>(0));
}

// Scans `key` as a scan worker does (a scan-root record stored first, done at the end).
FolderStatsRef ScanAsRoot(ScanSession& session, const std::string& key, uint32_t clusterSize,
                          const ScanOptions& options = {});

// Every record of the table as a snapshot of its totals, by key.
struct Snapshot {
    FolderTotals total;
    FolderTotals own;
    uint32_t state;
};
std::map<std::string, Snapshot> SnapshotTable(const FolderStatsTable& table);

// Empty when every folder's total equals its own files plus its children's totals and its
// newest time covers theirs; otherwise the first folder that breaks it.
std::string FindInconsistentFolder(const std::map<std::string, Snapshot>& table);
