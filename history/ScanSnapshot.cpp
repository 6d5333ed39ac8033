// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/ScanSnapshot.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "history/SnapshotStore.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

// The visited records' places in the list, by address: open addressing with linear probing in
// a table of at least twice as many slots as records (a node-based map cost as much as the
// rest of the work together).
class PlaceOfRecord {
public:
    explicit PlaceOfRecord(size_t count)
    {
        size_t size = 16;
        while (size < count * 2) size <<= 1;
        m_keys.assign(size, nullptr);
        m_places.resize(size);
        m_mask = size - 1;
    }
    void Put(const FolderStats* record, uint32_t place)
    {
        size_t i = Slot(record);
        while (m_keys[i]) i = (i + 1) & m_mask;
        m_keys[i] = record;
        m_places[i] = place;
    }
    uint32_t Get(const FolderStats* record) const
    {
        if (!record) return kNone;
        for (size_t i = Slot(record); m_keys[i]; i = (i + 1) & m_mask)
            if (m_keys[i] == record) return m_places[i];
        return kNone;
    }

private:
    size_t Slot(const FolderStats* record) const
    {
        const uint64_t h = reinterpret_cast<uintptr_t>(record) * 0x9E3779B97F4A7C15ULL;
        return static_cast<size_t>(h >> 29) & m_mask;
    }

    std::vector<const FolderStats*> m_keys;
    std::vector<uint32_t> m_places;
    size_t m_mask = 0;
};

// The folder's own name: a record stored under a whole path (a scan root) has the path as its
// name.
std::string_view OwnName(const FolderStats& record)
{
    const std::string_view name = record.Name();
    if (record.Parent() || name.size() < 2) return name;
    const size_t cut = name.rfind('/', name.size() - 2);
    return name.substr(cut + 1, name.size() - cut - 2);
}

// A record as it was read from the table, kept alive while the snapshot is made.
struct Collected {
    FolderStatsRef record;
    const FolderStats* parent;
    std::string name;  // own name
    FolderTotals total;
    FileTime ownNewest;
};

// Every placed record of the table with its totals. Reading a hundred thousand records is
// mostly waiting for memory, so big tables are read by several threads, a part each: on the
// large tree 17 ms with 4, 15 with 8, 12.5 with 12 (of about 60 ms that --save adds after
// the scan); 8 leaves cores to the rest of a loaded machine.
std::vector<Collected> CollectRecords(const FolderStatsTable& table)
{
    constexpr size_t kThreads = 8;
    const size_t parts = FolderStatsTable::PartCount();
    const size_t count = table.Count();
    const size_t threads =
        count < 20000 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kThreads);
    std::vector<std::vector<Collected>> lists(threads);
    for (auto& list : lists) list.reserve(count / threads + count / 8);
    auto collect = [&table, &lists, parts, threads](size_t which) {
        for (size_t part = which; part < parts; part += threads)
            table.VisitPart(part, [&list = lists[which]](const FolderStatsRef& record) {
                if (record && record->IsPlaced())
                    list.push_back({record, record->Parent().get(), std::string(OwnName(*record)),
                                    record->total.Snapshot(), record->own.Snapshot().newest});
            });
    };
    // The parts of a thread that cannot be started are read here.
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(collect, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    collect(0);
    for (std::thread& helper : helpers) helper.join();
    for (size_t t = helpers.size() + 1; t < threads; ++t) collect(t);
    std::vector<Collected> all = std::move(lists[0]);
    for (size_t t = 1; t < threads; ++t)
        all.insert(all.end(), std::make_move_iterator(lists[t].begin()),
                   std::make_move_iterator(lists[t].end()));
    return all;
}

