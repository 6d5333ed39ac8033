// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Live updates: after a scan, its folders are watched (platform/fs/ChangeWatcher.h) and a folder
// the kernel says changed has its own files listed again, by the scan's rules, and its own totals
// set to what they hold now; the difference goes to its ancestors as Refresh's correction does
// (StatisticsDocument::CorrectAncestors). Nothing is remembered per file: a folder's own files
// are measured again, never kept one by one (files with several links excepted, see
// HardLinkLedger.h).
//
// - A subfolder that appears is scanned as Start Folder Scan scans it, and counted in its
//   ancestors once that scan has ended; one that goes (deleted, moved out, renamed) leaves with
//   its record and its totals. A folder the kernel says was moved within one watched top keeps
//   its record and everything below it (StatisticsDocument::MoveFolderAndCorrect): nothing in
//   it is listed or scanned again, its largest files and types follow to the new paths, and its
//   ancestors old and new are corrected by its totals. Moved out of the watched tops it is
//   gone; moved in from outside, or when the move cannot be told apart from a folder gone and
//   one new (a scan still fills either place, a watched top lies inside it), it is new. So is
//   one holding more than m_mostKeptOnMove folders: their records are made again on the
//   user-interface thread in one piece, which for a large subtree would hold the window up
//   longer than dropping it (a step per drop) and scanning it on a worker.
// - Events are coalesced: a folder is listed again at most once per tick, whatever the number
//   of events that named it, and one whose listing is large less often: at most once per
//   ceil(files / m_filesPerTick) ticks (each TakeDue is a tick).
// - When the kernel dropped events (overflow) or a watched top's own watch ended, the folders
//   concerned (the top, or every top when the kernel cannot say) are scanned again in the
//   background; their records show them as being scanned meanwhile.
// - A folder that can no longer be listed (made unreadable, gone under its parent's listing) is
//   scanned again, so that it ends as a scan leaves it: marked, nothing below it counted.
// - inotify watches within a budget: folders beyond it are not watched and are listed in
//   Unwatched() (their totals follow only a Refresh).
// - A folder on a network file system is not watched (changes made elsewhere never reach this
//   kernel); a FUSE one is, but hears only this computer's changes: both are in Unheard().
// - A top whose watch was lost is watched again once its scan again has ended; a folder marked
//   unreadable that the kernel says changed (its own attributes, its entries) is scanned again.
//
// - Applying a listing does the folder's own part at once and leaves what it found below it for
//   steps done after (StepPending), so that a window's event loop never waits for a thousand
//   of them.
//
// Threading: every member function but ListOwnFiles is called on the document's thread.
// ListOwnFiles reads only the file system and the ledger and may run on any thread, so that a
// window lists folders off its user-interface thread and applies the results on it (Apply).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/FileSummary.h"
#include "engine/FolderStats.h"
#include "engine/HardLinkLedger.h"
#include "engine/SkipPatterns.h"
#include "engine/StatisticsDocument.h"
#include "platform/fs/ChangeWatcher.h"
#include "platform/threads/WorkerHandle.h"

// The rules of the scan whose folders are watched: a folder listed again counts as that scan
// counted it.
struct LiveRules {
    uint32_t clusterSize = 0;  // 0: no rounding
    bool actualAllocation = false;
    bool countLinksOnce = false;
    bool includeDotFolders = false;
    bool crossMounts = false;
    std::shared_ptr<const SkipPatterns> skip;
    // Which files the scan kept among its largest, and how many.
    size_t largestFiles = kDefaultLargestFiles;
    KeptFileWindow largestWindow = {};
};

// One folder to list again, as taken from the marks.
struct RelistJob {
    std::string path;
    FolderStatsRef record;  // the record standing for it when it was taken
    LiveRules rules;
    std::shared_ptr<HardLinkLedger> links;  // null unless links count once
    std::set<std::string> gone;             // subfolders the kernel said left it
    // Names of files the kernel said came to it (new names of older files do not count them
    // again: see HardLinkLedger::Seen); `manyArrived` when there were too many to keep.
    std::set<std::string> arrived;
    bool manyArrived = false;
    FileTime watchedSince;  // when its top's scan ended and watching began
};

// What listing a folder's own entries found.
struct OwnListing {
    RelistJob job;
    FolderTotals own;  // its files, counted as a scan counts them, and its own entry's time
    int error = 0;     // not 0: the folder could not be listed (errno); it is scanned again
    std::vector<std::string> subfolders;               // those a scan would enter
    std::vector<std::pair<std::string, int>> skipped;  // kept out by pattern number
    std::vector<FolderStatsRef> relinked;  // folders to list again (HardLinkLedger::Relisted)
    // Its files as the scan's summary keeps them: the largest (by the rules' bound and window),
    // the types and the owners of the files `own` counts.
    FileSummary files;
};

