// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Files with several hard links, as a scan that counts each such file once met them: for each,
// the folders holding one of its names, the first of them the folder that counts it. Only files
// with several links are kept (every other file is measured again when its folder is listed),
// and only while links count once. It outlives the scan so that a folder listed again later
// (live updates) counts such a file exactly when a fresh scan would count it somewhere once.
//
// Threading: every member may be called from any thread (one lock).

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/FolderStats.h"

class HardLinkLedger {
public:
    using FileKey = std::pair<dev_t, ino_t>;

    // A scan meets a name of `file` in `folder`: true when it counts there (the first met).
    bool Sighting(FileKey file, const FolderStatsRef& folder);
    // A name of a file with several links in a folder listed again. `newName`: the name came
    // since the scan (the kernel said so) to a file older than that: the file counts at one of
    // its earlier names, which a folder listed as a file of one link (no event tells which).
    struct Seen {
        FileKey file;
        bool newName = false;
    };
    // `folder` was listed again and holds names of `seen`. For each, counts[i] says whether it
    // counts there now: where it counted before, at the first folder to hold it, or in place
    // of the unknown earlier name once a folder that already held a name (not a new one) is
    // listed. Files it counted before and holds no more count at another holder from now on:
    // those folders are added to `relist`, to be listed again.
    void Relisted(const FolderStatsRef& folder, const std::vector<Seen>& seen,
                  std::vector<bool>& counts, std::vector<FolderStatsRef>& relist);
    // Folders moved (their records replaced by new ones for their new paths): each holder
    // `moved` names is the record standing for it now, in the same place among the holders.
    void Moved(const std::unordered_map<const FolderStats*, FolderStatsRef>& moved);
    size_t Size() const;

private:
    struct Hash {
        size_t operator()(const FileKey& k) const
        {
            return std::hash<unsigned long long>{}(static_cast<unsigned long long>(k.second) *
                                                       0x9E3779B97F4A7C15ULL ^
                                                   static_cast<unsigned long long>(k.first));
        }
    };
    // Holders, the one that counts first; a holder let go by the table no longer holds.
    using Holders = std::vector<std::weak_ptr<FolderStats>>;
    static void DropStale(Holders& holders);

    mutable std::mutex m_lock;
    std::unordered_map<FileKey, Holders, Hash> m_files;
};
