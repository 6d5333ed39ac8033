// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FileSummaryCollector.h"

#include <algorithm>
#include <new>

// Totals files by type and by owner, keeps the largest in a bounded heap and records which folder
// holds what. Each scanning thread feeds its own collector, which finds its counters in two maps
// and passes candidates to a heap, its own or a shared one. EndFolder turns the sums of the folder
// just listed into entries numbered the collector's own way. RunningFileSummary::Take first merges
// the totals and files, then moves the folder index out, and last has MoveBreakdown renumber the
// entries by the maps still in place. A collector's lock is taken before the heap's.
FileSummaryCollector::Counters& FileSummaryCollector::FindCounters(std::string_view type)
{
    // Set on the path to m_other too, so a run of files of one overflow type is matched against
    // m_lastType without a lookup.
    m_lastType.assign(type);
    if (auto it = m_types.find(type); it != m_types.end()) return it->second;
    // The shared overflow counters keep the index kOther, by which MoveBreakdown recognises them.
    if (m_types.size() >= kMaxTypes) return m_other;
    // Only the insertion is locked: a Snapshot on another thread may be walking the map.
    std::lock_guard guard(m_lock);
    // m_last and the folder sums hold pointers to these counters; an unordered_map's elements stay
    // where they are when it rehashes.
    Counters& counters = m_types.try_emplace(std::string(type)).first->second;
    // Numbers are dense in order of insertion, the third type getting 2, so MoveBreakdown can
    // translate them through a plain vector.
    counters.index = static_cast<uint32_t>(m_types.size() - 1);
    return counters;
}

FileSummaryCollector::Counters& FileSummaryCollector::FindOwner(uint64_t key)
{
    // Count takes the kept file's uid and gid from this key, so it is the real one even when the
    // sums go to m_otherOwners.
    m_lastOwnerKey = key;
    if (auto it = m_owners.find(key); it != m_owners.end()) return it->second;
    if (m_owners.size() >= kMaxTypes) return m_otherOwners;
    std::lock_guard guard(m_lock);
    Counters& counters = m_owners.try_emplace(key).first->second;
    counters.index = static_cast<uint32_t>(m_owners.size() - 1);
    return counters;
}

// With RanksBefore as the heap's order, the front is the file that ranks last, the one to give
// way. With limit 3 and ranks 9, 7 and 5 held, a file of rank 6 replaces the 5 and the worst rank
// becomes 6. A limit of 0 must not come with files, as front() needs one; Count returns early for
// it.
void KeptFileHeap::Offer(std::vector<KeptFile>& files)
{
    std::lock_guard guard(m_lock);
    try {
        for (KeptFile& file : files) {
            if (m_heap.size() == m_limit) {
                if (!RanksBefore(file, m_heap.front())) continue;
                // Moves the front to the back, where the new file overwrites it: the heap never
                // grows past the limit.
                std::pop_heap(m_heap.begin(), m_heap.end(), RanksBefore);
                m_heap.back() = std::move(file);
            } else {
                m_heap.push_back(std::move(file));
            }
            std::push_heap(m_heap.begin(), m_heap.end(), RanksBefore);
        }
    } catch (const std::bad_alloc&) {
        // Files before the failure are already moved from; left in the batch, they would be
        // offered again as empty shells.
        files.clear();
        throw;
    }
    files.clear();
    // Relaxed order is enough: the front's rank only rises until Take, so a reader with an old
    // value at worst makes a path for a file that is then turned away here.
    if (m_heap.size() == m_limit && m_limit > 0 &&
        m_heap.front().Rank() != m_worst.load(std::memory_order_relaxed))
        m_worst.store(m_heap.front().Rank(), std::memory_order_relaxed);
}

std::vector<KeptFile> KeptFileHeap::Copy() const
{
    std::lock_guard guard(m_lock);
    return m_heap;
}

std::vector<KeptFile> KeptFileHeap::Take()
{
    std::lock_guard guard(m_lock);
    std::vector<KeptFile> taken = std::move(m_heap);
    m_heap.clear();
    // Without this, the emptied heap would go on refusing files below the old bound.
    m_worst.store(0, std::memory_order_relaxed);
    return taken;
}

