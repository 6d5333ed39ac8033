// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Helpers for tests that scan a TempTree straight through the scanner, and for tests that make
// folder totals and records of their own.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/FolderScanner.h"
#include "engine/FolderStats.h"
#include "engine/ScanSession.h"
#include "engine/TotalsCheck.h"

// Totals from plain numbers: sizes as the bits of a CInt64 (negative for a correction), the
// newest time in ticks.
inline FolderTotals Totals(int64_t bytes, int64_t allocated, uint32_t files = 1,
                           uint64_t newest = 0)
{
    FolderTotals t;
    t.bytes = CInt64::FromBits(static_cast<uint64_t>(bytes));
    t.allocated = CInt64::FromBits(static_cast<uint64_t>(allocated));
    t.files = files;
    t.newest = FileTime::FromTicks(newest);
    return t;
}

// A record holding `total` (the folder and everything below it) and `own` (its files), in
// `state` (a new record's is SCAN_RUNNING).
inline FolderStatsRef MakeRecord(const FolderTotals& total, const FolderTotals& own = {},
                                 uint32_t state = SCAN_RUNNING)
{
    auto record = std::make_shared<FolderStats>();
    record->total.Add(total);
    record->own.Add(own);
    record->state = state;
    return record;
}

// A session of its own, as the document would make it.
inline ScanSessionRef NewSession()
{
    return std::make_shared<ScanSession>(std::make_shared<std::atomic<uint64_t>>(0));
}

// Scans `key` as a scan worker does (a scan-root record stored first, done at the end).
FolderStatsRef ScanRecordAsRoot(ScanSession& session, const std::string& key, uint32_t clusterSize,
                                const ScanOptions& options = {});
// The same, and the test fails where the records of what it scanned do not add up.
inline FolderStatsRef ScanAsRoot(ScanSession& session, const std::string& key, uint32_t clusterSize,
                                 const ScanOptions& options = {})
{
    FolderStatsRef record = ScanRecordAsRoot(session, key, clusterSize, options);
    EXPECT_EQ(TotalsInconsistency(session.m_folderStats, key), "") << "after the scan of " << key;
    return record;
}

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
