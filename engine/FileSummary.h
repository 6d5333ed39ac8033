// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a scan keeps about the files themselves, beside the folder records: the largest regular
// files below its folder and the totals per file type. Plain values, no threads.
//
// Stable rules (users compare them between runs and kestova-scan prints them):
// - a file's rank is the size chart's value, its size plus cluster overhead: the allocation, or
//   the size where a sparse or compressed file takes less. Larger ranks first, equal ranks in
//   byte order of their paths;
// - a file's type is its name's last suffix after a ".", ASCII letters lower-cased, at most
//   kMaxTypeLength bytes; a name without one, ending with its ".", starting with its only ".",
//   or whose suffix is longer counts as kNoType;
// - at most kMaxTypes types are named, everything beyond counts as kOtherTypes;
// - a file's owner is its user and group numbers, written OwnerKey(uid, gid) ("1000:100");
//   owners are summed and bounded as types are (TypeTotals::type holds the key, kOtherTypes
//   the owners beyond kMaxTypes).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/CInt64.h"
#include "engine/FileTime.h"
#include "platform/fs/EntryBelow.h"

inline constexpr size_t kDefaultLargestFiles = 1000;
inline constexpr size_t kMaxTypes = 10000;
inline constexpr size_t kMaxTypeLength = 16;
inline constexpr std::string_view kNoType = "(none)";
inline constexpr std::string_view kOtherTypes = "(other)";

struct KeptFile {
    std::string path;  // the file's full path, the bytes the file system gave
    uint64_t bytes = 0;
    uint64_t allocated = 0;
    FileTime modified;
    // Which file the scan counted: moving it to the trash later checks that it is still this one.
    FileIdentity identity;
    uint32_t uid = 0;
    uint32_t gid = 0;

    uint64_t Rank() const { return allocated > bytes ? allocated : bytes; }
    bool operator==(const KeptFile&) const = default;
};

// Which regular files may enter a list of largest files, by their write time (file-time ticks):
// from `writtenFrom` up to but not including `writtenBefore`.
struct KeptFileWindow {
    uint64_t writtenFrom = 0;
    uint64_t writtenBefore = UINT64_MAX;

    bool Holds(FileTime t) const { return t.Ticks() >= writtenFrom && t.Ticks() < writtenBefore; }
    bool operator==(const KeptFileWindow&) const = default;
};

// True when `a` comes before `b` in the list of largest files.
inline bool RanksBefore(const KeptFile& a, const KeptFile& b)
{
    const uint64_t ra = a.Rank(), rb = b.Rank();
    return ra != rb ? ra > rb : a.path < b.path;
}

// Sums saturate (engine/CInt64.h): bytes and allocated at kLargestSize, files at the largest
// uint64_t.
struct TypeTotals {
    std::string type;
    uint64_t files = 0;
    uint64_t bytes = 0;
    uint64_t allocated = 0;

    uint64_t Rank() const { return allocated > bytes ? allocated : bytes; }
    // Adds another sum of the same kind of files.
    void Add(uint64_t moreFiles, uint64_t moreBytes, uint64_t moreAllocated)
    {
        files = SaturatingAdd(files, moreFiles);
        bytes = AddSizes(bytes, moreBytes);
        allocated = AddSizes(allocated, moreAllocated);
    }
    void Add(const TypeTotals& t) { Add(t.files, t.bytes, t.allocated); }
    // Takes a part of these files away (never below zero; saturated sums stay so).
    void Take(uint64_t lessFiles, uint64_t lessBytes, uint64_t lessAllocated)
    {
        files = TakeSize(files, lessFiles, UINT64_MAX);
        bytes = TakeSize(bytes, lessBytes);
        allocated = TakeSize(allocated, lessAllocated);
    }
    bool IsSaturated() const
    {
        return files == UINT64_MAX || bytes >= kLargestSize || allocated >= kLargestSize;
    }
    bool operator==(const TypeTotals&) const = default;
};

// Larger types first, equal ones by name.
inline bool TypeRanksBefore(const TypeTotals& a, const TypeTotals& b)
{
    const uint64_t ra = a.Rank(), rb = b.Rank();
    return ra != rb ? ra > rb : a.type < b.type;
}

// An owner's key as FileSummary::owners and the breakdown name it.
std::string OwnerKey(uint32_t uid, uint32_t gid);
// The numbers of an OwnerKey; false for kOtherTypes or any other text.
bool ParseOwnerKey(std::string_view key, uint32_t& uid, uint32_t& gid);
// Owner totals summed per user alone (or, `byGroup`, per group alone): each named by its number
// in decimal (kOtherTypes stays), in rank order.
std::vector<TypeTotals> OwnersByUser(const std::vector<TypeTotals>& owners, bool byGroup = false);

