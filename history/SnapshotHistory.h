// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The window's snapshot history: saves finished scans and loads baselines on a worker thread of
// its own, so that the user-interface thread never waits for the snapshot file.
//
// Call order: construct with the file and a poster, then any number of requests; destroying it
// finishes the request being worked on and every save asked for (closing the window right
// after a scan does not lose its snapshot) and drops the lists and loads not yet begun.
// Threading: every member function is called on one thread, the owner's. Requests run one at a
// time, in order, on the history's worker, which alone opens and uses the store (lazily, at the
// first request). A save's snapshot is made from the table at once, on a builder thread of its
// own, whatever requests are ahead of it; the owner calls FinishBuilds before it changes or
// empties a table that a save still reads. Each request's `done` is handed to `post`, which must run it on the owner's
// thread later (the window queues it to its event loop); it is never called on the worker.
// History off: a file that is foreign, damaged or cannot be made turns history off for the rest
// of the run; the first request to find it reports it (its result carries the message) and
// every later one finishes at once with status Unavailable and no message, so that the user is
// told once. A file in use (Busy) only skips that request.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ScanSession.h"
#include "history/Baseline.h"
#include "history/ScanSnapshot.h"
#include "history/SnapshotStore.h"

class SnapshotHistory {
public:
    using Post = std::function<void(std::function<void()>)>;

    SnapshotHistory(std::string path, Post post, StoreOptions options = {});
    ~SnapshotHistory();
    SnapshotHistory(const SnapshotHistory&) = delete;
    SnapshotHistory& operator=(const SnapshotHistory&) = delete;

    const std::string& Path() const { return m_path; }
    // False once the file turned out unusable for this run.
    bool IsOn() const;

    // Makes the snapshot of `folder` from the session's table (its scan must have ended) and
    // stores it, keeping at most `keep` snapshots of the folder (0: all).
    void SaveScan(ScanSessionRef session, std::string folder, ScanSettings settings, unsigned keep,
                  std::function<void(const StoreResult&, int64_t id)> done);
    // Every snapshot, newest first.
    void List(std::function<void(const StoreResult&, std::vector<SnapshotInfo>)> done);
    // Snapshot `id` ready for lookups.
    void Load(int64_t id, std::function<void(const StoreResult&, BaselineRef)> done);
    // The newest snapshot of exactly `folder` taken before `beforeMs` (of machine `host` only,
    // unless it is empty); a null baseline (and Ok) when there is none.
    void LoadNewestBefore(std::string folder, int64_t beforeMs,
                          std::function<void(const StoreResult&, BaselineRef)> done,
                          std::string host = {});
    // Returns once the snapshot of every save asked for so far has been made, so that the
    // table may change without changing a snapshot (a reset, a rescan, a deletion right after
    // a scan). At once when none is being made.
    void FinishBuilds();
    // Test seam: returns once every request made so far has run (its done posted).
    void WaitIdle();
    // Test seam: called on the worker before each request runs.
    std::function<void()> m_beforeRequest;

private:
    using Job = std::function<void(SnapshotStore* store, const StoreResult& opened)>;
    // A snapshot made on the builder; outOfMemory when it could not be made whole.
    struct Built {
        SnapshotTree tree;
        bool outOfMemory = false;
    };
    struct Build {
        ScanSessionRef session;
        std::string folder;
        ScanSettings settings;
        std::promise<Built> made;
    };
    struct Queued {
        Job job;
        bool save = false;  // run even when the history ends
    };
    void Enqueue(Job job, bool save = false);
    void Run();
    void RunBuilds();
    // The store, opened at the first call; null (with why in `opened`) when it cannot be used.
    SnapshotStore* Store(StoreResult& opened);
    // Turns history off after a result that says the file cannot be used; true when it did.
    bool Unusable(const StoreResult& result);

    const std::string m_path;
    const Post m_post;
    const StoreOptions m_options;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Queued> m_jobs;
    bool m_busy = false;
    bool m_ending = false;
    std::condition_variable m_buildWake;
    std::condition_variable m_builtAll;
    std::deque<Build> m_builds;  // guarded by m_lock
    size_t m_unbuilt = 0;        // saves whose snapshot is not made yet; guarded by m_lock
    bool m_off = false;   // guarded by m_lock
    bool m_told = false;  // the user has been told why history is off (worker only)
    std::unique_ptr<SnapshotStore> m_store;  // worker only
    StoreResult m_openResult;                // worker only
    bool m_opened = false;                   // worker only
    std::thread m_worker;
    std::thread m_builder;
};
