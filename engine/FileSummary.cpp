// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FileSummary.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

// Derives a file's type from its name, and sums, merges and queries totals per type and per owner.
// MergeSummaries, OwnersByUser and SubtractTypes all finish with RankAndBoundTypes, which restores
// the order and the size limit. The TypeBreakdown methods answer questions per folder; they rely
// on parents standing before their children, which lets one pass carry marks down the tree or main
// types up it. Below and OwnersBelow return sums in the order of the names, so a caller that needs
// a ranked list must rank them.
std::string_view FileTypeOf(std::string_view name, char (&buffer)[kMaxTypeLength])
{
    // Called for every file: the last dot is looked for only as far back as a type can reach
    // (a dot before that gives a suffix too long, as no dot does).
    const size_t reach = std::min(name.size(), kMaxTypeLength + 1);
    const char* end = name.data() + name.size();
    size_t length = 0;
    while (length < reach && end[-1 - static_cast<ptrdiff_t>(length)] != '.') ++length;
    // `length` equals `reach` when no dot is near enough and is 0 after a final dot. "photo.JPG"
    // stops at 3 and gives "jpg"; ".bashrc" stops at 6 of its 7 bytes, so its only dot is the
    // first byte and it gives kNoType.
    if (length == reach || length == 0 || length + 1 == name.size()) return kNoType;
    const char* type = end - length;
    for (size_t i = 0; i < length; ++i) buffer[i] = TypeByte(type[i]);
    return std::string_view(buffer, length);
}

std::string FileTypeOf(std::string_view name)
{
    char buffer[kMaxTypeLength];
    return std::string(FileTypeOf(name, buffer));
}

// Expects each named type once: entries with equal names are not summed here, except those of
// kOtherTypes. Running it again on its own result changes nothing.
void RankAndBoundTypes(std::vector<TypeTotals>& types)
{
    TypeTotals other{std::string(kOtherTypes)};
    auto isOther = [](const TypeTotals& t) { return t.type == kOtherTypes; };
    for (const TypeTotals& t : types) {
        if (!isOther(t)) continue;
        other.Add(t);
    }
    // Taken out before the sort, so that the collected rest does not use up one of the kMaxTypes
    // places.
    std::erase_if(types, isOther);
    std::sort(types.begin(), types.end(), TypeRanksBefore);
    for (size_t i = kMaxTypes; i < types.size(); ++i) other.Add(types[i]);
    if (types.size() > kMaxTypes) types.resize(kMaxTypes);
    if (other.files == 0) return;
    // The rest goes in at its own rank, not at the end, and can make the list kMaxTypes + 1 long.
    types.insert(std::upper_bound(types.begin(), types.end(), other, TypeRanksBefore),
                 std::move(other));
}

std::string OwnerKey(uint32_t uid, uint32_t gid)
{
    return std::to_string(uid) + ':' + std::to_string(gid);
}

bool ParseOwnerKey(std::string_view key, uint32_t& uid, uint32_t& gid)
{
    const size_t colon = key.find(':');
    if (colon == std::string_view::npos) return false;
    // The whole text must be a number, so "1000:5x" fails. `uid` is already set by then: the
    // outputs count only when the result is true.
    auto number = [](std::string_view text, uint32_t& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && !text.empty();
    };
    return number(key.substr(0, colon), uid) && number(key.substr(colon + 1), gid);
}