// Where a scan counted its types, so that the part of them below one of its folders is known
// (when that folder is scanned again): the scan's folders, parents before their children (the
// first is the scan's own folder), and each folder's own files summed per type.
struct TypeBreakdown {
    struct Entry {
        uint32_t folder = 0;  // index into the folders
        uint32_t type = 0;    // index into typeNames
        uint64_t files = 0;
        uint64_t bytes = 0;
        uint64_t allocated = 0;
    };
    std::vector<uint64_t> folderHashes;   // FolderStatsTable::HashPath of each folder's key
    std::vector<uint32_t> folderParents;  // the first folder's is 0, every other's smaller than it
    std::vector<std::string> typeNames;
    // In parts (one per scanning thread), each in blocks: made without copying.
    std::vector<std::deque<Entry>> entries;
    // Owners the same way, kept cheap for the common folder whose own files have one owner:
    // folderOwners holds that owner (an index into ownerNames), kNoOwner for a folder without
    // files, kMixedOwners for one whose owners are in ownerEntries (Entry::type an index into
    // ownerNames). Empty for breakdowns made without owners.
    static constexpr uint32_t kNoOwner = UINT32_MAX;
    static constexpr uint32_t kMixedOwners = UINT32_MAX - 1;
    std::vector<std::string> ownerNames;
    std::vector<uint32_t> folderOwners;
    std::vector<std::deque<Entry>> ownerEntries;

    // The index of the folder whose key hashes to `hash`, or -1.
    int64_t FindFolder(uint64_t hash) const;
    // FindFolder of each of `hashes`, in one pass over the folders (a large breakdown and many
    // hashes would otherwise cost their product).
    std::vector<int64_t> FindFolders(const std::vector<uint64_t>& hashes) const;
    // The sums per type of the files of `folders` (indices) and of every folder below them.
    std::vector<TypeTotals> Below(const std::vector<uint32_t>& folders) const;
    // The same per owner.
    std::vector<TypeTotals> OwnersBelow(const std::vector<uint32_t>& folders) const;
    // Each folder's main type over its whole subtree (an index into typeNames, or -1 for a
    // folder without files), by size on the disk. An estimate in one pass: a folder keeps its
    // own largest type or a child's main type, whichever is larger, summing the two when they
    // are the same type; exact for a folder whose files are all one type. `own`, when given,
    // gets each folder's largest type among its own files alone.
    std::vector<int32_t> MainTypes(std::vector<int32_t>* own = nullptr) const;
};

// The main type of each folder that ended scans counted (see TypeBreakdown::MainTypes), by
// FolderStatsTable::HashPath of its key: what a treemap coloured by type shows.
struct MainTypeMap {
    std::vector<std::string> names;
    std::unordered_map<uint64_t, uint32_t> byFolder;     // into names
    std::unordered_map<uint64_t, uint32_t> ownByFolder;  // the same for its own files alone
};

struct FileSummary {
    std::vector<KeptFile> largest;  // in rank order, at most the limit it was kept with
    std::vector<TypeTotals> types;  // in rank order, at most kMaxTypes plus kOtherTypes
    // How a finished scan's types are spread over its folders (none for summaries made
    // otherwise, or while a scan runs).
    std::shared_ptr<TypeBreakdown> breakdown = nullptr;
    // Per owner (keys from OwnerKey), as `types`.
    std::vector<TypeTotals> owners = {};
};

// `types` less `part` (type by type; a type `types` does not name comes off kOtherTypes),
// ranked and bounded again.
void SubtractTypes(std::vector<TypeTotals>& types, const std::vector<TypeTotals>& part);

// A type's bytes as FileTypeOf gives them: ASCII letters lower-cased, every other byte kept.
constexpr char TypeByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The type of a file named `name` (its last path component): a view of `buffer`, or kNoType.
std::string_view FileTypeOf(std::string_view name, char (&buffer)[kMaxTypeLength]);
std::string FileTypeOf(std::string_view name);

// The parts' largest files (each part's paths distinct from the others') ranked and cut to
// `limit`, and their types summed and bounded to kMaxTypes (the smallest beyond go to
// kOtherTypes).
FileSummary MergeSummaries(std::vector<FileSummary> parts, size_t limit);

// Types in rank order, at most kMaxTypes named ones: the smallest beyond are folded into one
// kOtherTypes entry.
void RankAndBoundTypes(std::vector<TypeTotals>& types);
