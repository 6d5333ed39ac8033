// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The largest files and type totals of one scan while it runs: one collector per scanning
// thread, merged when the scan ends (or whenever a reader asks).
//
// Cost per file: a type lookup (a compare with the previous file's type first), the same for
// its owner, and, once the
// heap is full, one comparison with its smallest rank; a path is made only for a file that
// enters the heap. Memory is bounded by the limit and kMaxTypes, never by the files, beside the
// breakdown of the types by folder: one entry per folder and one per type of each folder's own
// files, and of the owners: one number per folder, plus one entry per owner of a folder whose
// own files have several.
// The largest files of a scan with several threads are kept in one heap that all its
// collectors share, each handing it its candidates a few at a time: the scan keeps `limit`
// files whatever its threads (a heap per thread kept nearly `limit` each, a path apiece).
// Threading: each collector has one owner thread, the only one that calls Count. Any thread may
// call Snapshot at any time. The owner changes its candidates and the shape of the type map only
// under the collector's lock and reads them without it; a type's counters are atomics only the
// owner writes. The kept files change under the heap's lock, taken within a collector's.
// RunningFileSummary is made before the threads start and outlives them.

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/FileSummary.h"
#include "platform/threads/PageMemory.h"

// The largest files kept, by rank.
// Threading: any thread; Offer and the copies under its lock, WorstRank without it.
class alignas(64) KeptFileHeap {
public:
    explicit KeptFileHeap(size_t limit) : m_limit(limit) {}

    // 0 until it holds `limit` files, then the rank of the one that ranks last: a file that
    // ranks below it is not among the largest.
    uint64_t WorstRank() const { return m_worst.load(std::memory_order_relaxed); }
    // Keeps those of `files` that rank among the largest; `files` is emptied (also when an
    // allocation fails: std::bad_alloc then leaves the heap with what it kept so far).
    void Offer(std::vector<KeptFile>& files);
    // The files kept, in no order; Take empties the heap.
    std::vector<KeptFile> Copy() const;
    std::vector<KeptFile> Take();
    size_t Count() const;

private:
    const size_t m_limit;
    mutable std::mutex m_lock;
    std::vector<KeptFile> m_heap;  // its front ranks last
    // Read for every file by every thread: on a line of its own, written only when it changes.
    alignas(64) std::atomic<uint64_t> m_worst{0};
};

// Each folder's path hash and parent by the scan's number for it, written by whichever thread
// lists the folder, in chunks taken from the kernel (two for 100,000 folders): the arrays a
// finished scan keeps are made from them a chunk at a time, each chunk given back once
// copied, so that the scan's peak never holds both.
// Threading: Set from any thread, each number at most once; MoveInto once every Set returned.
class FolderIndex {
public:
    FolderIndex() = default;
    ~FolderIndex();
    FolderIndex(const FolderIndex&) = delete;
    FolderIndex& operator=(const FolderIndex&) = delete;

    // Throws std::bad_alloc when a chunk cannot be had.
    void Set(uint32_t id, uint32_t parent, uint64_t hash);
    // The numbers below `end` into `hashes` and `parents` (0 for those never set), emptying
    // the index.
    void MoveInto(size_t end, std::vector<uint64_t>& hashes, std::vector<uint32_t>& parents);

private:
    static constexpr size_t kChunkBits = 16;  // 65,536 folders, 768 KiB
    static constexpr size_t kGroupBits = 8;   // 256 chunks
    static constexpr size_t kGroups = size_t{1} << (32 - kChunkBits - kGroupBits);
    struct Chunk {
        uint64_t hashes[size_t{1} << kChunkBits];
        uint32_t parents[size_t{1} << kChunkBits];
    };
    // Its two arrays are given back apart, in whole pages (see MoveInto).
    static_assert(sizeof(Chunk::hashes) % 4096 == 0 && sizeof(Chunk::parents) % 4096 == 0);
    struct Group {
        std::atomic<Chunk*> chunks[size_t{1} << kGroupBits];
    };
    static Group* InstallGroup(std::atomic<Group*>& slot);
    static Chunk* InstallChunk(std::atomic<Chunk*>& slot);
    void Release();

    std::atomic<Group*> m_groups[kGroups] = {};
};

