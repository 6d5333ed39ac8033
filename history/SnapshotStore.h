#pragma once
// The snapshot file: every finished scan kept in one SQLite database (schema in the README).
//
// Call order: Open, then any number of List, Load and Save, then destroy. Open never changes a
// file that is not a snapshot file of this program: it reads the file's header itself before
// SQLite may touch it, and refuses (Foreign) an SQLite database of another program, a file of
// another kind or a newer schema. An empty or missing file becomes a new snapshot file (its
// folder is made when missing). Each Save is one transaction (WAL, synchronous commits), so a
// crash, a full disk or a stopped save leaves every earlier snapshot as it was and no part of
// the new one. A store whose file turns out to be damaged (Damaged from any call) should not be
// written again in this run; it is never repaired or replaced here.
// Before its first write (the first Save or Checkpoint) a store checks the file as SQLite reads
// it, write-ahead log included (PRAGMA quick_check): a damaged file, or a log beside it that is
// another database's, is Damaged and never written, and closing the store leaves both files as
// they were (no checkpoint on close until the check has passed). Opening, List and Load only
// read; a damage they meet is Damaged too.
//
// Threading: one SnapshotStore (one SQLite connection) is used by one thread at a time; open one
// store per thread that needs the file. Any number of stores, in this process or in others (a
// second Kestova, sqlite3), may use the same file at once: readers never wait, and a writer that
// finds the file locked waits up to the busy wait and then gives up with Busy.
// Ownership: the store owns its connection and closes it when destroyed; the values it returns
// are plain copies.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/SnapshotTree.h"

enum class StoreStatus {
    Ok,
    NotFound,     // no snapshot has that id
    Busy,         // another program held the file locked for longer than the busy wait
    Full,         // the disk (or the database's size limit) is full
    Damaged,      // the file is a snapshot file, but damaged
    Foreign,      // the file is not a snapshot file of this program: never touched
    Unavailable,  // the file or its folder cannot be made, opened or written (permissions)
    Stopped,      // the caller's progress callback asked to stop
    Failed,       // anything else SQLite reports
};

struct StoreResult {
    StoreStatus status = StoreStatus::Ok;
    std::string message;  // for the user: says the file and what went wrong; empty when Ok
    bool Ok() const { return status == StoreStatus::Ok; }
};

struct StoreOptions {
    // How long a write waits for a lock held by another connection.
    std::chrono::milliseconds busyWait{2000};
    // 0: no limit. A test seam for a full disk: the database may not grow beyond this many pages.
    uint32_t maxPages = 0;
    // Saves leave their pages in the write-ahead log (the "-wal" file beside the database, part
    // of it for every reader) instead of copying them into the database at the commit and when
    // the store closes; Checkpoint() copies them. For a short-lived process that checkpoints
    // while it has time to spare (kestova-scan, during its scan), so that a save costs it only
    // the writing of the log.
    bool deferCheckpoints = false;
};

class SnapshotStore {
public:
    // The default file: $XDG_DATA_HOME/Kestova/snapshots.sqlite, or
    // ~/.local/share/Kestova/snapshots.sqlite when XDG_DATA_HOME is unset or not absolute.
    static std::string DefaultPath();

    // Opens the file, making it (and its folder) when missing. On failure `store` stays null.
    static StoreResult Open(const std::string& path, std::unique_ptr<SnapshotStore>& store,
                            const StoreOptions& options = {});
    ~SnapshotStore();
    SnapshotStore(const SnapshotStore&) = delete;
    SnapshotStore& operator=(const SnapshotStore&) = delete;

    const std::string& Path() const { return m_path; }

    struct Connection;  // the SQLite connection; defined where it is used

    // Every snapshot, newest first (by time, then by id).
    StoreResult List(std::vector<SnapshotInfo>& snapshots);
    StoreResult Load(int64_t id, SnapshotTree& tree);
    // Stores `tree` as a new snapshot (its info.id is ignored; the new id is returned in `id`),
    // after the check above; any failure's message ends in "The snapshot was not saved."
    // then removes the oldest snapshots of the same folder beyond `keepPerFolder` (0: keep all),
    // in the same transaction. `progress`, when given, is called every few thousand folders with
    // the number written so far; returning false stops the save (nothing is stored).
    StoreResult Save(const SnapshotTree& tree, unsigned keepPerFolder, int64_t& id,
                     const std::function<bool(size_t written)>& progress = {});
    // Copies what the write-ahead log holds into the database as far as no reader needs it
    // (never waits for one), after the check above.
    StoreResult Checkpoint();

private:
    SnapshotStore(std::string path, std::unique_ptr<Connection> connection,
                  bool deferCheckpoints);
    // The check before the first write; its answer is kept unless the file was only in use.
    StoreResult ReadyToWrite();
    StoreResult LoadInTransaction(int64_t id, SnapshotTree& tree);
    StoreResult SaveInTransaction(const SnapshotTree& tree, unsigned keepPerFolder, int64_t& id,
                                  const std::function<bool(size_t written)>& progress);

    std::string m_path;
    std::unique_ptr<Connection> m_db;
    bool m_deferCheckpoints;
    bool m_checked = false;
    StoreResult m_checkResult;
};

// Snapshots whose folder is `folder` or lies below it.
std::vector<SnapshotInfo> SnapshotsWithin(const std::vector<SnapshotInfo>& all,
                                          const std::string& folder);
// Snapshots whose folder is `path` or one of its ancestors, so that they hold `path`.
std::vector<SnapshotInfo> SnapshotsHolding(const std::vector<SnapshotInfo>& all,
                                           const std::string& path);
// The newest snapshot of exactly `folder` taken before `beforeMs`; id 0 when there is none.
SnapshotInfo NewestSnapshotBefore(const std::vector<SnapshotInfo>& all, const std::string& folder,
                                  int64_t beforeMs);

// The present as milliseconds since 1970-01-01 UTC.
int64_t CurrentTimeMs();
// A snapshot time as UTC ISO 8601 to the second (2026-12-15T10:32:07Z).
std::string FormatSnapshotTime(int64_t timeMs);
