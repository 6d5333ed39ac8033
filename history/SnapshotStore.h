// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where finished scans are kept: one interface over two stores with the same tables and columns
// (schema in the README). A location is a file (SqliteSnapshotStore: one machine's snapshot
// file, the default) or a PostgreSQL connection URI beginning with postgresql:// or
// postgres:// (PostgresSnapshotStore: the shared history of a fleet, whose host column tells
// the machines apart). Open picks the store from the location.
//
// What every store keeps to: call order Open, then any number of List, Load and Save, then
// destroy. Open never changes a store of another program, nor one a newer Kestova made, and says
// so (Foreign). Each Save is one transaction: a failure of any kind (a full disk, a lost
// connection, a refused right, a stop) leaves every earlier snapshot as it was and no part of
// the new one. Retention removes the oldest snapshots of the same host and folder beyond the
// limit, in the same transaction. Messages name the location (a URI without its password) and
// what went wrong; a failed save's message ends in "The snapshot was not saved."
//
// Threading: one store object is used by one thread at a time; open one per thread that needs
// the location. Any number of stores, in this process or in others, may use one location at
// once (see each store for how they wait for each other).
// Ownership: a store owns its connection and closes it when destroyed; the values it returns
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
    Foreign,      // not a history of this program, or one a newer Kestova made: never touched
    Unavailable,  // the file or its folder cannot be made, opened or written (permissions);
                  // the server cannot be reached, the connection was lost, a right is missing
    Stopped,      // the caller's progress callback asked to stop
    Failed,       // anything else the database reports
};

struct StoreResult {
    StoreStatus status = StoreStatus::Ok;
    std::string message;  // for the user: says the location and what went wrong; empty when Ok
    bool Ok() const { return status == StoreStatus::Ok; }
};

struct StoreOptions {
    // How long a write waits for a lock held by another connection.
    std::chrono::milliseconds busyWait{2000};
    // 0: no limit. A test seam for a full disk: the database may not grow beyond this many pages
    // (the SQLite file only).
    uint32_t maxPages = 0;
    // The SQLite file only: saves leave their pages in the write-ahead log (the "-wal" file
    // beside the database, part of it for every reader) instead of copying them into the
    // database at the commit and when the store closes; Checkpoint() copies them. For a short-lived
    // process that checkpoints while it has time to spare (kestova-scan, during its scan), so that
    // a save costs it only the writing of the log.
    bool deferCheckpoints = false;
    // The SQLite file only: how long a streamed save (BeginSave) may keep the file locked for
    // writing while its rows come. Its rows go into the file's tables at once, so that a
    // short scan's save has only its last rows and the commit left at the end; past this time
    // they go to a table of the connection's own instead, and the file is locked again only
    // to copy them at the end. Well below busyWait, so that another program's save that waits
    // for the lock does not give up because of a long scan.
    std::chrono::milliseconds streamHold{1000};
    // The server only: how long connecting may take, unless the URI's connect_timeout or
    // PGCONNECT_TIMEOUT says. A window that must answer soon asks for less.
    std::chrono::seconds connectWait{10};
};

// One folder of a streamed save: its place in the finished snapshot (an index of
// SnapshotTree::folders) and its row.
struct PlacedFolder {
    uint32_t index = 0;
    SnapshotFolder folder;
};

// A save whose folder rows are handed over while they are made (a scan still running), so that
// once the last has come only the snapshot's own row and the commit are left. It is one
// transaction, as Save is: a save that fails, is given up or is destroyed unfinished leaves every
// earlier snapshot as it was and no part of itself.
// Call order: SnapshotStore::BeginSave, any number of Add, then at most one Finish; destroy it
// before its store. Threading: the store's rule (one thread at a time, the store's own).
class SnapshotSave {
public:
    virtual ~SnapshotSave() = default;
    SnapshotSave(const SnapshotSave&) = delete;
    SnapshotSave& operator=(const SnapshotSave&) = delete;