// On cache lines of its own: its owner writes it for every file.
class alignas(64) FileSummaryCollector {
public:
    explicit FileSummaryCollector(size_t limit, KeptFileWindow window = {})
        : m_limit(limit), m_window(window)
    {
    }

    // One file as the scan counts it; `makePath` gives its full path, called only when needed.
    template <class MakePath>
    void Count(std::string_view name, bool regular, uint64_t bytes, uint64_t allocated,
               FileTime modified, FileIdentity identity, MakePath&& makePath)
    {
        CountType(name, bytes, allocated);
        if (!regular || m_limit == 0 || !m_window.Holds(modified)) return;
        const uint64_t rank = allocated > bytes ? allocated : bytes;
        if (rank < m_kept->WorstRank()) return;
        Keep(KeptFile{makePath(), bytes, allocated, modified, identity,
                      static_cast<uint32_t>(m_lastOwnerKey >> 32),
                      static_cast<uint32_t>(m_lastOwnerKey)});
    }

    // The same file's owner, called just before Count (whose kept file takes it).
    void CountOwner(uint32_t uid, uint32_t gid, uint64_t bytes, uint64_t allocated)
    {
        const uint64_t key = (static_cast<uint64_t>(uid) << 32) | gid;
        if (!m_lastOwner || key != m_lastOwnerKey) m_lastOwner = &FindOwner(key);
        m_lastOwner->Add(bytes, allocated);
        AddToFolder(m_folderOwners, m_lastOwner, bytes, allocated);
    }

    // The largest files go to `kept`, the scan's heap, instead of the collector's own (set
    // before the collector counts): Snapshot and Take then give only the candidates not yet
    // handed over.
    void ShareKeptFiles(KeptFileHeap* kept) { m_kept = kept; }

    // The folders walked, for the breakdown of the types: `id` numbers the scan's folders (0
    // its own, a parent's number below its children's), `hash` is its key's path hash.
    // Kept only with the scan's FolderIndex (ShareFolderIndex).
    void AddFolder(uint32_t id, uint32_t parent, uint64_t hash)
    {
        if (!m_folderIndex) return;
        m_folderIndex->Set(id, parent, hash);
        if (id >= m_folderEnd) m_folderEnd = id + 1;
    }
    void ShareFolderIndex(FolderIndex* index) { m_folderIndex = index; }
    // The files counted since the last call were those of folder `id` (its own files).
    void EndFolder(uint32_t id);

    // The files kept so far in rank order, and the types in rank order.
    FileSummary Snapshot() const;
    // The same, emptying the collector (once its thread has ended).
    FileSummary Take();

private:
    struct Counters {
        uint32_t index = kOther;  // its number in this collector's breakdown entries
        std::atomic<uint64_t> files{0};
        std::atomic<uint64_t> bytes{0};
        std::atomic<uint64_t> allocated{0};