namespace {

// Adds `from` into `into`, type by type (by name), keeping the order they came in.
void MergeTotals(std::vector<TypeTotals>& into, std::unordered_map<std::string, size_t>& index,
                 std::vector<TypeTotals>& from)
{
    for (TypeTotals& t : from) {
        // `index` holds positions in `into`, which stay right while the vector grows, so the two
        // must be passed together from call to call. The size is read before the push and is
        // therefore the new entry's place.
        auto [it, added] = index.try_emplace(t.type, into.size());
        if (added) {
            into.push_back(std::move(t));
            continue;
        }
        into[it->second].Add(t);
    }
}

// Marks `folders` and every folder below them (parents come before their children).
std::vector<bool> MarkBelow(const std::vector<uint32_t>& parents,
                            const std::vector<uint32_t>& folders)
{
    std::vector<bool> marked(parents.size(), false);
    for (uint32_t f : folders)
        if (f < marked.size()) marked[f] = true;
    // A parent's mark is final before its children are reached. With parents {0, 0, 1, 0} and
    // folder 1 asked for, folder 2 is marked through 1 and folder 3 stays out.
    for (size_t i = 1; i < marked.size(); ++i)
        if (!marked[i] && parents[i] < i && marked[parents[i]]) marked[i] = true;
    return marked;
}

// The named sums with files among `sums` (indexed as `names`).
std::vector<TypeTotals> Named(std::vector<TypeTotals> sums, const std::vector<std::string>& names)
{
    std::vector<TypeTotals> named;
    for (size_t t = 0; t < sums.size() && t < names.size(); ++t) {
        if (sums[t].files == 0) continue;
        sums[t].type = names[t];
        named.push_back(std::move(sums[t]));
    }
    return named;
}

}  // namespace

std::vector<TypeTotals> OwnersByUser(const std::vector<TypeTotals>& owners, bool byGroup)
{
    std::vector<TypeTotals> users;
    std::unordered_map<std::string, size_t> index;
    for (const TypeTotals& owner : owners) {
        uint32_t uid = 0, gid = 0;
        std::vector<TypeTotals> one = {owner};
        // "1000:100" and "1000:50" both become "1000" and are summed; a key that does not parse
        // keeps its text.
        if (ParseOwnerKey(owner.type, uid, gid)) one[0].type = std::to_string(byGroup ? gid : uid);
        MergeTotals(users, index, one);
    }
    RankAndBoundTypes(users);
    return users;
}

FileSummary MergeSummaries(std::vector<FileSummary> parts, size_t limit)
{
    FileSummary merged;
    std::unordered_map<std::string, size_t> typeIndex, ownerIndex;
    for (FileSummary& part : parts) {
        std::move(part.largest.begin(), part.largest.end(), std::back_inserter(merged.largest));
        MergeTotals(merged.types, typeIndex, part.types);
        MergeTotals(merged.owners, ownerIndex, part.owners);
    }
    const size_t kept = std::min(limit, merged.largest.size());
    // Only the first `kept` files are put in order, as the others are dropped next. The parts'
    // breakdowns are not carried into the result.
    std::partial_sort(merged.largest.begin(), merged.largest.begin() + kept, merged.largest.end(),
                      RanksBefore);
    merged.largest.resize(kept);
    RankAndBoundTypes(merged.types);
    RankAndBoundTypes(merged.owners);
    return merged;
}

int64_t TypeBreakdown::FindFolder(uint64_t hash) const
{
    for (size_t i = 0; i < folderHashes.size(); ++i)
        if (folderHashes[i] == hash) return static_cast<int64_t>(i);
    return -1;
}

std::vector<int64_t> TypeBreakdown::FindFolders(const std::vector<uint64_t>& hashes) const
{
    std::unordered_map<uint64_t, std::vector<size_t>> wanted;  // a hash may be asked twice
    for (size_t i = 0; i < hashes.size(); ++i) wanted[hashes[i]].push_back(i);
    std::vector<int64_t> found(hashes.size(), -1);
    // Most folders are none of those asked for (a new folder's hash is in no older scan): a bit
    // per hash answers them without the map.
    constexpr uint64_t kBits = 1u << 16;
    const auto bit = [](uint64_t hash) { return (hash ^ (hash >> 29)) & (kBits - 1); };
    std::vector<bool> maybe(kBits, false);
    for (const uint64_t hash : hashes) maybe[bit(hash)] = true;
    for (size_t f = 0; f < folderHashes.size() && !wanted.empty(); ++f) {
        if (!maybe[bit(folderHashes[f])]) continue;
        const auto it = wanted.find(folderHashes[f]);
        if (it == wanted.end()) continue;
        // Every position that asked for this hash gets the answer; erasing the hash then lets the
        // loop end early once all are found.
        for (const size_t i : it->second) found[i] = static_cast<int64_t>(f);
        wanted.erase(it);  // the first folder with the hash, as FindFolder
    }
    return found;
}

