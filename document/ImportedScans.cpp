// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/ImportedScans.h"

#include <sys/stat.h>

#include <algorithm>

#include "engine/ValueFormat.h"
#include "history/ImportedSnapshot.h"
#include "history/SnapshotStore.h"

// Turns a scan file into an immutable Baseline and keeps the list of those on show.
// ReadImportedScan fills a private session, converts it to a snapshot tree and may save it,
// touching no document state. Add then copies the tree's totals into the statistics table under a
// unique key, and Remove takes them out again. The lookups translate between the two namings of a
// folder: the item's key at the front in the table, the imported folder's path in the Baseline.
ImportedScanResult ReadImportedScan(const std::string& file, const NcduImportOptions& options,
                                    const std::string& snapshotFile, unsigned keepSnapshots)
{
    ImportedScanResult result;
    result.file = file;
    auto session = std::make_shared<ScanSession>(std::make_shared<std::atomic<uint64_t>>(0));
    const NcduImportResult read = ImportNcduFile(file, *session, options);
    if (!read.ok) {
        result.message = read.message;
        return result;
    }
    // The file's modification time in milliseconds, whole seconds only: 1700000000 s gives
    // 1700000000000. If stat fails, the current time stands in.
    struct stat st {};
    const int64_t fileTimeMs =
        stat(file.c_str(), &st) == 0 ? st.st_mtim.tv_sec * 1000 : CurrentTimeMs();
    SnapshotTree tree =
        SnapshotFromImport(session->m_folderStats, read.summary, options, fileTimeMs);
    if (tree.folders.empty()) {
        result.message = file + ": no folders to show";
        return result;
    }
    result.ok = true;
    result.unreadable = read.summary.unreadable;
    // result.ok is already set, so a store that cannot be opened or written only fills
    // saveMessage.
    if (!snapshotFile.empty()) {
        std::unique_ptr<SnapshotStore> store;
        StoreResult saved = SnapshotStore::Open(snapshotFile, store);
        if (saved.Ok()) saved = store->Save(tree, keepSnapshots, result.snapshotId);
        if (!saved.Ok()) result.saveMessage = saved.message;
        // Set before the tree moves into the Baseline, which is const from then on.
        tree.info.id = result.snapshotId;
    }
    result.scan = std::make_shared<const Baseline>(std::move(tree));
    return result;
}

// Folder "/data/" of host web1, read from "/tmp/web1.json", becomes "/data on web1 (web1.json,
// 2026-12-22 10:44)/". The root "/" keeps its slash, as nothing else would be left. The closing
// "/" lets the name serve as a folder path in the table.
std::string ImportedItemName(const SnapshotInfo& info, std::string_view source)
{
    std::string folder = info.folder;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!info.host.empty() && info.host != kImportedHost) folder += " on " + info.host;
    const size_t slash = source.rfind('/');
    if (slash != std::string_view::npos) source.remove_prefix(slash + 1);
    std::string date = LocalTimeText(info.timeMs, "%Y-%m-%d %H:%M");
    if (date.empty()) date = "?";
    return folder + " (" + std::string(source) + ", " + date + ")/";
}

std::string_view ImportedItemLabel(std::string_view name)
{
    // Every imported name ends with ")/"; a folder of the disk keeps its "/" wherever it ends.
    if (name.ends_with(")/") && name.find(" (") != std::string_view::npos) name.remove_suffix(1);
    return name;
}

// A name passed in must end with ")/": those two characters are cut off to make room for the
// number when the key is taken.
std::string ImportedScans::Add(BaselineRef scan, FolderStatsTable& table, const std::string& name,
                               Kind kind)
{
    const std::string base = name.empty() ? ImportedItemName(scan->Info(), "imported") : name;
    std::string key = base;
    // The same file opened twice is two items: "(web1.json, 2026-12-22 10:44 #2)/".
    for (int n = 2; Holding(key) || table.Find(key); ++n)
        key = base.substr(0, base.size() - 2) + " #" + std::to_string(n) + ")/";
    const SnapshotTree& tree = scan->Tree();
    std::vector<FolderStatsRef> records;
    records.reserve(tree.folders.size());
    // Parents stand before their children in the tree, so records[parent] is already filled; entry
    // 0 is the imported folder itself and takes the key.
    for (uint32_t i = 0; i < tree.folders.size(); ++i) {
        auto record = std::make_shared<FolderStats>();
        record->total.Add(tree.folders[i].total);
        record->own.Add(scan->Own(i));
        record->state = SCAN_DONE;
        if (i == 0)
            table.Set(key, record);
        else
            table.SetChild(records[tree.folders[i].parent], tree.folders[i].name, record);
        records.push_back(std::move(record));
    }
    m_scans.push_back({key, std::move(scan), kind});
    return key;
}

void ImportedScans::Remove(const std::string& key, FolderStatsTable& table)
{
    auto it = std::find_if(m_scans.begin(), m_scans.end(),
                           [&key](const Scan& scan) { return scan.key == key; });
    if (it == m_scans.end()) return;
    // Parents come before their children: each path is its parent's path and its own name.
    const std::vector<SnapshotFolder>& folders = it->scan->Tree().folders;
    std::vector<std::string> paths(folders.size());
    for (size_t i = 0; i < folders.size(); ++i) {
        // With the key "/data (a.json, ?)/", its child "src" gives "/data (a.json, ?)/src/".
        paths[i] = i == 0 ? key : paths[folders[i].parent] + folders[i].name + '/';
        table.Remove(paths[i]);
    }
    // Erased last, because `folders` refers into the scan this entry holds.
    m_scans.erase(it);
}

const ImportedScans::Scan* ImportedScans::SnapshotHolding(std::string_view path) const
{
    const Scan* scan = Holding(path);
    return scan && scan->kind == Kind::Snapshot ? scan : nullptr;
}

// The key's closing "/" keeps a longer sibling name from matching. The pointer leads into m_scans,
// so it must not be kept across Add or Remove.
const ImportedScans::Scan* ImportedScans::Holding(std::string_view path) const
{
    for (const Scan& scan : m_scans)
        if (path.starts_with(scan.key)) return &scan;
    return nullptr;
}

// `path` must start with the scan's key, as Holding ensures. Gives kNoParent when the import has
// no such folder.
uint32_t ImportedScans::IndexOf(const Scan& scan, std::string_view path) const
{
    // The item's key stands for the import's own folder.
    return scan.scan->Index().Find(scan.scan->Info().folder + std::string(path.substr(scan.key.size())));
}

// "/data (a.json, ?)/src/" gives "/data/src/" for an import of "/data/"; a path outside the
// imports comes back unchanged.
std::string ImportedScans::RealPath(std::string_view path) const
{
    const Scan* scan = Holding(path);
    if (!scan) return std::string(path);
    return scan->scan->Info().folder + std::string(path.substr(scan->key.size()));
}

// Empty for a folder without subfolders, and equally for a path that no import holds or knows.
std::vector<std::string> ImportedScans::SubfolderNames(std::string_view path) const
{
    std::vector<std::string> names;
    const Scan* scan = Holding(path);
    if (!scan) return names;
    const uint32_t index = IndexOf(*scan, path);
    if (index == kNoParent) return names;
    for (uint32_t child : scan->scan->Index().Children(index))
        names.push_back(scan->scan->Tree().folders[child].name);
    return names;
}

bool ImportedScans::HasSubfolder(std::string_view path) const
{
    const Scan* scan = Holding(path);
    if (!scan) return false;
    const uint32_t index = IndexOf(*scan, path);
    return index != kNoParent && !scan->scan->Index().Children(index).empty();
}
