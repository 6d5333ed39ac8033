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

#include "engine/FolderStatsTable.h"
#include "engine/ScanFlags.h"

class ScanSession {
public:
    explicit ScanSession(std::shared_ptr<std::atomic<uint64_t>> layoutGeneration)
        : m_layoutGeneration(std::move(layoutGeneration))
    {
    }

    FolderStatsTable m_folderStats;
    // Held by a scan for its whole walk, so that scans run one at a time.
    std::mutex m_scanLock;

    // What every scan and probe of the session tests: its own flag only. A stopped session
    // stays stopped; a new one starts clear, whatever became of earlier documents.
    bool StopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    void RequestStop() { m_stop.store(true, std::memory_order_relaxed); }

    // Every chart's cached scale is valid only for the generation it was computed at.
    void MarkLayoutsStale() { m_layoutGeneration->fetch_add(1, std::memory_order_relaxed); }

    // Progress of the scans of this session, for display only.
    std::atomic<uint64_t> m_filesSeen{0};
    std::atomic<uint32_t> m_unreadableFolders{0};

private:
    std::atomic<bool> m_stop{false};
    std::shared_ptr<std::atomic<uint64_t>> m_layoutGeneration;
};

using ScanSessionRef = std::shared_ptr<ScanSession>;
