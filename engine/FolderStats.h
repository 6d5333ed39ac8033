// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The statistics of one folder.
//
// Threading: one scan thread at a time grows a record (its own files and finished subfolders,
// published in batches); the user-interface thread corrects totals of finished records and reads
// any record at any time. Every counter is an atomic read with relaxed ordering, so a reader's
// snapshot may show one field a batch ahead of another; the next repaint puts that right.
// Records are held by std::shared_ptr (FolderStatsRef): whoever holds a reference keeps the
// record alive, and the last holder frees it.
//
// Where a record stands: a record knows its parent's record and its own name, and its path is
// made from them when needed, so that the memory of a tree grows with its names rather than
// its paths. The table sets this once, when it first stores the record, and it never changes
// afterwards (so any thread may read it without a lock). A record stored under a whole path
// (a scan root, or one the window stores itself) has no parent and that path as its name. A
// record keeps its parent alive: a child's path stays whole even after the parent left the
// table.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/FolderTotals.h"

inline constexpr uint32_t SCAN_RUNNING = 1;
inline constexpr uint32_t SCAN_DONE = 2;

// What a scan could not see in a folder, as bits of FolderStats::marks.
inline constexpr uint32_t FOLDER_UNREADABLE = 1;  // not listed or not searched; detail: errno
inline constexpr uint32_t FOLDER_SKIPPED = 2;     // kept out by a pattern; detail: its number
                                                  // in the session (ScanSession::PatternText)
inline constexpr uint32_t FOLDER_CUT = 4;         // its walk, or one below it, was stopped
inline constexpr uint32_t FOLDER_KERNEL_FS = 8;   // on a kernel pseudo file system: not entered
inline constexpr uint32_t FOLDER_UNWATCHED = 16;  // live updates could not watch it (no detail)

class AtomicTotals {
public:
    FolderTotals Snapshot() const;
    // Adds bytes, allocated and files (files as a signed 32-bit change) and folds the time in.
    // Each sum saturates (see SaturatingAdd in engine/CInt64.h): bytes and allocated at
    // kLargestSize, files at kLargestFileCount.
    void Add(const FolderTotals& delta);
    void FoldNewest(FileTime t);
    bool NewestIsZero() const { return m_newest.load(std::memory_order_relaxed) == 0; }

private:
    std::atomic<int64_t> m_bytes{0};
    std::atomic<int64_t> m_allocated{0};
    std::atomic<int64_t> m_oldBytes{0};
    std::atomic<uint64_t> m_newest{0};
    std::atomic<int32_t> m_files{0};
};

class FolderStats;
using FolderStatsRef = std::shared_ptr<FolderStats>;

class FolderStats {
public:
    FolderStats() = default;
    FolderStats(const FolderStats&) = delete;
    FolderStats& operator=(const FolderStats&) = delete;
    // Lets go of a long chain of parents one by one instead of recursively.
    ~FolderStats();

    // A record per folder: the 32-bit fields sit in the totals' tail padding (no_unique_address
    // lets them), which keeps the record with its shared-pointer control block in a 176-byte
    // heap block instead of 192 (see the static_assert below).
    [[no_unique_address]] AtomicTotals total;  // the folder and everything below it scanned
    std::atomic<uint32_t> state{SCAN_RUNNING};
    [[no_unique_address]] AtomicTotals own;  // only the files directly in the folder (and its
                                             // own entry's time)
    std::atomic<uint32_t> isScanRoot{0};
    // Set (with release ordering) once the table has let go of the record: replaced under its
    // key, removed, or cleared with the table. A holder that finds it clear may go on using the
    // record as the one stored under its key without looking the key up again.
    std::atomic<uint32_t> detached{0};
    // FOLDER_* bits, written by the scan (detail first, then the bit with release ordering).
    std::atomic<uint32_t> marks{0};
    std::atomic<uint32_t> markDetail{0};

private:
    // See HadChildPlaced. Declared here, in the padding before the pointers below, so the
    // record keeps its size.
    std::atomic<uint8_t> m_childPlaced{0};

public:
    void FoldNewest(FileTime t)
    {
        total.FoldNewest(t);
        own.FoldNewest(t);
    }
    bool IsDone() const { return state.load(std::memory_order_relaxed) == SCAN_DONE; }
    bool IsDetached() const { return detached.load(std::memory_order_acquire) != 0; }
    void Detach() { detached.store(1, std::memory_order_release); }
    void Mark(uint32_t bit, uint32_t detail = 0)
    {
        if (bit != FOLDER_CUT && bit != FOLDER_UNWATCHED)
            markDetail.store(detail, std::memory_order_relaxed);
        marks.fetch_or(bit, std::memory_order_release);
    }
    // Only for marks without a detail (FOLDER_UNWATCHED).
    void Unmark(uint32_t bit) { marks.fetch_and(~bit, std::memory_order_release); }
    uint32_t Marks() const { return marks.load(std::memory_order_acquire); }
    uint32_t MarkDetail() const { return markDetail.load(std::memory_order_relaxed); }

    // Null for a record stored under a whole path, and for one never stored.
    const FolderStatsRef& Parent() const { return m_parent; }
    // The folder's own name (bytes, no "/"); for a record without a parent, its whole path
    // (ending with "/"); empty for a record never stored.
    const std::string& Name() const { return m_name; }
    // The table key: the parent's path, the name and "/". Costs the length of the path.
    std::string Path() const;
    // True when Path() would equal `path`, without making the path.
    bool HasPath(std::string_view path) const;
    // True when Path() would equal parent.Path() + name + "/": for a record placed under
    // `parent` itself, one comparison of the name and of a pointer.
    bool HasChildPath(const FolderStats& parent, std::string_view name) const;
    // True when both records stand for the same path.
    bool HasSamePath(const FolderStats& other) const;
    bool IsPlaced() const { return !m_name.empty(); }
    // True once a record was placed as its child (which may have left since): a record without
    // one has no records below it, and moving it visits nothing else.
    bool HadChildPlaced() const { return m_childPlaced.load(std::memory_order_acquire) != 0; }

private:
    friend class FolderStatsTable;

    // Set once, by the table, before the record is shared through it.
    void Place(FolderStatsRef parent, std::string name, uint64_t pathHash)
    {
        if (parent) parent->m_childPlaced.store(1, std::memory_order_release);
        m_parent = std::move(parent);
        m_name = std::move(name);
        m_pathHash = pathHash;
    }

    FolderStatsRef m_parent;
    std::string m_name;
    uint64_t m_pathHash = 0;  // of Path(), built from the parent's: see FolderStatsTable
};

// make_shared puts a 16-byte control block before the record, and malloc rounds the request
// plus 8 up to 16 bytes: 152 is the most that fits a 176-byte block.
static_assert(sizeof(void*) != 8 || sizeof(FolderStats) <= 152);
