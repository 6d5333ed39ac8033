// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The window's document: the statistics of the session (StatisticsDocument) together with its
// views (the tree first, then the chart panes) and the display commands.
//
// Threading: user-interface thread only; workers share the session, never this object.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "document/ChartDocument.h"
#include "document/DisplayOptions.h"
#include "document/HistoryOptions.h"
#include "document/ImportedScans.h"
#include "engine/LiveUpdates.h"
#include "engine/StatisticsDocument.h"
#include "history/Baseline.h"
#include "platform/ui/Document.h"

class DesktopServices;
class DocumentDialogs;
class DocumentTree;
class QObject;
class QWidget;
class SnapshotHistory;
struct PostedCallsMailbox;
struct ScanOutcome;
struct StoreResult;
enum class StoreStatus;
class TreeRowPane;
struct StartupOptions;
class ChartUnitTarget;
class View;

class CDorvaneDoc : public Document,
                    public StatisticsDocument,
                    public DisplayOptions,
                    public ChartDocument {
public:
    // Without a host the document shows its messages through a WindowDocumentHost; without
    // services it asks the machine itself (SystemDesktopServices).
    explicit CDorvaneDoc(std::shared_ptr<DocumentHost> host = nullptr,
                         std::shared_ptr<DesktopServices> services = nullptr);
    ~CDorvaneDoc() override;

    // The drives and the desktop, for the document, its views and its dialogs.
    DesktopServices& Services() const override { return *m_services; }
    // The folder tree pane (the first view); null while the document has none.
    DocumentTree* GetTreeView() const;
    // Where the document's message boxes and dialogs stand: the tree view's window.
    QWidget* DialogParent() const;
    // The Options sheet and the snapshot choice; without them the commands open nothing.
    void SetDialogs(std::shared_ptr<DocumentDialogs> dialogs) { m_dialogs = std::move(dialogs); }
    // What the charts read: the statistics, the display options and the tree's listed rows as
    // its pane shows them (the first view).
    const StatisticsDocument& Statistics() const override { return *this; }
    const DisplayOptions& Display() const override { return *this; }
    TreeRowPane* GetRowPane() const override;
    View* GetChartView() const override;
    // Every view but the tree catches up with the statistics and the tree's visible rows.
    void UpdateChartViews(int hint = 0);
    bool PrepareRescan(std::string_view path) override;
    void FolderMoved(const std::string& from, const std::string& to) override;
    void SubfoldersChanged(const std::string& parent) override;
    void GetSelectedFolderPath(std::string& text) const;

    // The application's start-up options, which the Options sheet's Startup page edits; none
    // until the application hands them over (the page then edits a copy that nobody keeps).
    StartupOptions* m_startupOptions = nullptr;

    // ---- Snapshots (CDorvaneDocHistory.cpp) ----
    // A scan that ends without being stopped is saved when m_bSaveSnapshots is on, off the
    // user-interface thread; a file in use is said in the status bar, a file that cannot be
    // used in a message box, once (history is then off for the run).
    HistoryOptions m_historyOptions;
    // $XDG_DATA_HOME/Kestova/snapshots.sqlite, or the file a test chose.
    std::string SnapshotFilePath() const;
    void SetSnapshotFilePath(std::string path);
    // Where snapshots go and come from: the shared history chosen in Options > History (another
    // file, or a PostgreSQL URI without a password), else the snapshot file. Setting it ends the
    // history of the old place (its pending saves finish) and forgets the baselines loaded
    // from it.
    const std::string& SharedHistory() const { return m_sharedHistory; }
    void SetSharedHistory(std::string location);
    std::string SnapshotLocation() const;
    // The history, made at its first use.
    SnapshotHistory& History();
    // On the user-interface thread, after the host heard that a scan ended.
    void OnScanFinished(const ScanOutcome& outcome);
    // Told on the user-interface thread, first thing, that a scan of this session ended (stopped
    // or not): the frame draws the final figures then instead of at its next progress tick.
    std::function<void()> m_scanEnded;
    // When the last scan of `path` (a scan root) was started in this session, in milliseconds
    // since 1970; 0 when it never was.
    int64_t ScanStartedMs(const std::string& path) const;
    // What the growth chart measures a row against: the chosen snapshot (Compare With...) when
    // it holds the row, else, without a choice, the newest snapshot of the row's scanned folder
    // taken before that folder's last scan started. Null while it loads (the charts are updated
    // once it is there) and where there is none; `state` says which.
    // A row of an imported scan is measured against the newest snapshot of the imported folder
    // taken before the import's own time (an earlier import of it, or a scan). In a shared
    // history only the snapshots of the row's own machine count (this one, or the import's).
    BaselineRef BaselineForRow(std::string_view path, BaselineState* state = nullptr) override;
    // Where a row stands in a baseline: its path, or for an imported scan's row the path in the
    // imported tree.
    std::string BaselinePath(std::string_view path) const override
    {
        return m_imported.RealPath(path);
    }
    // The user's choice, held until another is made; null brings the newest-before rule back.
    void ChooseBaseline(BaselineRef baseline);
    const BaselineRef& ChosenBaseline() const { return m_chosenBaseline; }
    // View > Compare With...: lists the snapshots that hold the selected folder and loads the
    // one chosen (DocumentDialogs::ChooseSnapshot).
    void OnCompareWith();
    // File > Open Snapshot...: lists every snapshot and shows the one chosen as a top-level item
    // named "<folder> on <host> (snapshot, <time>)" whose statistics and subfolders come from it
    // (as an imported scan's do); the status bar and the rows' tooltips say what it shows, and
    // Start Folder Scan or Refresh turn it into the folder on disk
    // (CDorvaneView::LeaveOpenedSnapshot).
    void OnOpenSnapshot();
    // File > Fleet...: every host and folder of the history with its latest snapshot and its
    // change over a chosen period (DocumentDialogs::ChooseFromFleet); the row chosen opens as
    // Open Snapshot's item does.
    void OnFleet();
    // Moves on whenever the answer of BaselineForRow may have changed for some row.
    uint64_t BaselineEpoch() const override { return m_baselineEpoch; }
    // Test seam: called with the result of every save once it is back on this thread.
    std::function<void(const StoreResult& result, int64_t id)> m_snapshotSaved;
    // The status bar's short note for a save skipped because the store at `location` was busy
    // or full; empty for any other status (those are said in a message box).
    static QString SkippedSaveNote(StoreStatus status, const std::string& location);

    // ---- Imported scans (CDorvaneDocImport.cpp) ----
    // Reads each ncdu JSON export on a worker of its own and, once read, shows it as a
    // top-level item "<folder> on <host> (<file>, <date>)" (and keeps it as a snapshot while
    // snapshots are saved); a file that cannot be read is said in a message box and adds nothing.
    void ImportScanFiles(const std::vector<std::string>& files);
    const ImportedScans& Imported() const { return m_imported; }
    // The import or opened snapshot whose item is `key` goes with its records (its item is
    // about to stand for something else).
    void ForgetImported(const std::string& key);
    // Test seam: called with each file's result once it is back on this thread.
    std::function<void(const ImportedScanResult&)> m_scanImported;
    // A new session forgets the imports with the tree's items.
    bool OnNewDocument() override;

    // ---- Live updates (CDorvaneDocLive.cpp) ----
    // While on (View > Live Updates, kept in the settings), a folder whose scan ended without
    // being stopped is watched, and at each of the frame's ticks (LiveTick) the folders that
    // changed are listed again on a worker and the results applied here in small pieces, so
    // that the event loop never waits for the disk. Off stops watching (the totals stay as
    // they are until a Refresh).
    bool LiveUpdatesOn() const { return m_liveUpdatesOn; }
    void SetLiveUpdates(bool on);
    bool IsWatching() const { return m_live && m_live->Watching(); }
    // Folders recorded below a watched one that are not watched (beyond the inotify budget).
    size_t UnwatchedCount() const { return m_live ? m_live->Unwatched().size() : 0; }
    void LiveTick();
    // View > Show Live Changes (on by default, kept in the settings): the folders whose totals
    // the listings of one tick changed stay marked until the next tick, for the size chart.
    bool ShowLiveChangesOn() const { return m_showLiveChanges; }
    void SetShowLiveChanges(bool on);
    bool ChangedLive(std::string_view path) const override { return m_changedLive.contains(path); }
    bool AnyChangedLive() const override { return !m_changedLive.empty(); }
    // Test seams: the watcher live updates use (fanotify or inotify when not set), and the
    // live updates themselves (null while nothing was watched).
    LiveUpdates::WatcherFactory m_makeWatcher;
    // Test seam: what a top's file system lets a watch hear (ReachOfFolder when not set).
    std::function<MountReach(const std::string& top)> m_reachOf;
    LiveUpdates* Live() const { return m_live.get(); }
    // True while listings are being made or applied, what they found below their folders
    // included (LiveUpdates::StepPending).
    bool LiveListing() const { return m_liveListing || (m_live && m_live->PendingSteps() > 0); }
    // Live work on this thread (listings applied, their steps, folders given a watch) runs in
    // one turn of the event loop at a time, for at most this long whatever its kind (at least
    // one piece of it per turn). Test seams: the budget, and a call at the end of each turn with
    // the pieces it did.
    std::chrono::nanoseconds m_liveTurnBudget = std::chrono::milliseconds(10);
    std::function<void(size_t pieces)> m_liveTurnEnded;
    // True while the folders of a finished scan (the window's, or one live updates started)
    // are being found (on a worker) or watched (a slice per turn of the event loop). Test seam:
    // called on that worker first.
    bool LiveWatchSetup() const { return m_liveSetups > 0; }
    std::function<void()> m_beforeWatchSetup;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CommandUpdate& update) override;

