// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Snapshot trees made by hand, snapshot files in a temporary folder, the real sqlite3 client,
// and stores opened, saved to and listed with the test failing when they cannot be.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/SnapshotStore.h"
#include "history/SnapshotTree.h"

// A snapshot of `root` with `count` folders: the root, then folders hanging in a few levels
// below it, with sizes from their index; names include bytes that are not valid UTF-8.
SnapshotTree MakeTree(const std::string& root, uint32_t count, int64_t timeMs);

// Runs the sqlite3 client on `file` with `sql` on its standard input; its standard output, and
// its exit status in `status`.
std::string RunSqlite(const std::string& file, const std::string& sql, int* status = nullptr);

// True when the sqlite3 client is installed.
bool HaveSqliteClient();

// Field by field, with the first difference in `why`.
bool SameTree(const SnapshotTree& a, const SnapshotTree& b, std::string& why);

// The store at `location`, opened with the test failing (and null) when it cannot be.
std::unique_ptr<SnapshotStore> OpenStoreOk(const std::string& location,
                                           const StoreOptions& options = {});
// Saves `tree`, the test failing when it cannot; the new id (0 then).
int64_t SaveOk(SnapshotStore& store, const SnapshotTree& tree, unsigned keep = 0);
// Every snapshot of the store, the test failing when they cannot be listed.
std::vector<SnapshotInfo> ListOk(SnapshotStore& store);