    // Rows in any order, each index once, every folder's parent index below its own (the
    // folder of index 0 has none); the save may take them out of `rows`. The first failure ends
    // the save: every later call fails too.
    virtual StoreResult Add(std::vector<PlacedFolder>& rows) = 0;
    // The rows came whole (indexes 0 .. n-1, folder 0 named info.folder): stores them as a new
    // snapshot with `info` (its folders and total taken from the rows; its id ignored) and
    // `owners`, then the retention Save does, and commits; the new id in `id`. Otherwise
    // nothing is stored.
    virtual StoreResult Finish(SnapshotInfo info, std::vector<SnapshotOwner> owners,
                               unsigned keepPerFolder, int64_t& id) = 0;

protected:
    SnapshotSave() = default;
};

class SnapshotStore {
public:
    // The default file: $XDG_DATA_HOME/Kestova/snapshots.sqlite, or
    // ~/.local/share/Kestova/snapshots.sqlite when XDG_DATA_HOME is unset or not absolute.
    static std::string DefaultPath();
    // True when `location` is a PostgreSQL connection URI rather than a file.
    static bool IsServerLocation(const std::string& location);
    // What messages call the store at `location`: "the snapshot file", or "the shared history
    // on HOST" ("on this machine" for a local server).
    static std::string NameOf(const std::string& location);

    // Opens the store at `location` (a file is made, with its folder, when missing). On failure
    // `store` stays null.
    static StoreResult Open(const std::string& location, std::unique_ptr<SnapshotStore>& store,
                            const StoreOptions& options = {});
    virtual ~SnapshotStore() = default;
    SnapshotStore(const SnapshotStore&) = delete;
    SnapshotStore& operator=(const SnapshotStore&) = delete;

    // The location as messages show it: a file's path, a URI without its password.
    virtual const std::string& Path() const = 0;

    // Every snapshot, newest first (by time, then by id).
    virtual StoreResult List(std::vector<SnapshotInfo>& snapshots) = 0;
    virtual StoreResult Load(int64_t id, SnapshotTree& tree) = 0;
    // Stores `tree` as a new snapshot (its info.id is ignored; the new id is returned in `id`),
    // then removes the oldest snapshots of the same host and folder beyond `keepPerFolder`
    // (0: keep all), in the same transaction. `progress`, when given, is called every few
    // thousand folders with the number written so far; returning false stops the save (nothing
    // is stored).
    virtual StoreResult Save(const SnapshotTree& tree, unsigned keepPerFolder, int64_t& id,
                             const std::function<bool(size_t written)>& progress = {}) = 0;
    // Starts a streamed save. The store's own way of writing rows as they come, or (this
    // default) rows kept in memory and stored by Save at Finish. On failure `save` stays null.
    virtual StoreResult BeginSave(std::unique_ptr<SnapshotSave>& save);
    // Housekeeping a store may do while its user has time to spare (the SQLite file copies its
    // write-ahead log into the database); nothing for a server.
    virtual StoreResult Checkpoint() { return StoreResult{}; }

protected:
    SnapshotStore() = default;
};

// Snapshots whose folder is `folder` or lies below it.
std::vector<SnapshotInfo> SnapshotsWithin(const std::vector<SnapshotInfo>& all,
                                          const std::string& folder);
// Snapshots whose folder is `path` or one of its ancestors, so that they hold `path`.
std::vector<SnapshotInfo> SnapshotsHolding(const std::vector<SnapshotInfo>& all,
                                           const std::string& path);
// Snapshots of one machine, `host`.
std::vector<SnapshotInfo> SnapshotsOfHost(const std::vector<SnapshotInfo>& all,
                                          const std::string& host);
// The newest snapshot of exactly `folder` taken before `beforeMs`; id 0 when there is none.
SnapshotInfo NewestSnapshotBefore(const std::vector<SnapshotInfo>& all, const std::string& folder,
                                  int64_t beforeMs);

// The present as milliseconds since 1970-01-01 UTC.
int64_t CurrentTimeMs();
// A snapshot time as UTC ISO 8601 to the second (2026-12-15T10:32:07Z).
std::string FormatSnapshotTime(int64_t timeMs);