OwnListing ListOwnFiles(RelistJob job);

class LiveUpdates {
public:
    // `makeWatcher` makes the watcher used for every top (fanotify or inotify); when it covers
    // subtrees but refuses a top, `makeFallback` (inotify) watches that top instead.
    using WatcherFactory = std::function<std::unique_ptr<ChangeWatcher>()>;
    explicit LiveUpdates(
        StatisticsDocument& doc, WatcherFactory makeWatcher = MakeChangeWatcher,
        WatcherFactory makeFallback = [] { return MakeInotifyWatcher(); });
    ~LiveUpdates();
    LiveUpdates(const LiveUpdates&) = delete;
    LiveUpdates& operator=(const LiveUpdates&) = delete;

    // After a scan of `top` ended: watches it and every folder recorded below it (its own
    // records, skipped folders excepted), counting by `rules` from now on.
    void WatchScanned(const std::string& top, const LiveRules& rules);
    // WatchScanned in three steps, so that a window never visits a large table on its
    // user-interface thread: BeginWatching takes `top` on (false when its watcher needs no
    // watch per folder, or it cannot be watched); FoldersToWatch lists the folders recorded
    // below the tops, nearest first, and may run on any thread (it only reads the table);
    // WatchSome watches `count` of them from `from` on this thread, a slice at a time. A folder
    // whose record or top went meanwhile is passed over.
    bool BeginWatching(const std::string& top, const LiveRules& rules);
    static std::vector<std::string> FoldersToWatch(const FolderStatsTable& table,
                                                   const std::vector<std::string>& tops);
    void WatchSome(const std::vector<std::string>& folders, size_t from, size_t count);
    // Where FinishScans sends the scans that ended, to watch what they found. Unset, it watches
    // them at once on this thread (WatchScanned's way); a window sets it to go the three-step
    // way, since a scan that ends below a large tree has the whole table visited.
    std::function<void(std::vector<std::string> tops)> m_watchEnded;
    // Watches nothing more (the marks and the scans started stay as they are).
    void StopWatching();
    bool Watching() const { return !m_tops.empty(); }
    // "fanotify", "inotify" or "" while nothing is watched.
    std::string Mechanism() const;
    // Folders recorded below a watched top that are not watched (beyond the budget, refused);
    // their records carry FOLDER_UNWATCHED.
    const std::set<std::string>& Unwatched() const { return m_unwatched; }
    // File systems of the tops whose changes are not all heard (WatchReach), each once.
    const std::vector<MountReach>& Unheard() const { return m_unheard; }
    // Overflows delivered so far (a bench's figure).
    size_t Overflows() const { return m_overflows; }

    // Reads what the watchers queued and marks the folders concerned; stops between two reads
    // once `deadline` has passed: true when it stopped so (more may be queued).
    bool Collect(std::chrono::steady_clock::time_point deadline =
                     std::chrono::steady_clock::time_point::max());
    // Folders to list again now, their marks cleared; at most `limit`, and no more once
    // `deadline` has passed (one at least when any is due); the rest wait for the next tick.
    std::vector<RelistJob> TakeDue(size_t limit = SIZE_MAX,
                                   std::chrono::steady_clock::time_point deadline =
                                       std::chrono::steady_clock::time_point::max());
    // Applies one listing: the folder's own totals, its ancestors, its subfolders, and its own
    // files' part of the session's file summaries (FileSummaryStore::ReplaceOwnFiles).
    void Apply(const OwnListing& listing);
    // Scans started here that have ended are counted in their ancestors, and what they found
    // is watched. True when one ended.
    bool FinishScans();
    // Scans started here and not ended yet (new subfolders, folders scanned again).
    std::vector<WorkerHandle> RunningScans() const;
    // What a listing found below its folder is left for later steps, so that Apply stays short
    // whatever the listing holds (a folder with a thousand new subfolders, a subtree deleted):
    // each subfolder gone is dropped in a step of its own (its record, its watches, its files
    // in the summaries), and each scan to start (a new subfolder, one replaced, one that waited
    // for a related scan) is started in one. StepPending does one step, drops first; false when
    // none can be done now (what is left waits for related scans to be counted). Tick does
    // every step; a window does a few per turn of its event loop.
    bool StepPending();
    // Steps left, whether or not they can be done now.
    size_t PendingSteps() const { return m_dropping.size() + m_wanted.size(); }
    // Every step on this thread: Collect, FinishScans, list what is due, Apply. The number of
    // folders listed.
    size_t Tick();
    // Ticks, waiting for the scans each starts, until one lists nothing and no scan is left:
    // what a program without an event loop (a bench, a test) does once the writes are over.
    void TickUntilQuiet();