protected:
    std::unique_ptr<ScanRequest> MakeScanRequest(std::string_view path) const override;
    // A snapshot still being made of an ended scan is finished before the table changes.
    void BeforeTableChanges() override;

private:
    // The tree view as a view (the first view when it is one).
    View* TreeView() const;
    void ReportSnapshotResult(const StoreResult& result);
    // Loads snapshot `id` and shows it as a top-level item (Open Snapshot, Fleet).
    void OpenSnapshotItem(int64_t id);
    void OnScanImported(const ImportedScanResult& result);

    std::shared_ptr<DesktopServices> m_services;
    std::shared_ptr<DocumentDialogs> m_dialogs;
    ImportedScans m_imported;
    std::unique_ptr<QObject> m_importContext;  // queued import results die with it

    std::string m_snapshotFile;
    std::string m_sharedHistory;                 // empty: the snapshot file
    std::unique_ptr<QObject> m_historyContext;   // queued results die with it
    std::unique_ptr<SnapshotHistory> m_history;  // destroyed first: its worker posts no more
    mutable std::map<std::string, int64_t> m_scanStarts;
    struct DefaultBaseline {
        int64_t scanStartedMs = 0;  // the scan it was chosen for
        bool loading = true;
        BaselineRef baseline;
    };
    std::map<std::string, DefaultBaseline, std::less<>> m_defaultBaselines;  // by scan root
    BaselineRef m_chosenBaseline;
    mutable uint64_t m_baselineEpoch = 0;

    ChartUnitTarget* SizeChart() const;
    void SetChartUnit(uint32_t unit);
    void CheckChartUnit(CommandUpdate& update, uint32_t unit) const;

    void OnShowClusterOverhead();
    void OnUpdateShowClusterOverhead(CommandUpdate& update);
    void OnShowFiles();
    void OnUpdateShowFiles(CommandUpdate& update);
    void OnShowFileSizes();
    void OnUpdateShowFileSizes(CommandUpdate& update);
    void OnUseBytes();
    void OnUpdateUseBytes(CommandUpdate& update);
    void OnUseKBytes();
    void OnUpdateUseKBytes(CommandUpdate& update);
    void OnUseMBytes();
    void OnUpdateUseMBytes(CommandUpdate& update);
    void OnOptions();
    void OnRecalcAll();
    void OnUpdateRecalcAll(CommandUpdate& update);
    void OnFilePrint();
    void OnStopScan();
    void OnUpdateStopScan(CommandUpdate& update);
    void OnLiveUpdates();
    void OnUpdateLiveUpdates(CommandUpdate& update);
    void OnShowLiveChanges();
    void OnUpdateShowLiveChanges(CommandUpdate& update);
    // Forgets the folders marked changed; repaints the size chart when there were some.
    void ClearChangedLive();
    void WatchFinishedScan(const ScanOutcome& outcome);
    // Finds the folders recorded below `tops` on a worker and watches them a slice per turn.
    void WatchInBackground(std::vector<std::string> tops);
    // A piece of live work done in turns: given the turn's deadline, does some of it and says
    // whether any is left.
    using LiveSlice = std::function<bool(std::chrono::steady_clock::time_point deadline)>;
    void QueueLiveSlice(LiveSlice slice);
    void PostLiveTurn();
    // One turn's share: LiveUpdates' steps first, then the queued slices, until the deadline.
    void LiveTurn();
    LiveSlice ApplyListings(std::shared_ptr<std::vector<OwnListing>> listings);
    LiveSlice WatchFound(std::shared_ptr<const std::vector<std::string>> folders);
    // Where live workers post: dropped with m_liveContext.
    std::shared_ptr<PostedCallsMailbox> LiveMailbox();
    void StopLiveUpdates();

    bool m_liveUpdatesOn = true;
    bool m_liveListing = false;
    bool m_showLiveChanges = true;
    std::set<std::string, std::less<>> m_changedLive;  // at most kMaxChangedLive paths
    size_t m_liveSetups = 0;
    std::unique_ptr<LiveUpdates> m_live;
    std::unique_ptr<QObject> m_liveContext;  // queued listings die with it
    std::deque<LiveSlice> m_liveSlices;
    bool m_liveTurnPosted = false;
    bool m_liveScanEndPosted = false;  // scans live updates started: one notice per turn
    bool m_liveCollecting = false;     // events left queued are read in turns

    static const CommandTable<CDorvaneDoc>& Commands();
};
