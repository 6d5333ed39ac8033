#include "history/ScanSnapshot.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "history/SnapshotStore.h"

namespace {

// The keys of the folders below the scanned one, copied into one buffer (a copy each would be
// a hundred thousand allocations), with their records, parents before children.
struct Entries {
    struct Entry {
        size_t offset;
        uint32_t length;
        uint32_t depth;
        FolderStatsRef record;
    };
    std::string keys;
    std::vector<Entry> list;

    std::string_view Key(const Entry& e) const
    {
        return std::string_view(keys).substr(e.offset, e.length);
    }
};

Entries EntriesBelow(const FolderStatsTable& table, const std::string& folder)
{
    Entries entries;
    uint32_t deepest = 0;
    table.Visit([&](const std::string& key, const FolderStatsRef& record) {
        if (!record || !key.starts_with(folder)) return;
        const auto depth = static_cast<uint32_t>(std::count(key.begin(), key.end(), '/'));
        deepest = std::max(deepest, depth);
        entries.list.push_back(
            {entries.keys.size(), static_cast<uint32_t>(key.size()), depth, record});
        entries.keys += key;
    });
    // By depth, so that every parent comes before its children: a counting sort, linear in the
    // folders (sorting the paths themselves cost more than saving them).
    std::vector<size_t> start(deepest + 2, 0);
    for (const auto& e : entries.list) ++start[e.depth + 1];
    for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    std::vector<Entries::Entry> ordered(entries.list.size());
    for (auto& e : entries.list) ordered[start[e.depth]++] = std::move(e);
    entries.list = std::move(ordered);
    return entries;
}

}  // namespace

SnapshotTree SnapshotFromTable(const FolderStatsTable& table, const std::string& folder,
                               const ScanSettings& settings)
{
    SnapshotTree tree;
    const Entries entries = EntriesBelow(table, folder);
    if (entries.list.empty() || entries.Key(entries.list[0]) != folder) return tree;

    std::unordered_map<std::string_view, uint32_t> index;
    index.reserve(entries.list.size());
    tree.folders.reserve(entries.list.size());
    for (const auto& e : entries.list) {
        const std::string_view key = entries.Key(e);
        SnapshotFolder f;
        if (tree.folders.empty()) {
            f.name = key;
        } else {
            const size_t cut = key.rfind('/', key.size() - 2);
            auto parent = index.find(key.substr(0, cut + 1));
            // A record whose parent has none (removed from the table) is not part of the tree.
            if (parent == index.end()) continue;
            f.parent = parent->second;
            f.name = key.substr(cut + 1, key.size() - cut - 2);
        }
        f.total = e.record->total.Snapshot();
        f.ownNewest = e.record->own.Snapshot().newest;
        index.emplace(key, static_cast<uint32_t>(tree.folders.size()));
        tree.folders.push_back(std::move(f));
    }

    SnapshotInfo& info = tree.info;
    info.folder = folder;
    info.timeMs = CurrentTimeMs();
    info.host = HostName();
    info.accounting = settings.diskUsage ? Accounting::DiskUsage : Accounting::Clusters;
    info.clusterSize = settings.clusterSize;
    info.dotFolders = settings.dotFolders;
    info.linksOnce = settings.linksOnce;
    info.folders = tree.folders.size();
    info.total = tree.folders[0].total;
    return tree;
}

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}