FolderIndex::~FolderIndex()
{
    Release();
}

// The group or chunk in `slot`, made when there is none: the first to store one wins.
FolderIndex::Group* FolderIndex::InstallGroup(std::atomic<Group*>& slot)
{
    auto made = std::make_unique<Group>();
    Group* expected = nullptr;
    // The exchange publishes the group with its null slots. On failure `expected` holds the
    // winner's pointer, and `made` frees the group that lost.
    if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
        return made.release();
    return expected;
}

FolderIndex::Chunk* FolderIndex::InstallChunk(std::atomic<Chunk*>& slot)
{
    void* pages = AllocatePages(sizeof(Chunk));
    if (!pages) throw std::bad_alloc();
    // Not value-initialised: the kernel's pages are zero already, and writing them would take
    // them all at once instead of as folders come.
    Chunk* made = new (pages) Chunk;
    Chunk* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
    // Another thread stored its chunk first; nothing was written to this one, so its pages go
    // straight back.
    FreePages(made, sizeof(Chunk));
    return expected;
}

// The top 8 bits of `id` choose the group, the next 8 the chunk and the low 16 the place in it:
// 70,000 is group 0, chunk 1, place 4,464. Any 32-bit number therefore fits the table.
void FolderIndex::Set(uint32_t id, uint32_t parent, uint64_t hash)
{
    std::atomic<Group*>& groupSlot = m_groups[id >> (kChunkBits + kGroupBits)];
    Group* group = groupSlot.load(std::memory_order_acquire);
    if (!group) group = InstallGroup(groupSlot);
    std::atomic<Chunk*>& chunkSlot = group->chunks[(id >> kChunkBits) & ((1u << kGroupBits) - 1)];
    Chunk* chunk = chunkSlot.load(std::memory_order_acquire);
    if (!chunk) chunk = InstallChunk(chunkSlot);
    const size_t at = id & ((1u << kChunkBits) - 1);
    // Plain writes suffice: each number is set at most once, and MoveInto reads only after every
    // Set has returned.
    chunk->hashes[at] = hash;
    chunk->parents[at] = parent;
}

namespace {

// Appends src[0, n) to `out`, giving back the pages of src[0, capacity) (whole pages, from
// AllocatePages) a step at a time as they are copied: a chunk's copy never holds it all twice.
template <class T>
void AppendAndRelease(std::vector<T>& out, T* src, size_t n, size_t capacity)
{
    // 8,192 hashes or 16,384 parents, 64 KiB either way, so that each step frees whole pages.
    constexpr size_t kStep = 64 * 1024 / sizeof(T);
    // Runs to `capacity`, not `n`, to free the unused tail as well: with 10,000 hashes the first
    // two steps copy 8,192 and 1,808, and the other six only free.
    for (size_t i = 0; i < capacity; i += kStep) {
        const size_t end = std::min(i + kStep, capacity);
        if (i < n) out.insert(out.end(), src + i, src + std::min(end, n));
        FreePages(src + i, (end - i) * sizeof(T));
    }
}

}  // namespace

void FolderIndex::MoveInto(size_t end, std::vector<uint64_t>& hashes,
                           std::vector<uint32_t>& parents)
{
    constexpr size_t kChunk = size_t{1} << kChunkBits;
    hashes.clear();
    parents.clear();
    // Reserved before any chunk is taken out: the appends then never reallocate, and a failure
    // here leaves every chunk in the index for Release.
    hashes.reserve(end);
    parents.reserve(end);
    for (size_t first = 0; first < end; first += kChunk) {
        // The last chunk may be used in part: an `end` of 70,000 gives 65,536 and then 4,464.
        const size_t n = std::min(kChunk, end - first);
        Group* group = m_groups[first >> (kChunkBits + kGroupBits)].load(std::memory_order_acquire);
        std::atomic<Chunk*>* slot =
            group ? &group->chunks[(first >> kChunkBits) & ((1u << kGroupBits) - 1)] : nullptr;
        // Taken out of its slot, since AppendAndRelease frees its pages and Release must not do so
        // again.
        Chunk* chunk = slot ? slot->exchange(nullptr, std::memory_order_acq_rel) : nullptr;
        if (chunk) {
            AppendAndRelease(hashes, chunk->hashes, n, kChunk);
            AppendAndRelease(parents, chunk->parents, n, kChunk);
        } else {
            // A chunk never made still fills its places, or later folders would no longer sit at
            // their own numbers.
            hashes.resize(hashes.size() + n, 0);
            parents.resize(parents.size() + n, 0);
        }
    }
    // Frees the groups and any chunk at or past `end`.
    Release();
}

