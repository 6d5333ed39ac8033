// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Scans imported into the window (File > Import Scan..., kestova --import): each one's folders
// as a snapshot ready for lookups, shown under a top-level item of its own named "<folder> on
// <host> (<file>, <date>)", whose statistics are placed in the document's table under that
// name so that the charts, sorting, export and printing read them as they read a scan's. The
// folders below such an item are listed from the import, never from the disk.
//
// Reading a file (ReadImportedScan) runs on a worker: it never touches the document. The rest
// runs on the user-interface thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FolderStatsTable.h"
#include "history/Baseline.h"
#include "interchange/NcduImport.h"

struct ImportedScanResult {
    std::string file;
    bool ok = false;
    std::string message;  // why the file could not be read (names the file and the byte)
    BaselineRef scan;     // the import's folders, when ok
    // The snapshot the import was kept as (0: not kept) and why not, when it was not.
    int64_t snapshotId = 0;
    std::string saveMessage;
    uint32_t unreadable = 0;  // folders the file marks read_error
};

// Reads `file` into a table of its own and keeps it as a snapshot in `snapshotFile` (none when
// empty). Any thread.
ImportedScanResult ReadImportedScan(const std::string& file, const NcduImportOptions& options,
                                    const std::string& snapshotFile, unsigned keepSnapshots);

// "/srv on web1 (web1.json.zst, 2026-12-22 10:44)/": the item and table key of a scan read from
// `source` (the file's name, or "snapshot" for a stored snapshot); without " on HOST" when the
// file names no host. The tree shows it without the final "/" (ImportedItemLabel).
std::string ImportedItemName(const SnapshotInfo& info, std::string_view source);
// What the tree shows for a top-level item named `name`: an imported scan's name without its
// final "/" (it is no folder of this machine); any other name as it is.
std::string_view ImportedItemLabel(std::string_view name);

class ImportedScans {
public:
    // An imported file's scan, or a stored snapshot of this machine opened for viewing (whose
    // folder may still be on disk to scan again).
    enum class Kind { Import, Snapshot };
    struct Scan {
        std::string key;  // the top-level item's name and table key
        BaselineRef scan;
        Kind kind = Kind::Import;
    };

    // Places the scan's folders in `table` (done, never a scan root: nothing rescans them)
    // under a key of its own, and returns that key.
    // `name` (a table key ending with "/") names the item instead of ImportedItemName.
    std::string Add(BaselineRef scan, FolderStatsTable& table, const std::string& name = {},
                    Kind kind = Kind::Import);
    // Forgets the scan whose item is `key` and takes its records out of `table`.
    void Remove(const std::string& key, FolderStatsTable& table);
    // The import whose item is `path` (a table key) or holds it; null for any other path.
    const Scan* Holding(std::string_view path) const;
    // The same for an opened snapshot only.
    const Scan* SnapshotHolding(std::string_view path) const;
    // The folders directly below `path` in its import, in the file's order.
    std::vector<std::string> SubfolderNames(std::string_view path) const;
    bool HasSubfolder(std::string_view path) const;
    // The path in the imported tree itself ("/srv/logs/" for "/srv (imported ...)/logs/"), as
    // its snapshots name it; `path` itself when no import holds it.
    std::string RealPath(std::string_view path) const;
    void Clear() { m_scans.clear(); }
    size_t Count() const { return m_scans.size(); }

private:
    // The import's index of `path`, or kNoParent.
    uint32_t IndexOf(const Scan& scan, std::string_view path) const;

    std::vector<Scan> m_scans;
};
