// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Walks a folder and everything below it on its file system and writes it in the ncdu JSON
// export format (version 1.2, extended mode), streaming: every file and folder as it is met.
//
// What is written: every entry, folders whose names begin with "." included (a reader decides
// what it counts); files with several links with ino, hlnkc and nlink; symbolic links, fifos,
// sockets and devices as notreg (links are never followed); a folder on another file system or
// another mount (a bind mount), as a scan tells them (MountBoundaries.h), as an empty folder with
// its dev, marked excluded "otherfs" and not entered; a folder that cannot be opened or listed
// with read_error. Entries that cannot be examined (lstat fails) are left out, as a scan leaves
// them out. The walk is the scanner's (platform/fs/FolderWalk.h, a consumed walk).
//
// Memory: per folder on the way down, its subfolders not yet written; the files of the folder
// being listed are buffered (up to a few MiB) so that a folder found unreadable part way can
// still be marked so. Descriptors: within what the open-file limit leaves (with one thread at
// most a few dozen folders stay open); deeper folders are reached from the nearest ancestor
// still open, so depth has no limit. A limit too small for the walk fails the export
// (descriptorLimit), never with folders left out.
// Threading: writes on the calling thread; see `threads`. Running out of memory ends the export
// (outOfMemory, or std::bad_alloc from the calling thread), with the output cut short.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "engine/SkipPatterns.h"

struct NcduExportOptions {
    std::string progver;
    std::string host;  // written into the metadata when not empty
    // Threads that list folders: 1 walks on the calling thread alone, with at most a few dozen
    // folders open whatever the depth; more list ahead of the writing thread (memory stays
    // within a fixed budget; folders stay open for their subfolders within the open-file limit,
    // fewer threads when it is small).
    unsigned threads = 1;
    // Folders these match (as a scan's skip patterns match them) are written empty, marked
    // excluded "pattern", and not entered; none when null.
    std::shared_ptr<const SkipPatterns> skip = nullptr;
    // Folders on other file systems are entered too (never a kernel file system such as proc),
    // as a scan crossing mounts enters them.
    bool crossMounts = false;
};

struct NcduExportResult {
    bool ok = false;
    std::string error;  // when not ok: what failed (the folder, or the output)
    uint64_t folders = 0;
    uint64_t files = 0;
    uint32_t unreadable = 0;  // folders written with read_error
    bool outOfMemory = false;  // not ok: the walk ran out of memory part way
    // Not ok and not 0: not one more folder could be opened with every other descriptor of
    // the walk closed; the soft open-file limit then.
    uint64_t descriptorLimit = 0;
};

// `rootKey` is a folder path ending with "/".
NcduExportResult ExportNcdu(const std::string& rootKey, std::ostream& out,
                            const NcduExportOptions& options);