std::vector<int32_t> TypeBreakdown::MainTypes(std::vector<int32_t>* own) const
{
    const size_t n = folderParents.size();
    std::vector<int32_t> type(n, -1);
    std::vector<uint64_t> size(n, 0);
    for (const std::deque<Entry>& part : entries)
        for (const Entry& e : part) {
            const uint64_t rank = std::max(e.bytes, e.allocated);
            if (e.folder < n && rank > size[e.folder]) {
                size[e.folder] = rank;
                type[e.folder] = static_cast<int32_t>(e.type);
            }
        }
    // Copied before the loop below mixes the children's types into it.
    if (own) *own = type;
    // Children after their parents: from the last up, each folder's main type meets its parent's.
    for (size_t i = n; i-- > 1;) {
        const uint32_t parent = folderParents[i];
        if (parent >= i || type[i] < 0) continue;
        // The outcome can depend on the order of the children. A parent with 5 bytes of jpg that
        // meets a jpg child of 4 has 9 and keeps jpg against an mp4 child of 8; meeting the mp4
        // child first, it switches to mp4 with 8 and the jpg child no longer counts.
        if (type[parent] == type[i])
            size[parent] += size[i];
        else if (size[i] > size[parent]) {
            type[parent] = type[i];
            size[parent] = size[i];
        }
    }
    return type;
}

std::vector<TypeTotals> TypeBreakdown::Below(const std::vector<uint32_t>& folders) const
{
    if (folders.empty()) return {};
    // Marks are flags, so a folder asked for twice, or together with its parent, is summed once.
    const std::vector<bool> marked = MarkBelow(folderParents, folders);
    std::vector<TypeTotals> byType(typeNames.size());
    for (const std::deque<Entry>& part : entries) {
        for (const Entry& e : part) {
            if (e.folder >= marked.size() || !marked[e.folder] || e.type >= byType.size())
                continue;
            byType[e.type].Add(e.files, e.bytes, e.allocated);
        }
    }
    return Named(std::move(byType), typeNames);
}

std::vector<TypeTotals> TypeBreakdown::OwnersBelow(const std::vector<uint32_t>& folders) const
{
    if (folders.empty() || folderOwners.empty()) return {};
    const std::vector<bool> marked = MarkBelow(folderParents, folders);
    std::vector<TypeTotals> byOwner(ownerNames.size());
    // A folder with one owner: its own files are its type entries.
    for (const std::deque<Entry>& part : entries)
        for (const Entry& e : part) {
            if (e.folder >= marked.size() || !marked[e.folder] || e.folder >= folderOwners.size())
                continue;
            const uint32_t owner = folderOwners[e.folder];
            // kNoOwner and kMixedOwners lie at the top of the uint32_t range and fail this test,
            // so a mixed folder's files are left to the loop over ownerEntries and not counted
            // twice.
            if (owner < byOwner.size()) byOwner[owner].Add(e.files, e.bytes, e.allocated);
        }
    for (const std::deque<Entry>& part : ownerEntries)
        for (const Entry& e : part)
            if (e.folder < marked.size() && marked[e.folder] && e.type < byOwner.size())
                byOwner[e.type].Add(e.files, e.bytes, e.allocated);
    return Named(std::move(byOwner), ownerNames);
}

void SubtractTypes(std::vector<TypeTotals>& types, const std::vector<TypeTotals>& part)
{
    for (const TypeTotals& p : part) {
        auto it = std::find_if(types.begin(), types.end(),
                               [&](const TypeTotals& t) { return t.type == p.type; });
        if (it == types.end())
            it = std::find_if(types.begin(), types.end(),
                              [](const TypeTotals& t) { return t.type == kOtherTypes; });
        if (it == types.end()) continue;
        it->Take(p.files, p.bytes, p.allocated);
    }
    // The file count decides, not the bytes: a type whose remaining files are all empty stays in
    // the list.
    std::erase_if(types, [](const TypeTotals& t) { return t.files == 0; });
    RankAndBoundTypes(types);
}
