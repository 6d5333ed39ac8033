// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// kestova-scan's snapshot options: saving a finished scan, listing the stored snapshots and
// finding the baseline that --compare names. Messages go to the error stream, prefixed with
// the program's name.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cli/ScanCommandLine.h"
#include "cli/TreeRows.h"
#include "engine/StatisticsDocument.h"
#include "history/Baseline.h"
#include "history/ScanSnapshot.h"
#include "history/SnapshotStore.h"

// The snapshot file of the command line: --db FILE, or the default one.
std::string SnapshotFilePath(const ScanCommandLine& line);

// How many snapshots of each folder to keep: the window's History setting when it has one
// ($XDG_CONFIG_HOME/Kestova/Kestova.ini, [History] KeepSnapshots), else 30.
unsigned KeepSnapshotsSetting();

// Writes the list of --snapshots for `folder` (a table key; empty: every snapshot). Returns the
// exit status.
int WriteSnapshotList(const ScanCommandLine& line, const std::string& folder, std::ostream& out,
                      std::ostream& err);

// --save, made while the scan runs. On a thread of its own the snapshot file is opened, what
// earlier saves left in its write-ahead log is copied into it, and a streamed save begins that
// writes the scan's folders as the scan finishes them (Feed), so that once the scan has ended
// the save costs only its last rows and the commit (the store defers its checkpoints to the
// next run's scan).
// Call order: construct it before the scan and hand Feed() to the scan; once the scan has
// ended, either Finish and then Wait, or GiveUp; all on one thread. Destroying it before then
// gives the save up too. Whatever is given up, failed or short leaves nothing of the snapshot.
class PendingSave {
public:
    explicit PendingSave(const ScanCommandLine& line);
    ~PendingSave();
    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;

    std::shared_ptr<FinishedFolderSink> Feed() const { return m_feed; }
    // The scan of `key` held by `document` has ended whole: its snapshot is finished and
    // committed on the save's thread (here when there is none).
    void Finish(const StatisticsDocument& document, const std::string& key);
    // Waits for the save Finish ended. False (with a message) when it failed; std::bad_alloc
    // when memory ran out (the store keeps nothing of it).
    bool Wait(std::ostream& err);
    // The scan did not end whole: nothing is stored, and `err` says so.
    void GiveUp(std::ostream& err);

private:
    // What the save's thread does once the scan has ended.
    struct Ending {
        bool save = false;
        std::string refused;  // why it is not saved, when the store could take it
        SnapshotInfo info;
        std::vector<SnapshotOwner> owners;
        unsigned keep = 0;
    };
    void Run();
    void Open();
    void WriteRows();
    void End(Ending ending);

    std::string m_path;
    std::string m_host;  // --host; empty: the snapshot's own
    std::shared_ptr<ScanSnapshotFeed> m_feed = std::make_shared<ScanSnapshotFeed>();
    bool m_ended = false;     // the owner's
    bool m_runLater = false;  // the save's thread could not be started
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_endingCame;
    std::optional<Ending> m_ending;  // guarded by m_lock
    // The save's thread's until it has been joined:
    bool m_short = false;  // memory ran out
    std::unique_ptr<SnapshotStore> m_store;
    std::unique_ptr<SnapshotSave> m_save;
    StoreResult m_result;
};

// Stores `tree` (a scan's or an import's) in the command line's snapshot file. False (with a
// message) when it failed.
bool SaveSnapshotTree(const SnapshotTree& tree, const ScanCommandLine& line, std::ostream& err);

// The snapshot `wanted` names (an id, "latest" or YYYY-MM-DD) for rows of `folder`; "latest"
// means the newest of `folder` taken before `beforeMs`. Loads it into `tree`; false (with a
// message) when there is none or it cannot be read.
bool LoadBaseline(const ScanCommandLine& line, const std::string& wanted, const std::string& folder,
                  int64_t beforeMs, SnapshotTree& tree, std::ostream& err);

// The day `text` names as YYYY-MM-DD, as the first millisecond after its end (UTC), or -1 when
// it is not a date.
int64_t EndOfDayMs(const std::string& text);

// The change from `before` to `now`, signed with "+" for growth. A saturated `now` gives the
// least the change can be (with a "+" after it); a saturated `before` leaves the change
// unknown: "?".
std::string ChangeText(CInt64 now, CInt64 before);
// The change as a number for scripts; none when it is not known (a saturated `before`, or a
// difference past the largest number).
Cell ChangeCell(CInt64 now, CInt64 before);

// The columns Before and Change of --compare: each row's size (the Size column's value: its own
// files above the depth, its whole subtree at the depth) in the baseline, empty for a folder the
// baseline does not have, and the change since, signed, "+" for growth.
class ComparisonColumns {
public:
    explicit ComparisonColumns(SnapshotTree baseline);
    const TreeRowsExtra& Extra() const { return m_extra; }
    const SnapshotTree& BaselineTree() const { return m_baseline.Tree(); }
    // --owners compares with the baseline's owners, which it has for its own folder only: when
    // it is not a snapshot of `folder` or has none, says so on `err` and leaves them empty.
    void CheckOwners(const std::string& folder, std::ostream& err);

    // Rows counted another way than the baseline (dot folders counted or skipped, hard links
    // once or each) differ in size from it without any change on the disk: says so on `err` and
    // leaves Before and Change empty. Call before the rows are written.
    void CheckCounting(const ScanSettings& rows, std::ostream& err);

private:
    // The record's folder in the baseline, or kNoParent; found by its parent's place and its
    // own name, and remembered.
    uint32_t PlaceOf(const FolderStats& record);
    std::vector<Cell> Cells(const FolderStats& record, bool ownFiles);
    std::string Fields(const FolderStats& record, bool ownFiles);

    Baseline m_baseline;
    bool m_countedAnotherWay = false;
    std::unordered_map<const FolderStats*, uint32_t> m_places;
    TreeRowsExtra m_extra;
};

// How the scan `document` holds of `key` was counted, as its snapshot records it.
ScanSettings SettingsOfScan(const StatisticsDocument& document, const std::string& key);
// How a stored snapshot was counted.
ScanSettings SettingsOfSnapshot(const SnapshotInfo& info);

// Fills `table` with the folders of a stored snapshot, as a finished scan would have: the
// snapshot's folder under its whole path, every other folder as its parent's child.
void FillTableFromSnapshot(const SnapshotTree& tree, FolderStatsTable& table);

// Loads snapshot `id` of the command line's file. False (with a message) when it cannot.
bool LoadSnapshot(const ScanCommandLine& line, int64_t id, SnapshotTree& tree, std::ostream& err);