    // Test seams: a change handed in as if a watcher had read it; called with each folder's
    // path as it is listed (on the listing thread).
    void Deliver(const FolderChange& change);
    std::function<void(const std::string& path)> m_listed;
    // Own files a folder may hold and still be listed at every tick (a seam for tests).
    uint32_t m_filesPerTick = 10000;
    // Folders a moved folder may hold (itself included) and keep their records (a seam for
    // tests): 4,096 records are made again in a few milliseconds.
    size_t m_mostKeptOnMove = 4096;
    // What a top's file system lets a watch hear (a seam for tests).
    std::function<MountReach(const std::string& top)> m_reachOf = ReachOfFolder;

private:
    struct Top {
        std::string path;
        LiveRules rules;
        ChangeWatcher* watcher = nullptr;
        FileTime watchedSince;
    };
    // What the events said of one folder until it is listed.
    struct Marks {
        std::set<std::string> gone;
        std::set<std::string> arrived;
        bool manyArrived = false;
    };
    static constexpr size_t kMaxArrivedNames = 4096;
    struct PendingScan {
        std::string path;
        FolderTotals before;  // what its ancestors counted of it
        WorkerHandle handle;
    };
    const Top* TopOf(const std::string& path) const;
    ChangeWatcher* WatcherFor(const std::string& top);
    void WatchFolders(const std::vector<std::string>& tops);
    bool WatchesPerFolder(const std::vector<std::string>& tops) const;
    void Mark(const std::string& path);
    void SetUnwatched(const std::string& path, bool unwatched);
    void WatchTopsAgain(const std::vector<std::string>& ended);
    void ScanAgain(const std::string& path);
    // A subfolder moved from `from` to `to`: its record follows (see the header). False when
    // it was left to the parents' listings (dropped at one, scanned at the other).
    bool MoveFolder(const std::string& from, const std::string& to);
    // A subfolder gone: its record leaves and its ancestors count it no more. False when it
    // had no record.
    bool DropFolder(const std::string& path);
    bool UnderPendingScan(const std::string& path) const;
    // The path of the scan not yet counted that holds `path`, or null.
    const std::string* PendingScanAbove(const std::string& path) const;
    // True when a scan not yet counted lies above or below `path`.
    bool RelatedScanPending(const std::string& path) const;
    // At or below a subfolder gone whose drop is a step still to come.
    bool UnderPendingDrop(const std::string& path) const;
    void DropGone(const std::string& path);
    // False for a large folder listed too recently; notes the listing of one that is due.
    bool ListingDue(const std::string& path, const FolderStats& record);
    void ApplySubfolders(const OwnListing& listing);

    StatisticsDocument& m_doc;
    WatcherFactory m_makeWatcher;
    WatcherFactory m_makeFallback;
    std::vector<std::unique_ptr<ChangeWatcher>> m_watchers;  // the first is the primary
    std::vector<Top> m_tops;
    std::set<std::string> m_unwatched;
    std::vector<MountReach> m_unheard;
    std::set<std::string> m_unheardTops;  // tops left unwatched on a network file system
    size_t m_overflows = 0;
    std::map<std::string, Marks> m_marked;
    std::map<std::string, PendingScan, std::less<>> m_scans;  // none above or below another
    std::set<std::string> m_wanted;                           // scans to start (see StepPending)
    std::set<std::string, std::less<>> m_dropping;            // subfolders gone (see StepPending)
    uint64_t m_ticks = 0;                                     // TakeDue calls
    // Folders too large to list at every tick: the tick each was last listed at.
    std::map<std::string, uint64_t> m_listedAt;
    // Records moved since the last TakeDue, by their old record, and where they stand now: a
    // listing taken before the move is not applied, its folder is listed again at its new path.
    std::unordered_map<const FolderStats*, std::pair<std::weak_ptr<FolderStats>, std::string>>
        m_movedSince;
    // While Collect drains: changes of folders without a record, delivered once more after the
    // drain when a folder moved meanwhile (fanotify names a folder by where it stands when the
    // event is read, which may be where a move read later brings its record).
    bool m_collecting = false;
    bool m_movedWhileCollecting = false;
    std::vector<FolderChange> m_unplaced;
    static constexpr size_t kMaxUnplaced = 4096;
};