// Every slot is left null, so the destructor can call it again after MoveInto. Chunks go back
// through FreePages and groups through delete, as each was made.
void FolderIndex::Release()
{
    for (std::atomic<Group*>& groupSlot : m_groups) {
        Group* group = groupSlot.exchange(nullptr, std::memory_order_acq_rel);
        if (!group) continue;
        for (std::atomic<Chunk*>& chunkSlot : group->chunks)
            if (Chunk* chunk = chunkSlot.exchange(nullptr, std::memory_order_acq_rel))
                FreePages(chunk, sizeof(Chunk));
        delete group;
    }
}

size_t KeptFileHeap::Count() const
{
    std::lock_guard guard(m_lock);
    return m_heap.size();
}

// With a shared heap, 31 candidates wait here and the 32nd sends the batch; what is left over at
// the end is picked up by Take. The lock also covers the hand-over, which
// RunningFileSummary::Snapshot relies on.
void FileSummaryCollector::Keep(KeptFile file)
{
    std::lock_guard guard(m_lock);
    m_candidates.push_back(std::move(file));
    // Its own heap takes each at once, so that the next file is measured against it.
    if (m_kept == &m_ownKept || m_candidates.size() >= kCandidateBatch) m_kept->Offer(m_candidates);
}

// Called under m_lock.
FileSummary FileSummaryCollector::SnapshotHeld() const
{
    FileSummary summary;
    // A collector with its own heap has no candidates between calls of Keep, so either source
    // alone is complete.
    summary.largest = m_kept == &m_ownKept ? m_ownKept.Copy() : m_candidates;
    std::sort(summary.largest.begin(), summary.largest.end(), RanksBefore);
    AddTypes(summary);
    AddOwners(summary);
    return summary;
}

// Apart from SnapshotHeld because the mutex is not recursive: RunningFileSummary::Snapshot calls
// that one with the lock already held.
FileSummary FileSummaryCollector::Snapshot() const
{
    std::lock_guard guard(m_lock);
    return SnapshotHeld();
}

// Moves out the files only. The type and owner maps stay, as MoveBreakdown reads their numbers
// afterwards.
FileSummary FileSummaryCollector::Take()
{
    std::lock_guard guard(m_lock);
    FileSummary summary;
    summary.largest = m_kept == &m_ownKept ? m_ownKept.Take() : std::move(m_candidates);
    m_candidates.clear();
    std::sort(summary.largest.begin(), summary.largest.end(), RanksBefore);
    AddTypes(summary);
    AddOwners(summary);
    return summary;
}

namespace {

// A collector's counted sums as totals named `name`, none for an empty one.
template <class Counters>
void AddTotals(std::vector<TypeTotals>& totals, std::string name, const Counters& c)
{
    // The three loads are not one instant: while the owner counts, a file may be in `files` before
    // its sizes are in the sums.
    const uint64_t files = c.files.load(std::memory_order_relaxed);
    if (files == 0) return;
    totals.push_back({std::move(name), files, c.bytes.load(std::memory_order_relaxed),
                      c.allocated.load(std::memory_order_relaxed)});
}

}  // namespace

// Called under m_lock.
void FileSummaryCollector::AddOwners(FileSummary& summary) const
{
    summary.owners.reserve(m_owners.size() + 1);
    // The key is split back into uid (high half) and gid (low half).
    for (const auto& [key, counters] : m_owners)
        AddTotals(summary.owners,
                  OwnerKey(static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)), counters);
    AddTotals(summary.owners, std::string(kOtherTypes), m_otherOwners);
    RankAndBoundTypes(summary.owners);
}

