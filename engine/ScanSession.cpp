// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/ScanSession.h"

#include <algorithm>

// Keeps the notes that a session's scans leave for the rest of the program: unreadable folders,
// the running scan, drive space, skip patterns and hard-link ledgers. Each method takes the one
// notes lock for its whole body and hands results back as copies or shared references, so a caller
// holds nothing that a later note could invalidate. The notes are small vectors searched from
// front to back, keyed by path or, for patterns, by position.
void ScanSession::NoteUnreadable(std::string path, int error, FolderStatsRef record)
{
    std::lock_guard guard(m_notesLock);
    m_unreadable.push_back({{std::move(path), error}, std::move(record)});
}

std::vector<UnreadableFolder> ScanSession::UnreadableFolders()
{
    std::lock_guard guard(m_notesLock);
    // Entries whose record has left the table are dropped for good here, not merely hidden from
    // the result. An entry noted without a record stays.
    std::erase_if(m_unreadable, [](const Noted& n) { return n.record && n.record->IsDetached(); });
    std::vector<UnreadableFolder> list;
    list.reserve(m_unreadable.size());
    for (const Noted& n : m_unreadable) list.push_back(n.folder);
    std::sort(list.begin(), list.end(),
              [](const UnreadableFolder& a, const UnreadableFolder& b) { return a.path < b.path; });
    // A record kept by a scan that has not ended yet may stand beside its newer twin for a moment.
    list.erase(std::unique(list.begin(), list.end(),
                           [](const UnreadableFolder& a, const UnreadableFolder& b) {
                               // Only neighbours are compared, so this relies on the sort by path
                               // just before it.
                               return a.path == b.path;
                           }),
               list.end());
    return list;
}

void ScanSession::SetRunningScan(RunningScan scan)
{
    std::lock_guard guard(m_notesLock);
    m_running = std::move(scan);
}

void ScanSession::ClearRunningScan()
{
    std::lock_guard guard(m_notesLock);
    m_running = RunningScan();
}

ScanSession::RunningScan ScanSession::CurrentScan() const
{
    std::lock_guard guard(m_notesLock);
    return m_running;
}

void ScanSession::NoteDriveSpace(const std::string& path, const DriveSpace& space)
{
    std::lock_guard guard(m_notesLock);
    for (auto& [p, s] : m_driveSpaces)
        if (p == path) {
            s = space;
            return;
        }
    m_driveSpaces.emplace_back(path, space);
}

std::optional<DriveSpace> ScanSession::DriveSpaceOf(const std::string& path) const
{
    std::lock_guard guard(m_notesLock);
    for (const auto& [p, s] : m_driveSpaces)
        if (p == path) return s;
    return std::nullopt;
}

uint32_t ScanSession::NumberPattern(const std::string& pattern)
{
    std::lock_guard guard(m_notesLock);
    auto it = std::find(m_patterns.begin(), m_patterns.end(), pattern);
    // The position is the number, so the list may only grow at its end: removing or reordering
    // entries would change what numbers already given out mean.
    if (it != m_patterns.end()) return static_cast<uint32_t>(it - m_patterns.begin());
    m_patterns.push_back(pattern);
    return static_cast<uint32_t>(m_patterns.size() - 1);
}

std::string ScanSession::PatternText(uint32_t number) const
{
    std::lock_guard guard(m_notesLock);
    return number < m_patterns.size() ? m_patterns[number] : std::string();
}

void ScanSession::KeepLinks(const std::string& top, std::shared_ptr<HardLinkLedger> ledger)
{
    std::lock_guard guard(m_notesLock);
    // A new scan of the same top replaces its old ledger; ledgers of folders above or below it
    // stay.
    std::erase_if(m_links, [&](const auto& kept) { return kept.first == top; });
    m_links.emplace_back(top, std::move(ledger));
}

void ScanSession::MoveLinks(const std::string& from, const std::string& to,
                            const std::unordered_map<const FolderStats*, FolderStatsRef>& moved)
{
    std::lock_guard guard(m_notesLock);
    for (auto& [top, ledger] : m_links) {
        // With from "/a/b/" and to "/a/c/", the top "/a/b/x/" becomes "/a/c/x/". Ledgers of other
        // tops keep their key but still get the new records, as their holders may lie in the moved
        // folder.
        if (top.starts_with(from)) top = to + top.substr(from.size());
        ledger->Moved(moved);
    }
}

std::shared_ptr<HardLinkLedger> ScanSession::LinksOf(const std::string& folder) const
{
    std::lock_guard guard(m_notesLock);
    const std::pair<std::string, std::shared_ptr<HardLinkLedger>>* nearest = nullptr;
    for (const auto& kept : m_links)
        if (folder.starts_with(kept.first) &&
            (!nearest || kept.first.size() > nearest->first.size()))
            nearest = &kept;
    return nearest ? nearest->second : nullptr;
}
