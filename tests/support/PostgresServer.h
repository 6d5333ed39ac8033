// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A private PostgreSQL server for the tests of one process, from Debian's postgresql: initdb
// and pg_ctl run as user nobody when the tests run as root (the server refuses root), the data
// and the Unix socket in a temporary folder, no TCP.
//
// Started when a suite first asks for it; stopped by Stop() in the suite's teardown. Whatever
// else ends the test process (a crash, a failed assertion, ctest's timeout), a watchdog
// process of its own session, which waits for the test process to go, stops the server and
// removes the folder. One thread (the suite's).

#include <string>

#include "tests/support/Shell.h"

class PostgresServer {
public:
    // The running server, started when needed; null with the reason in `why` when it cannot be.
    // `missing` tells apart a machine without the postgresql binaries (the only reason for a
    // test to skip: scripts/install-deps.sh test installs them).
    static PostgresServer* Get(std::string& why, bool& missing);
    // Stops the server, if one runs, and removes its folder.
    static void Stop();

    // A fresh empty database; its URI for `user` (default: the superuser, postgres).
    std::string NewDatabase(const std::string& user = "postgres");
    // The URI of `database` for `user`.
    std::string Uri(const std::string& database, const std::string& user = "postgres") const;
    // Runs `sql` through psql as the superuser in the database of `uri` (unaligned, tuples
    // only); its output and status.
    ShellRun Psql(const std::string& uri, const std::string& sql) const;
    // The database name at the end of a URI this server made.
    static std::string DatabaseOf(const std::string& uri);

private:
    std::string m_folder;  // the data folder, the socket and the logs
    int m_watchdog = -1;   // the write end of the pipe the watchdog waits on
    int m_watchdogPid = -1;
    int m_databases = 0;
};
