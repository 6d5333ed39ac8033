// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The folder scanner: walks one folder and everything below it on its file system and fills the
// record of every folder it meets.
//
// Rules kept whatever the number of threads:
// - a subfolder's record is stored in the table (replacing an older one) before its walk starts;
// - a folder's `own` and `total` grow by its files as they are listed (in batches of one
//   directory read); a parent's `total` grows by a subfolder only once that subfolder's whole
//   subtree is done, and the subfolder is then marked SCAN_DONE; the scan root is done last and
//   its state is left to the caller;
// - the stop request is tested before every entry, by every thread; folders found but not yet
//   walked when it comes are marked done with what they have;
// - every file counted also counts in the scan's file summary (FileSummaryCollector.h), which
//   is stored in the session's FileSummaryStore when the walk ends;
// - symbolic links are never followed (they count as files of their own size), folders on other
//   file systems are not entered and get no record, folders whose names begin with "." are
//   skipped unless asked for, a folder that cannot be listed counts as empty;
// - what the scan could not see is marked on the folder's record (FOLDER_* bits): a folder that
//   could not be listed or searched (with errno, also noted in the session), one kept out by a
//   skip pattern (stored, done, counting nothing, not entered), one whose walk was cut by a stop
//   (it and every folder above it); kernel pseudo file systems are never entered, crossing
//   file systems or not;
// - a folder that is the same folder (device and inode) as one of its ancestors, a bind mount
//   of it, is not entered, gets no record and is noted in the session's loops;
// - descriptors: the walk holds at most what the soft open-file limit leaves free (less a
//   reserve), whatever the depth and the number of threads; a folder kept open for its
//   children is closed once they are open, and beyond the budget children are reached from
//   the nearest open ancestor by name. Running out of descriptors is waited out, never
//   counted as a folder that cannot be read; when not one folder can be opened with every
//   other descriptor of the walk given back, the walk stops as a stop request would and the
//   limit is noted in the session's m_descriptorsShort. Folders without subfolders are walked
//   first, so that their parents close early;
// - a thread that cannot get its memory to start leaves the walk to the others.
// Threading: ScanFolder runs on the calling thread and, when options.threads > 1, on up to that
// many threads in all (fewer when descriptors are short), which it starts and joins before it
// returns.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/FileSummary.h"
#include "engine/FolderStats.h"
#include "engine/ScanSession.h"
#include "engine/SkipPatterns.h"

// The parent number of the scan's root.
inline constexpr uint32_t kNoFolderNumber = 0xFFFFFFFF;

// Told of each folder of a scan once its totals are final: a walked folder when its whole
// subtree is done (so children before their parents), a folder kept out by a skip pattern when
// it is found. `number` is the scan's number for the folder: the root's is 0 (its parent number
// kNoFolderNumber), every other folder's is above its parent's, and a scan that did not run
// short of memory numbers its folders 0 .. n-1, each once, n the records it stored. The record
// is placed in the table already.
// Threading: called on the walking threads, several at once, on the walk's hot path: it must
// be quick and must not throw.
class FinishedFolderSink {
public:
    virtual ~FinishedFolderSink() = default;
    virtual void Finished(uint32_t number, uint32_t parentNumber,
                          const FolderStatsRef& record) noexcept = 0;
};

struct ScanOptions {
    bool includeDotFolders = false;
    unsigned threads = 1;
    // A file's allocated size is what the file system reports (st_blocks x 512) instead of its
    // size rounded to clusters.
    bool actualAllocation = false;
    // A file with several hard links counts only at the first of its names the scan meets.
    bool countLinksOnce = false;
    // Subfolders on other file systems are entered too (never kernel pseudo file systems).
    bool crossMounts = false;
    // Folders matching one of these are not entered (none when null).
    std::shared_ptr<const SkipPatterns> skip;
    // The session's StopCount() when the scan was asked for: Stop Scan stops it.
    uint64_t stopCount = 0;
    // How many of the largest regular files the scan keeps (with the file types it totals) in
    // the session's file summaries.
    size_t largestFiles = kDefaultLargestFiles;
    // Only files written within this window are kept among the largest.
    KeptFileWindow largestWindow;
    // The time files' ages are measured against (FolderTotals::oldBytes); zero: the scan's start.
    FileTime now;
    // Test seam: called on the listing thread with a folder's key just before it is opened.
    std::function<void(const std::string& key)> beforeListing;
    // Told of every folder as it is finished (none when null).
    std::shared_ptr<FinishedFolderSink> finished;
};

// `path` ends with "/" and is the record's table key; `record` is already stored under it.
// False (and the session's m_outOfMemory set) when not one thread could get the memory to walk.
// A walk that ran short of memory anywhere (a folder left out or listed in part, each marked
// unreadable) counts one in the session's m_memoryShortfalls.
bool ScanFolder(const std::string& path, uint32_t clusterSize, ScanSession& session,
                const FolderStatsRef& record, const ScanOptions& options = {});
