// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/HardLinkLedger.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The holder standing for a name that counted a file as one of a single link, in a folder not
// known (never detached, never let go).
const FolderStatsRef& Elsewhere()
{
    // Holders are weak, so this static reference alone keeps the record alive; without it
    // DropStale would remove the entry.
    static const FolderStatsRef elsewhere = std::make_shared<FolderStats>();
    return elsewhere;
}

}  // namespace

bool HardLinkLedger::Sighting(FileKey file, const FolderStatsRef& folder)
{
    std::lock_guard guard(m_lock);
    Holders& holders = m_files[file];
    // Appended without looking for the folder first: two names in one folder leave it twice among
    // the holders.
    holders.push_back(folder);
    return holders.size() == 1;
}

void HardLinkLedger::DropStale(Holders& holders)
{
    // The rest keep their order, so when the first holder goes, the next becomes the one that
    // counts.
    std::erase_if(holders, [](const std::weak_ptr<FolderStats>& h) {
        const FolderStatsRef held = h.lock();
        return !held || held->IsDetached();
    });
}

void HardLinkLedger::Relisted(const FolderStatsRef& folder, const std::vector<Seen>& seen,
                              std::vector<bool>& counts, std::vector<FolderStatsRef>& relist)
{
    const auto isFolder = [&](const std::weak_ptr<FolderStats>& h) { return h.lock() == folder; };
    std::lock_guard guard(m_lock);
    counts.assign(seen.size(), false);
    std::unordered_set<FileKey, Hash> held;
    for (size_t i = 0; i < seen.size(); ++i) {
        const bool firstName = held.insert(seen[i].file).second;  // two names here count once
        Holders& holders = m_files[seen[i].file];
        DropStale(holders);
        // With no holder known, a new name gives [Elsewhere, folder] and does not count; when B is
        // listed later with an older name, it becomes [B, folder] and B counts.
        if (holders.empty() && seen[i].newName) holders.push_back(Elsewhere());
        if (!holders.empty() && holders.front().lock() == Elsewhere() && !seen[i].newName) {
            // Taken out first, so that the folder does not stand twice once it has the front.
            std::erase_if(holders, isFolder);
            holders.front() = folder;  // this folder held the name that counted it
        }
        if (std::none_of(holders.begin(), holders.end(), isFolder)) holders.push_back(folder);
        counts[i] = firstName && isFolder(holders.front());
    }
    // Files the folder held but did not show this time; with `seen` empty, every file it held.
    for (auto it = m_files.begin(); it != m_files.end();) {
        Holders& holders = it->second;
        if (held.contains(it->first) || std::none_of(holders.begin(), holders.end(), isFolder)) {
            ++it;
            continue;
        }
        // Read before the erase, which may bring another holder to the front.
        const bool counted = isFolder(holders.front());
        std::erase_if(holders, isFolder);
        DropStale(holders);
        if (counted)
            for (const auto& h : holders)
                if (FolderStatsRef other = h.lock(); other && other != Elsewhere())
                    relist.push_back(std::move(other));
        it = holders.empty() ? m_files.erase(it) : std::next(it);
    }
}

void HardLinkLedger::Moved(const std::unordered_map<const FolderStats*, FolderStatsRef>& moved)
{
    std::lock_guard guard(m_lock);
    // Replaced in place: the order stays, so the same folder goes on counting the file.
    for (auto& [file, holders] : m_files)
        for (std::weak_ptr<FolderStats>& holder : holders)
            if (const FolderStatsRef held = holder.lock())
                if (const auto now = moved.find(held.get()); now != moved.end())
                    holder = now->second;
}

size_t HardLinkLedger::Size() const
{
    std::lock_guard guard(m_lock);
    // Includes files whose holders have all gone stale, as entries leave only in Relisted.
    return m_files.size();
}
