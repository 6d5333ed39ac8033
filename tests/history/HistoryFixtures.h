#pragma once
// Snapshot trees made by hand, snapshot files in a temporary folder, and the real sqlite3 client.

#include <cstdint>
#include <string>
#include <vector>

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