// Where each collected record stands: the place of its parent record (kNone for the scanned
// folder and for a record whose parent is not in the table). A record stored under a whole path
// below the scanned folder (a later scan of a subfolder) stands below the record of its parent
// path.
std::vector<uint32_t> ParentPlaces(const FolderStatsTable& table,
                                   const std::vector<Collected>& records,
                                   const PlaceOfRecord& places, const std::string& folder,
                                   uint32_t rootPlace)
{
    std::vector<uint32_t> parents(records.size(), kNone);
    for (size_t i = 0; i < records.size(); ++i) {
        if (i == rootPlace) continue;
        if (records[i].parent) {
            parents[i] = places.Get(records[i].parent);
            continue;
        }
        const std::string& path = records[i].record->Name();
        if (path.size() <= folder.size() || !path.starts_with(folder)) continue;
        const size_t cut = path.rfind('/', path.size() - 2);
        const FolderStatsRef parent = table.Find(std::string_view(path).substr(0, cut + 1));
        parents[i] = places.Get(parent.get());
    }
    return parents;
}

// Each record's depth below the scanned folder, or kNone outside it. Linear: every chain of
// parents is walked once.
std::vector<uint32_t> Depths(const std::vector<uint32_t>& parents, uint32_t rootPlace)
{
    constexpr uint32_t kUnknown = kNone - 1;
    std::vector<uint32_t> depths(parents.size(), kUnknown);
    depths[rootPlace] = 0;
    std::vector<uint32_t> chain;
    for (uint32_t i = 0; i < parents.size(); ++i) {
        uint32_t at = i;
        while (at != kNone && depths[at] == kUnknown) {
            chain.push_back(at);
            at = parents[at];
        }
        uint32_t depth = at == kNone ? kNone : depths[at];
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (depth != kNone) ++depth;
            depths[*it] = depth;
        }
        chain.clear();
    }
    return depths;
}

// The places of the records inside the scanned folder by depth, so that every parent comes
// before its children: a counting sort, linear in the folders.
std::vector<uint32_t> ParentsFirst(const std::vector<uint32_t>& depths)
{
    uint32_t deepest = 0;
    for (uint32_t d : depths)
        if (d != kNone) deepest = std::max(deepest, d);
    std::vector<size_t> start(size_t{deepest} + 2, 0);
    for (uint32_t d : depths)
        if (d != kNone) ++start[size_t{d} + 1];
    for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    std::vector<uint32_t> order(start.back());
    for (uint32_t i = 0; i < depths.size(); ++i)
        if (depths[i] != kNone) order[start[depths[i]]++] = i;
    return order;
}

}  // namespace

SnapshotTree SnapshotFromTable(const FolderStatsTable& table, const std::string& folder,
                               const ScanSettings& settings)
{
    SnapshotTree tree;
    const FolderStatsRef root = table.Find(folder);
    if (!root) return tree;
    // The records with their parents and own names: no whole path is made.
    std::vector<Collected> records = CollectRecords(table);
    PlaceOfRecord places(records.size());
    for (uint32_t i = 0; i < records.size(); ++i) places.Put(records[i].record.get(), i);
    const uint32_t rootPlace = places.Get(root.get());
    if (rootPlace == kNone) return tree;  // replaced since it was looked up
    const std::vector<uint32_t> parents = ParentPlaces(table, records, places, folder, rootPlace);
    const std::vector<uint32_t> order = ParentsFirst(Depths(parents, rootPlace));

    std::vector<uint32_t> storedAt(records.size(), kNone);  // each record's folder in the tree
    tree.folders.resize(order.size());
    for (uint32_t k = 0; k < order.size(); ++k) {
        const uint32_t place = order[k];
        Collected& record = records[place];
        SnapshotFolder& f = tree.folders[k];
        if (k == 0) {
            f.name = folder;
        } else {
            f.parent = storedAt[parents[place]];
            f.name = std::move(record.name);
        }
        f.total = record.total;
        f.ownNewest = record.ownNewest;
        storedAt[place] = k;
    }

    tree.info = ScanSnapshotInfo(folder, settings);
    tree.info.folders = tree.folders.size();
    tree.info.total = tree.folders[0].total;
    return tree;
}

