// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The statistics side of the program's document: the table of folder records gathered in the
// session, the scans that fill it, the reset, and the display and cluster options.
//
// Threading: every member function is called on one thread (the user-interface thread, or
// kestova-scan's main thread). Scans and probes run on workers that share only the current
// ScanSession with it. The window's document derives from this class and adds its views.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DocumentHost.h"
#include "engine/FolderStats.h"
#include "engine/ScanRequest.h"
#include "engine/ScanSession.h"
#include "platform/threads/WorkerHandle.h"

class StatisticsDocument {
public:
    explicit StatisticsDocument(std::shared_ptr<DocumentHost> host = nullptr);
    virtual ~StatisticsDocument();
    StatisticsDocument(const StatisticsDocument&) = delete;
    StatisticsDocument& operator=(const StatisticsDocument&) = delete;

    // Table operations; every path is a table key.
    FolderStatsRef FindFolderStats(std::string_view path) const;
    // FindFolderStats(parent.Path() + name + "/") for a record this table returned.
    FolderStatsRef FindChildStats(const FolderStats& parent, std::string_view name) const;
    // The same for many names (see FolderStatsTable::FindChildren).
    void FindChildrenStats(const FolderStats& parent, size_t count,
                           const std::function<std::string_view(size_t)>& nameOf,
                           std::vector<FolderStatsRef>& out, unsigned threads) const;
    void SetFolderStats(const std::string& path, FolderStatsRef record);
    bool RemoveFolderStats(std::string_view path);
    bool AddToFolderTotals(std::string_view path, const FolderTotals& delta);
    bool PropagateToAncestors(std::string_view path, const FolderTotals& delta);
    // Refresh's correction: the totals of `path` went from `before` to what its record holds
    // now (none: nothing); the difference goes to every scanned ancestor.
    void CorrectAncestors(std::string_view path, const FolderTotals& before);
    // A folder gone from the disk: its record leaves the table and its totals its ancestors.
    // False when it had no record.
    bool RemoveFolderAndCorrect(std::string_view path);
    // A folder moved on the disk from `from` to `to` (table keys; `to` has no record and its
    // parent has one): its record and every record below it stand under the new paths with
    // their totals and marks, the ancestors of the old place lose its totals and those of the
    // new place gain them, as Refresh's correction would after scanning both. The records are
    // new ones (a record is placed once: the old ones are detached, so that a holder sees them
    // go), the moved folder's first. Empty when nothing moved, and when more than `most`
    // records would move (nothing is changed then).
    struct MovedRecord {
        FolderStatsRef before, after;
        std::string from, to;
    };
    std::vector<MovedRecord> MoveFolderAndCorrect(std::string_view from, const std::string& to,
                                                  size_t most = SIZE_MAX);
    uint32_t GetFolderCount() const;
    // A file gone from the disk (moved to the trash) leaves its folder's totals, every scanned
    // ancestor's and the file summaries. `path` is the file's full path; false when its folder
    // has no record (nothing counted it). `old`: the file counted among the old bytes
    // (FolderTotals::oldBytes).
    bool RemoveFileFromTotals(std::string_view path, uint64_t bytes, uint64_t allocated,
                              bool old = false);

    // Starts one scan worker; an invalid handle when no thread could be started.
    // `followsChange`: live updates start it (see ScanRequest).
    WorkerHandle StartScan(std::string_view path, bool followsChange = false);
    // The same scan on the calling thread, returning when it ends: for a program that could
    // not start a thread (its walk then runs on this thread alone when no helper starts either).
    void ScanHere(std::string_view path);
    void AddWorkerHandle(WorkerHandle handle);
    // Workers (scans and probes) registered since the last reset, ended or not.
    size_t RegisteredWorkerCount() const { return m_workerHandles.size(); }
    // The scans started since the last reset that have not ended (running, or waiting for the
    // scan lock) whose folder is `path`, lies below it or holds it: those that still change
    // the totals of `path` or of the folders it is counted in.
    std::vector<WorkerHandle> ScansAboveOrBelow(std::string_view path) const;
    void RecalcAll();
    // Stops every scan asked for so far, running or waiting; what they counted stays.
    void StopScans();
    // True while a scan started here runs or waits for its turn.
    bool AnyScanRunning() const;
    // Stops and waits for every registered worker (at most m_resetWait), then empties the table.
    void StopAndClear();
    // The reset of a new session.
    virtual bool OnNewDocument();