        void Add(uint64_t b, uint64_t a)  // owner only: plain loads and stores suffice
        {
            constexpr auto relaxed = std::memory_order_relaxed;
            files.store(SaturatingAdd<uint64_t>(files.load(relaxed), 1), relaxed);
            bytes.store(AddSizes(bytes.load(relaxed), b), relaxed);
            allocated.store(AddSizes(allocated.load(relaxed), a), relaxed);
        }
    };
    struct TypeHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    void CountType(std::string_view name, uint64_t bytes, uint64_t allocated)
    {
        if (!m_last || !EndsWithLastType(name)) {
            char buffer[kMaxTypeLength];
            const std::string_view type = FileTypeOf(name, buffer);
            if (!m_last || !SameType(type, m_lastType)) m_last = &FindCounters(type);
        }
        m_last->Add(bytes, allocated);
        AddToFolder(m_folderTypes, m_last, bytes, allocated);
    }
    // Whether `name` ends with a dot (not its first byte) and the previous file's type: a type
    // has no dot, so FileTypeOf(name) is that type. Most files share the type before them,
    // and this spares finding and copying it.
    bool EndsWithLastType(std::string_view name) const
    {
        const size_t length = m_lastType.size();
        if (name.size() < length + 2) return false;
        const char* tail = name.data() + name.size() - length;
        if (tail[-1] != '.') return false;
        for (size_t i = 0; i < length; ++i)
            if (TypeByte(tail[i]) != m_lastType[i]) return false;
        return true;
    }
    // A few bytes at most, compared in line: a call to memcmp cost more than the comparison.
    static bool SameType(std::string_view a, const std::string& b)
    {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    Counters& FindCounters(std::string_view type);
    Counters& FindOwner(uint64_t key);
    void Keep(KeptFile file);
    FileSummary SnapshotHeld() const;
    void AddTypes(FileSummary& summary) const;
    struct FolderType;
    static void AddToFolder(std::vector<FolderType>& sums, const Counters* type, uint64_t bytes,
                            uint64_t allocated)
    {
        if (sums.empty() || sums.back().type != type) {
            auto it = std::find_if(sums.begin(), sums.end(),
                                   [&](const FolderType& f) { return f.type == type; });
            if (it == sums.end()) {
                sums.push_back({type});
            } else {
                std::swap(*it, sums.back());  // the last one is tried first
            }
        }
        FolderType& f = sums.back();
        f.files = SaturatingAdd<uint64_t>(f.files, 1);
        f.bytes = AddSizes(f.bytes, bytes);
        f.allocated = AddSizes(f.allocated, allocated);
    }
    // Moves this collector's folders and entries into `breakdown` (once its thread has ended).
    void MoveBreakdown(TypeBreakdown& breakdown,
                       std::unordered_map<std::string, uint32_t>& typeIndex,
                       std::unordered_map<std::string, uint32_t>& ownerIndex);
    void EndFolderOwners(uint32_t id);
    void AddOwners(FileSummary& summary) const;
    static constexpr uint32_t kOther = UINT32_MAX;  // the index of m_other
    friend class RunningFileSummary;

    struct FolderType {
        const Counters* type;
        uint64_t files = 0;
        uint64_t bytes = 0;
        uint64_t allocated = 0;
    };

    const size_t m_limit;
    const KeptFileWindow m_window;
    mutable std::mutex m_lock;
    KeptFileHeap m_ownKept{m_limit};
    KeptFileHeap* m_kept = &m_ownKept;
    // Files that may rank among the largest, handed to a shared heap a batch at a time (its
    // lock once per batch).
    std::vector<KeptFile> m_candidates;
    static constexpr size_t kCandidateBatch = 32;
    std::unordered_map<std::string, Counters, TypeHash, std::equal_to<>> m_types;
    Counters m_other;  // types beyond kMaxTypes
    Counters* m_last = nullptr;
    std::string m_lastType;
    // The breakdown by folder, written and read by the owner only (and by Take after it ended).
    std::vector<FolderType> m_folderTypes;  // of the folder being listed
    FolderIndex* m_folderIndex = nullptr;
    uint32_t m_folderEnd = 0;                    // one past the highest number it added
    std::deque<TypeBreakdown::Entry> m_entries;  // types as Counters::index
    // Owners, the same way (keys as (uid << 32) | gid).
    std::unordered_map<uint64_t, Counters> m_owners;
    Counters m_otherOwners;  // owners beyond kMaxTypes
    Counters* m_lastOwner = nullptr;
    uint64_t m_lastOwnerKey = 0;
    std::vector<FolderType> m_folderOwners;  // of the folder being listed
    struct FolderOwner {
        uint32_t folder;
        uint32_t owner;  // Counters::index
    };
    std::deque<FolderOwner> m_singleOwners;           // folders whose own files have one owner
    std::deque<TypeBreakdown::Entry> m_ownerEntries;  // the others', owners as Counters::index
};

class RunningFileSummary {
public:
    RunningFileSummary(unsigned threads, size_t limit, KeptFileWindow window = {});

    FileSummaryCollector& Collector(unsigned thread) { return *m_collectors[thread]; }
    size_t Limit() const { return m_limit; }
    // The threads' collectors merged: the scan's summary so far.
    FileSummary Snapshot() const;
    // The whole summary once the threads ended, emptying the collectors (no copies of paths).
    FileSummary Take();
    // The largest files it holds now, kept or candidates: with several threads at most the
    // limit plus a batch of candidates per thread.
    size_t FilesHeld() const;

private:
    size_t m_limit;
    std::vector<std::unique_ptr<FileSummaryCollector>> m_collectors;
    FolderIndex m_folders;
    // The collectors' largest files, with several threads (null with one).
    std::unique_ptr<KeptFileHeap> m_kept;
};
