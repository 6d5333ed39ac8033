// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The snapshot of a finished scan, made from the statistics table it filled.
//
// Threading: reads the table through its own locks, so it may run on any thread (the window
// makes snapshots on a worker); the scan of `folder` must have ended, or the totals are partial.

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/FileSummaryStore.h"
#include "engine/FolderScanner.h"
#include "engine/FolderStatsTable.h"
#include "history/SnapshotStore.h"
#include "history/SnapshotTree.h"

struct ScanSettings {
    bool diskUsage = false;    // allocation as the file system reports it
    uint32_t clusterSize = 0;  // the cluster size the scan rounded to (0: none)
    bool dotFolders = false;
    bool linksOnce = false;
};

// `folder` (a table key) and every folder below it that has a record, with the given settings,
// this machine's host name and the present time. An empty tree when `folder` has no record.
SnapshotTree SnapshotFromTable(const FolderStatsTable& table, const std::string& folder,
                               const ScanSettings& settings);

// What a snapshot of `folder` scanned with `settings` says of itself: this machine's host name,
// the present time (its folders and total are left to the rows).
SnapshotInfo ScanSnapshotInfo(const std::string& folder, const ScanSettings& settings);

// The owners' totals that `summaries` hold for `folder` (a finished scan's); none when they
// hold none of exactly that folder.
std::vector<SnapshotOwner> ScanOwners(const FileSummaryStore& summaries, const std::string& folder);
// Adds them to the tree of its folder.
void AddScanOwners(SnapshotTree& tree, const FileSummaryStore& summaries);

// The rows of a scan's snapshot as the scan finishes its folders, for a streamed save
// (SnapshotSave) on a thread of the store's own: the scan's threads only queue them, and a few
// thousand at a time go to the store while the scan runs, so that once it has ended only the
// last are left to write. Each row's index is the scan's number for the folder, which makes the
// rows of a scan that did not run short a whole tree (SnapshotSave::Finish); its values are
// those SnapshotFromTable would take from the finished table.
// Call order: hand the feed to the scan (ScanOptions::finished) before it starts; on the
// store's thread, Take until it returns false; End once the scan has ended or is given up.
// Drop when the rows are of no use (the store cannot take them): later ones are let go at once.
// Threading: Finished on any number of walking threads at once; Take on one thread at a time;
// End and Drop on any thread.
class ScanSnapshotFeed final : public FinishedFolderSink {
public:
    void Finished(uint32_t number, uint32_t parentNumber,
                  const FolderStatsRef& record) noexcept override;
    // Waits until a batch of rows is queued or the feed has ended, then moves what is queued
    // into `rows` and returns true; false (and `rows` empty) once it has ended and every row
    // was taken.
    bool Take(std::vector<PlacedFolder>& rows);
    void End();
    void Drop();
    // A row could not be queued for want of memory: the rows are not whole.
    bool RanShort() const { return m_short.load(std::memory_order_acquire); }

private:
    struct Queued {
        uint32_t number;
        uint32_t parent;
        FolderTotals total;
        FileTime ownNewest;
        std::string name;  // a copy: holding the record would make its count's line travel
    };
    // Threads that finish folders at once mostly queue into different shards.
    struct alignas(64) Shard {
        std::mutex lock;
        std::vector<Queued> rows;
    };
    // A batch is about this many rows in each shard.
    static constexpr size_t kShardBatch = 64;

    std::array<Shard, 16> m_shards;
    alignas(64) std::atomic<size_t> m_filled{0};  // times a shard got kShardBatch more rows
    std::atomic<bool> m_dropped{false};
    std::atomic<bool> m_short{false};
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_ended = false;      // guarded by m_lock
    size_t m_filledTaken = 0;  // m_filled at the last Take (the taking thread's)
};

// This machine's name, or "localhost" when it has none.
std::string HostName();