SnapshotInfo ScanSnapshotInfo(const std::string& folder, const ScanSettings& settings)
{
    SnapshotInfo info;
    info.folder = folder;
    info.timeMs = CurrentTimeMs();
    info.host = HostName();
    info.accounting = settings.diskUsage ? Accounting::DiskUsage : Accounting::Clusters;
    info.clusterSize = settings.clusterSize;
    info.dotFolders = settings.dotFolders;
    info.linksOnce = settings.linksOnce;
    return info;
}

std::vector<SnapshotOwner> ScanOwners(const FileSummaryStore& summaries, const std::string& folder)
{
    std::vector<SnapshotOwner> kept;
    const FolderTypes owners = summaries.OwnersOf(folder);
    if (owners.scope != folder) return kept;
    for (const TypeTotals& t : owners.types) {
        SnapshotOwner owner{kOtherOwnerId, kOtherOwnerId, t.files, t.bytes, t.allocated};
        if (t.type != kOtherTypes && !ParseOwnerKey(t.type, owner.uid, owner.gid)) continue;
        kept.push_back(owner);
    }
    return kept;
}

void AddScanOwners(SnapshotTree& tree, const FileSummaryStore& summaries)
{
    if (tree.folders.empty()) return;
    std::vector<SnapshotOwner> owners = ScanOwners(summaries, tree.info.folder);
    tree.owners.insert(tree.owners.end(), owners.begin(), owners.end());
}

void ScanSnapshotFeed::Finished(uint32_t number, uint32_t parentNumber,
                                const FolderStatsRef& record) noexcept
{
    if (m_dropped.load(std::memory_order_relaxed)) return;
    Shard& shard = m_shards[number % m_shards.size()];
    bool filled = false;
    try {
        Queued row{number, parentNumber, record->total.Snapshot(), record->own.Snapshot().newest,
                   record->Name()};
        std::lock_guard guard(shard.lock);
        shard.rows.push_back(std::move(row));
        filled = shard.rows.size() % kShardBatch == 0;
    } catch (const std::bad_alloc&) {
        m_short.store(true, std::memory_order_release);
        return;
    }
    // The shared counter only once a shard has a part of a batch: every row would make its
    // line travel between the walking threads.
    if (!filled || (m_filled.fetch_add(1, std::memory_order_relaxed) + 1) % m_shards.size() != 0)
        return;
    // Under the lock, so that the taking thread cannot miss it between its look and its wait.
    {
        std::lock_guard guard(m_lock);
    }
    m_wake.notify_one();
}

bool ScanSnapshotFeed::Take(std::vector<PlacedFolder>& rows)
{
    rows.clear();
    bool ended;
    {
        std::unique_lock guard(m_lock);
        m_wake.wait(guard, [this] {
            return m_ended ||
                   m_filled.load(std::memory_order_relaxed) - m_filledTaken >= m_shards.size();
        });
        ended = m_ended;
    }
    m_filledTaken = m_filled.load(std::memory_order_relaxed);
    std::vector<Queued> queued;
    for (Shard& shard : m_shards) {
        std::lock_guard guard(shard.lock);
        queued.insert(queued.end(), std::make_move_iterator(shard.rows.begin()),
                      std::make_move_iterator(shard.rows.end()));
        shard.rows.clear();
    }
    rows.reserve(queued.size());
    for (Queued& q : queued) {
        PlacedFolder& row = rows.emplace_back();
        row.index = q.number;
        row.folder.parent = q.parent == kNoFolderNumber ? kNoParent : q.parent;
        row.folder.name = std::move(q.name);
        row.folder.total = q.total;
        row.folder.ownNewest = q.ownNewest;
    }
    return !ended || !rows.empty();
}

void ScanSnapshotFeed::End()
{
    {
        std::lock_guard guard(m_lock);
        m_ended = true;
    }
    m_wake.notify_all();
}

void ScanSnapshotFeed::Drop()
{
    m_dropped.store(true, std::memory_order_relaxed);
    for (Shard& shard : m_shards) {
        std::lock_guard guard(shard.lock);
        shard.rows = {};
    }
}

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}
