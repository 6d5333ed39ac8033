// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The shared history of a fleet: snapshots of many machines in one PostgreSQL database, with
// the tables and columns of the snapshot file (the host column tells the machines apart) and a
// table kestova_schema that holds the schema's version, for a newer Kestova to migrate from.
//
// The location is a connection URI (postgresql://kestova@db1/kestova; anything libpq accepts
// that begins with postgresql:// or postgres://). A password is taken only from ~/.pgpass (or
// the file PGPASSFILE names) or PGPASSWORD: a URI that holds one is refused, and messages show
// the URI without it. Connecting waits at most StoreOptions::connectWait unless the URI's
// connect_timeout or PGCONNECT_TIMEOUT says otherwise.
// Open connects and checks the database: one that holds tables of another program, or a
// history of a newer schema, is Foreign and never changed. An empty database gets its tables
// at the first Save (listing never makes them). Each Save is one transaction: the snapshot's
// row, then its folder rows by COPY, then the retention of its host and folder; a lost
// connection, a missing right or a stop leaves nothing of it. The folder rows of snapshot N
// are numbered from N x 2^32, so that saves of different machines share no row, no counter and
// no lock; saves of the same host and folder take turns (an advisory lock) for their
// retention, waiting at most the busy wait.
//
// Threading: one store (one connection) is used by one thread at a time; any number of stores
// on any number of machines may use one database at once.

#include "history/SnapshotStore.h"

class PostgresSnapshotStore final : public SnapshotStore {
public:
    static StoreResult Open(const std::string& uri, std::unique_ptr<SnapshotStore>& store,
                            const StoreOptions& options = {});
    ~PostgresSnapshotStore() override;

    // The URI without its password.
    const std::string& Path() const override { return m_shown; }

    StoreResult List(std::vector<SnapshotInfo>& snapshots) override;
    StoreResult Load(int64_t id, SnapshotTree& tree) override;
    StoreResult Save(const SnapshotTree& tree, unsigned keepPerFolder, int64_t& id,
                     const std::function<bool(size_t written)>& progress = {}) override;

    struct Connection;  // the libpq connection; defined where it is used

private:
    PostgresSnapshotStore(std::string shown, std::unique_ptr<Connection> connection, bool ready);
    // Makes the tables when the database has none yet (once, whoever comes first).
    // The tables (and the owners' table, which older histories lack), made once under the
    // schema lock.
    StoreResult MakeSchema();
    StoreResult LoadInTransaction(int64_t id, SnapshotTree& tree);
    StoreResult LoadOwners(int64_t id, SnapshotTree& tree);
    StoreResult SaveOwners(int64_t id, const SnapshotTree& tree);
    StoreResult SaveInTransaction(const SnapshotTree& tree, unsigned keepPerFolder, int64_t& id,
                                  const std::function<bool(size_t written)>& progress);

    std::string m_shown;
    std::unique_ptr<Connection> m_db;
    bool m_ready;                // the tables exist
    bool m_ownersReady = false;  // the owners' table exists
};

// `uri` without the password it may hold (in its user part or as a password parameter).
std::string UriWithoutPassword(const std::string& uri);

// The server `uri` names (its host, or hosts separated by commas); empty for a server on this
// machine (a socket folder, or libpq's default socket).
std::string ServerHostOf(const std::string& uri);
