// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The snapshot file: every finished scan of one machine kept in one SQLite database.
//
// Open never changes a file that is not a snapshot file of this program: it reads the file's
// header itself before SQLite may touch it, and refuses (Foreign) an SQLite database of another
// program, a file of another kind or a newer schema. An empty or missing file becomes a new
// snapshot file (its folder is made when missing). Each Save is one transaction (WAL,
// synchronous commits), so a crash, a full disk or a stopped save leaves every earlier snapshot
// as it was and no part of the new one. A store whose file turns out to be damaged (Damaged
// from any call) should not be written again in this run; it is never repaired or replaced here.
// Before its first write (the first Save or Checkpoint) a store checks the file as SQLite reads
// it, write-ahead log included (PRAGMA quick_check): a damaged file, or a log beside it that is
// another database's, is Damaged and never written, and closing the store leaves both files as
// they were (no checkpoint on close until the check has passed). Opening, List and Load only
// read; a damage they meet is Damaged too.
//
// Threading: one SqliteSnapshotStore (one SQLite connection) is used by one thread at a time.
// Any number of stores, in this process or in others (a second Kestova, sqlite3), may use the
// same file at once: readers never wait, and a writer that finds the file locked waits up to
// the busy wait and then gives up with Busy. The descriptor a store's header check opened stays
// open until the last store of that file in this process has closed its connection: closing
// it sooner would drop the record locks of the others, which belong to the whole process.

#include "history/SnapshotStore.h"

class SqliteSnapshotStore final : public SnapshotStore {
public:
    // Opens the file, making it (and its folder) when missing. On failure `store` stays null.
    static StoreResult Open(const std::string& path, std::unique_ptr<SnapshotStore>& store,
                            const StoreOptions& options = {});
    ~SqliteSnapshotStore() override;

    const std::string& Path() const override { return m_path; }

    struct Connection;  // the SQLite connection; defined where it is used

    StoreResult List(std::vector<SnapshotInfo>& snapshots) override;
    StoreResult Load(int64_t id, SnapshotTree& tree) override;
    // After the check above.
    StoreResult Save(const SnapshotTree& tree, unsigned keepPerFolder, int64_t& id,
                     const std::function<bool(size_t written)>& progress = {}) override;
    // Rows written as they come, in the save's one transaction: into the file's tables while
    // the file is not locked for writing longer than StoreOptions::streamHold (from the start,
    // when another program holds the lock then), afterwards into a table of the connection's
    // temporary database, which Finish copies into the file (the lock then held as long as a
    // Save of the same tree holds it). After the check above.
    StoreResult BeginSave(std::unique_ptr<SnapshotSave>& save) override;
    // Copies what the write-ahead log holds into the database as far as no reader needs it
    // (never waits for one), after the check above.
    StoreResult Checkpoint() override;

private:
    SqliteSnapshotStore(std::string path, std::unique_ptr<Connection> connection,
                        const StoreOptions& options);
    // The check before the first write; its answer is kept unless the file was only in use.
    StoreResult ReadyToWrite();
    StoreResult LoadInTransaction(int64_t id, SnapshotTree& tree);
    StoreResult LoadOwners(int64_t id, SnapshotTree& tree);
    // A save's transaction, batch or streamed; defined where it is used.
    class Writer;
    friend class Writer;

    std::string m_path;
    std::unique_ptr<Connection> m_db;
    bool m_deferCheckpoints;
    std::chrono::milliseconds m_busyWait;
    std::chrono::milliseconds m_streamHold;
    bool m_checked = false;
    StoreResult m_checkResult;
};