    // Hooks for the views; without views they do nothing.
    virtual bool PrepareRescan(std::string_view path);
    // After MoveFolderAndCorrect: the views show the folder at its new place.
    virtual void FolderMoved(const std::string& /*from*/, const std::string& /*to*/) {}
    // After subfolders of `parent` came or went on the disk and their records were placed or
    // dropped: the views that list `parent` show its subfolders as they are now (nothing when
    // none lists it).
    virtual void SubfoldersChanged(const std::string& /*parent*/) {}
    void MarkChartLayoutsStale();
    uint64_t LayoutGeneration() const { return m_layoutGeneration->load(std::memory_order_relaxed); }

    // The session that workers started now would join (probe workers take it too).
    const ScanSessionRef& Session() const { return m_session; }
    const std::shared_ptr<DocumentHost>& Host() const { return m_host; }

    // Cluster options copied into each scan when it starts.
    uint32_t m_targetClusterSize = kClusterSizeNeverChosen;
    uint32_t m_useDriveClusterSize = 1;
    // Folders whose names begin with "." are counted too.
    uint32_t m_includeDotFolders = 0;
    // Threads per scan; 0 chooses automatically.
    uint32_t m_scanThreads = 0;
    uint32_t m_actualAllocation = 0;
    uint32_t m_countLinksOnce = 0;
    uint32_t m_crossMounts = 0;
    // Folders not entered by scans started from now on (none when null).
    std::shared_ptr<const SkipPatterns> m_skipPatterns;
    // The same as the user wrote them, one per line; false (the patterns unchanged, why in
    // `error`) when a line is not a valid pattern.
    bool SetSkipPatternText(const std::string& text, std::string* error = nullptr);
    const std::string& SkipPatternText() const { return m_skipPatternText; }
    // How many of the largest files each scan keeps.
    size_t m_largestFiles = kDefaultLargestFiles;
    // Which files may be kept among them, by their write time.
    KeptFileWindow m_largestWindow;

    // How long a reset waits for workers.
    std::chrono::milliseconds m_resetWait{10000};
    // Test seam handed to every scan.
    std::function<void(const std::string& key)> m_beforeListing;
    // Told of the folders of every scan started from now on as each is finished (none when
    // null): kestova-scan stores them while the scan runs.
    std::shared_ptr<FinishedFolderSink> m_finishedFolders;

protected:
    virtual std::unique_ptr<ScanRequest> MakeScanRequest(std::string_view path) const;
    // Called before the table's records change here (a scan starts, a record is stored or
    // removed, totals are corrected, the table is emptied), on the owner's thread: a subclass
    // that still reads what an ended scan left (to save it) finishes reading first.
    virtual void BeforeTableChanges() {}

private:
    // StopAndClear without the new session (what the destructor needs; allocates nothing).
    void StopWorkersAndClear();
    std::shared_ptr<DocumentHost> m_host;
    std::shared_ptr<std::atomic<uint64_t>> m_layoutGeneration;
    ScanSessionRef m_session;
    std::vector<WorkerHandle> m_workerHandles;
    std::string m_skipPatternText;
    struct StartedScan {
        std::string path;
        WorkerHandle handle;
    };
    std::vector<StartedScan> m_startedScans;  // ended ones are dropped as new ones start
};

// The processors this process may use.
unsigned UsableProcessors();

// The number of threads for a scan of `path`: `requested` when not 0, else the processors, or
// 1 when the folder lies on a spinning disk (where parallel walks only add seeks).
unsigned ChooseScanThreads(const std::string& path, unsigned requested,
                           const std::string& sysRoot = "/sys");
