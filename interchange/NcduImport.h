// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Fills a session's statistics table from an ncdu JSON export, as a scan of that tree would
// have filled it: every folder gets a record (the top folder's stored under its path as the
// scan root, every other one as its parent's named child) whose `own` holds its files and whose `total` adds its subfolders.
//
// Counting, entry by entry:
// - a file (any entry that is not a folder: links, fifos, devices too) adds asize to bytes, one
//   file, its mtime to newest, and to allocated its dsize (the file system's own usage, as a
//   scan with the real allocation counts) or, with a cluster size, asize rounded to clusters;
// - a folder's own asize and dsize (its directory inode) count as nothing, as in a scan; so do
//   folder totals that some gdu versions write into folders (detected and reported);
// - excluded entries (pattern, other file system, kernel file system, firmlink) count as
//   nothing and get no record, as a folder on another file system in a scan; folders whose
//   names begin with "." likewise, unless asked for; files that could not be read count as
//   nothing;
// - a folder marked read_error counts as unreadable and keeps what it lists;
// - with links counted once, a file whose inode (ino and dev) was met before counts as nothing.
//
// Memory grows with the folders (one record and its name each), not with the files. Threading: the calling thread fills the table; other threads may read it
// meanwhile as they read a scan's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/ScanSession.h"
#include "interchange/NcduReader.h"

struct NcduImportOptions {
    bool includeDotFolders = false;
    bool countLinksOnce = false;
    std::optional<uint32_t> clusterSize;  // none: allocated is dsize
};

struct NcduImportSummary {
    NcduHeader header;
    std::string rootKey;  // the top folder's path as a table key, ending with "/"
    uint64_t folders = 0;
    uint64_t files = 0;
    uint64_t excluded = 0;     // entries not counted because the file marks them excluded
    uint32_t unreadable = 0;   // folders marked read_error
    uint64_t totalFolders = 0;  // folders whose sizes in the file are totals (some gdu versions)
};

struct NcduImportResult {
    bool ok = false;
    std::string message;  // names the file and the byte offset
    NcduImportSummary summary;
};

// The table key of the top item's name: absolute, "." and ".." resolved by name, ending with
// "/"; a relative name is taken from the root. Empty when the name cannot be a path.
std::string NcduRootKey(std::string_view name);

// Reads `path` into `session`, whose table should be empty: after a failure it holds part of
// the file and should be dropped (nothing of it is meant to be shown).
NcduImportResult ImportNcduFile(const std::string& path, ScanSession& session,
                                const NcduImportOptions& options);

// The same from any byte source (for tests and pipes).
NcduImportResult ImportNcdu(const NcduByteSource& read, ScanSession& session,
                            const NcduImportOptions& options);