// Called under m_lock.
void FileSummaryCollector::AddTypes(FileSummary& summary) const
{
    summary.types.reserve(m_types.size() + 1);
    // The lock keeps FindCounters from inserting during this walk; the counters themselves may go
    // on rising.
    for (const auto& [type, counters] : m_types) AddTotals(summary.types, type, counters);
    AddTotals(summary.types, std::string(kOtherTypes), m_other);
    RankAndBoundTypes(summary.types);
}

RunningFileSummary::RunningFileSummary(unsigned threads, size_t limit, KeptFileWindow window)
    : m_limit(limit)
{
    // A single thread has nobody to share with and uses its collector's own heap.
    if (threads > 1) m_kept = std::make_unique<KeptFileHeap>(limit);
    // Zero threads still make one collector, so that Collector(0) exists.
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
        m_collectors.push_back(std::make_unique<FileSummaryCollector>(limit, window));
        // The collectors keep plain pointers to m_folders and the shared heap, both owned by this
        // object.
        m_collectors.back()->ShareFolderIndex(&m_folders);
        if (m_kept) m_collectors.back()->ShareKeptFiles(m_kept.get());
    }
}

FileSummary RunningFileSummary::Snapshot() const
{
    std::vector<FileSummary> parts;
    parts.reserve(m_collectors.size() + 1);
    // Every collector held while the shared heap is read: a batch of candidates is then
    // either still a collector's or already the heap's, never both or neither.
    std::vector<std::unique_lock<std::mutex>> held;
    held.reserve(m_collectors.size());
    for (const auto& collector : m_collectors) {
        held.emplace_back(collector->m_lock);
        parts.push_back(collector->SnapshotHeld());
    }
    // The heap's lock is taken after the collectors', the same order as in Keep; the reverse could
    // deadlock.
    if (m_kept) parts.emplace_back().largest = m_kept->Copy();
    // Let go before the merge, so that the scanning threads do not wait for it.
    held.clear();
    return MergeSummaries(std::move(parts), m_limit);
}

size_t RunningFileSummary::FilesHeld() const
{
    // The heap is counted first and the collectors one by one, so a batch handed over in between
    // is missed: exact only while no thread is counting.
    size_t held = m_kept ? m_kept->Count() : 0;
    for (const auto& collector : m_collectors) {
        std::lock_guard guard(collector->m_lock);
        held += collector->m_candidates.size() + collector->m_ownKept.Count();
    }
    return held;
}

FileSummary RunningFileSummary::Take()
{
    std::vector<FileSummary> parts;
    parts.reserve(m_collectors.size() + 1);
    for (const auto& collector : m_collectors) parts.push_back(collector->Take());
    if (m_kept) parts.emplace_back().largest = m_kept->Take();
    FileSummary summary = MergeSummaries(std::move(parts), m_limit);
    auto breakdown = std::make_shared<TypeBreakdown>();
    std::unordered_map<std::string, uint32_t> typeIndex, ownerIndex;
    size_t folders = 0;
    // Any thread may have listed the highest folder, so the largest end counts: ends of 120 and 75
    // give the folders 0 to 119.
    for (const auto& collector : m_collectors)
        folders = std::max<size_t>(folders, collector->m_folderEnd);
    m_folders.MoveInto(folders, breakdown->folderHashes, breakdown->folderParents);
    // Must come before MoveBreakdown, which writes only folders with files of their own; the rest
    // keep kNoOwner.
    breakdown->folderOwners.assign(folders, TypeBreakdown::kNoOwner);
    breakdown->entries.reserve(m_collectors.size());
    for (const auto& collector : m_collectors)
        collector->MoveBreakdown(*breakdown, typeIndex, ownerIndex);
    // Without any folder added, the summary's breakdown stays unset.
    if (!breakdown->folderHashes.empty()) summary.breakdown = std::move(breakdown);
    return summary;
}

