// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What one session of the document shares with the workers it started: the statistics table,
// the scan lock, the session's own stop flag and progress counters.
//
// Ownership: the document holds the current session; every worker holds a reference to the
// session it was started in. A reset stops the session and the document starts a new one, so a
// worker that outlives the reset's wait keeps its own session alive, writes only there and stays
// stopped (its session's flag is never cleared), while the new session starts clean.
// Threading: every member may be used from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/FileSummaryStore.h"
#include "engine/FolderStatsTable.h"
#include "engine/HardLinkLedger.h"
#include "engine/ScanFlags.h"
#include "platform/fs/Volumes.h"

// A folder that could not be read, with the reason the system gave (errno).
struct UnreadableFolder {
    std::string path;
    int error = 0;
};

class ScanSession {
public:
    explicit ScanSession(std::shared_ptr<std::atomic<uint64_t>> layoutGeneration)
        : m_layoutGeneration(std::move(layoutGeneration))
    {
    }

    FolderStatsTable m_folderStats;
    // The largest files and file types of the session's scans, by scan folder.
    FileSummaryStore m_fileSummaries;
    // Held by a scan for its whole walk, so that scans run one at a time.
    std::mutex m_scanLock;

    // What every scan and probe of the session tests: its own flag only. A stopped session
    // stays stopped; a new one starts clear, whatever became of earlier documents.
    bool StopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    void RequestStop() { m_stop.store(true, std::memory_order_relaxed); }

    // Stop Scan: every scan asked for before this call stops (running or waiting for the lock);
    // scans asked for later run. A scan keeps the count it was asked for at (StopCount()).
    void StopRunningScans() { m_stopCount.fetch_add(1, std::memory_order_relaxed); }
    uint64_t StopCount() const { return m_stopCount.load(std::memory_order_relaxed); }
    bool StopRequested(uint64_t askedAt) const
    {
        return StopRequested() || m_stopCount.load(std::memory_order_relaxed) != askedAt;
    }

    // The scanner notes every folder it could not read; the list holds those whose record still
    // stands for their path (a rescan that replaced the record drops the entry), by path.
    void NoteUnreadable(std::string path, int error, FolderStatsRef record);
    std::vector<UnreadableFolder> UnreadableFolders();
    // The scan walking now, for the progress display: its folder, its record and, when the
    // folder is the top of its file system, the space used there (0 otherwise).
    struct RunningScan {
        std::string path;
        FolderStatsRef record;
        uint64_t driveUsed = 0;
    };
    void SetRunningScan(RunningScan scan);
    // The space of the file system whose top folder a scan walked, when it started (nothing
    // for other folders).
    void NoteDriveSpace(const std::string& path, const DriveSpace& space);
    std::optional<DriveSpace> DriveSpaceOf(const std::string& path) const;
    void ClearRunningScan();
    RunningScan CurrentScan() const;  // an empty path when none walks

    // The files with several links that the last scan of `top` counted once (HardLinkLedger.h);
    // kept while links count once. LinksOf gives the ledger of the nearest scanned folder
    // holding `folder` (null when none).
    void KeepLinks(const std::string& top, std::shared_ptr<HardLinkLedger> ledger);
    std::shared_ptr<HardLinkLedger> LinksOf(const std::string& folder) const;
    // A folder moved from `from` to `to` (keys): the ledgers of scans at or below it are kept
    // under the new place, and every ledger's holders that `moved` names are the new records.
    void MoveLinks(const std::string& from, const std::string& to,
                   const std::unordered_map<const FolderStats*, FolderStatsRef>& moved);

    // Skip patterns that marked folders, numbered for FolderStats::markDetail.
    uint32_t NumberPattern(const std::string& pattern);
    std::string PatternText(uint32_t number) const;

    // Every chart's cached scale is valid only for the generation it was computed at.
    void MarkLayoutsStale() { m_layoutGeneration->fetch_add(1, std::memory_order_relaxed); }

    // Progress of the scans of this session, for display only.
    std::atomic<uint64_t> m_filesSeen{0};
    std::atomic<uint32_t> m_unreadableFolders{0};
    // Set when a scan could not start one thread for want of memory.
    std::atomic<bool> m_outOfMemory{false};
    // Scans that ran short of memory somewhere, so that what they found is short too.
    std::atomic<uint32_t> m_memoryShortfalls{0};
    // The soft open-file limit when a scan stopped because not one more folder could be
    // opened with every other descriptor of the walk given back (0: none did).
    std::atomic<uint64_t> m_descriptorsShort{0};

    // Folders not entered because each is the same folder as an ancestor (a bind mount), as
    // (folder, ancestor) paths in the order found.
    void AddLoop(std::string folder, std::string ancestor)
    {
        std::lock_guard guard(m_loopsLock);
        m_loops.emplace_back(std::move(folder), std::move(ancestor));
    }
    std::vector<std::pair<std::string, std::string>> Loops() const
    {
        std::lock_guard guard(m_loopsLock);
        return m_loops;
    }

private:
    mutable std::mutex m_loopsLock;
    std::vector<std::pair<std::string, std::string>> m_loops;
    // Read before every entry by every scanning thread: on a line of their own.
    alignas(64) std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_stopCount{0};
    struct Noted {
        UnreadableFolder folder;
        FolderStatsRef record;
    };
    mutable std::mutex m_notesLock;  // guards the members below (rare: per unreadable folder)
    std::vector<Noted> m_unreadable;
    std::vector<std::string> m_patterns;
    RunningScan m_running;
    std::vector<std::pair<std::string, DriveSpace>> m_driveSpaces;
    std::vector<std::pair<std::string, std::shared_ptr<HardLinkLedger>>> m_links;  // by top
    std::shared_ptr<std::atomic<uint64_t>> m_layoutGeneration;
};

using ScanSessionRef = std::shared_ptr<ScanSession>;