void FileSummaryCollector::EndFolder(uint32_t id)
{
    try {
        // The pointers to counters become numbers here; all overflow types of a folder share
        // m_other and so make one entry.
        for (const FolderType& f : m_folderTypes)
            m_entries.push_back({id, f.type->index, f.files, f.bytes, f.allocated});
    } catch (const std::bad_alloc&) {
        m_folderTypes.clear();  // never counted for the next folder
        m_folderOwners.clear();
        throw;
    }
    m_folderTypes.clear();
    // Runs after the type sums are cleared, so a failure in it leaves neither list to leak into
    // the next folder.
    EndFolderOwners(id);
}

void FileSummaryCollector::EndFolderOwners(uint32_t id)
{
    try {
        // One owner needs no sums of its own: they are those of the folder's type entries
        // together. Several owners beyond kMaxTypes count as one here, since they share
        // m_otherOwners.
        if (m_folderOwners.size() == 1) {
            m_singleOwners.push_back({id, m_folderOwners.front().type->index});
        } else {
            // A folder without files comes here too and adds nothing.
            for (const FolderType& f : m_folderOwners)
                m_ownerEntries.push_back({id, f.type->index, f.files, f.bytes, f.allocated});
        }
    } catch (const std::bad_alloc&) {
        m_folderOwners.clear();
        throw;
    }
    m_folderOwners.clear();
}

// Translates the collector's own numbers into ones shared by all collectors through the two name
// maps. If the first registered txt as 0, jpg as 1 and the overflow name as 2, the second's jpg,
// its own number 0, becomes 1 and a new png gets 3.
void FileSummaryCollector::MoveBreakdown(TypeBreakdown& breakdown,
                                         std::unordered_map<std::string, uint32_t>& typeIndex,
                                         std::unordered_map<std::string, uint32_t>& ownerIndex)
{
    std::vector<uint32_t> global(m_types.size(), 0);
    auto number = [](std::unordered_map<std::string, uint32_t>& index,
                     std::vector<std::string>& names, std::string name) {
        // The number of a new name is its place in `names`, so the map and the list must grow
        // together.
        auto [it, added] = index.try_emplace(name, static_cast<uint32_t>(names.size()));
        if (added) names.push_back(std::move(name));
        return it->second;
    };
    for (const auto& [type, counters] : m_types)
        if (counters.index < global.size())
            global[counters.index] = number(typeIndex, breakdown.typeNames, type);
    const uint32_t other = number(typeIndex, breakdown.typeNames, std::string(kOtherTypes));
    // kOther is UINT32_MAX, past the end of any `global`, and so falls to the overflow name.
    for (TypeBreakdown::Entry& e : m_entries) e.type = e.type < global.size() ? global[e.type] : other;
    breakdown.entries.push_back(std::move(m_entries));
    m_entries.clear();

    std::vector<uint32_t> owners(m_owners.size(), 0);
    for (const auto& [key, counters] : m_owners)
        if (counters.index < owners.size())
            owners[counters.index] =
                number(ownerIndex, breakdown.ownerNames,
                       OwnerKey(static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)));
    const uint32_t otherOwners = number(ownerIndex, breakdown.ownerNames, std::string(kOtherTypes));
    auto ownerOf = [&](uint32_t index) {
        return index < owners.size() ? owners[index] : otherOwners;
    };
    // Popped one at a time, so that the deque can free its blocks while the list is worked
    // through.
    while (!m_singleOwners.empty()) {
        const FolderOwner& f = m_singleOwners.front();
        // folderOwners covers only numbers given to AddFolder; a folder ended without that is
        // passed over.
        if (f.folder < breakdown.folderOwners.size())
            breakdown.folderOwners[f.folder] = ownerOf(f.owner);
        m_singleOwners.pop_front();
    }
    // These entries come only from folders with two or more owners, so each marks its folder as
    // mixed.
    for (TypeBreakdown::Entry& e : m_ownerEntries) {
        e.type = ownerOf(e.type);
        if (e.folder < breakdown.folderOwners.size())
            breakdown.folderOwners[e.folder] = TypeBreakdown::kMixedOwners;
    }
    breakdown.ownerEntries.push_back(std::move(m_ownerEntries));
    m_ownerEntries.clear();
}
