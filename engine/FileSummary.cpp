// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FileSummary.h"

#include <algorithm>
#include <unordered_map>

std::string_view FileTypeOf(std::string_view name, char (&buffer)[kMaxTypeLength])
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return kNoType;
    const size_t length = name.size() - dot - 1;
    if (length == 0 || length > kMaxTypeLength) return kNoType;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[dot + 1 + i];
        buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return std::string_view(buffer, length);
}

std::string FileTypeOf(std::string_view name)
{
    char buffer[kMaxTypeLength];
    return std::string(FileTypeOf(name, buffer));
}

void RankAndBoundTypes(std::vector<TypeTotals>& types)
{
    TypeTotals other{std::string(kOtherTypes)};
    auto isOther = [](const TypeTotals& t) { return t.type == kOtherTypes; };
    for (const TypeTotals& t : types) {
        if (!isOther(t)) continue;
        other.Add(t);
    }
    std::erase_if(types, isOther);
    std::sort(types.begin(), types.end(), TypeRanksBefore);
    for (size_t i = kMaxTypes; i < types.size(); ++i) other.Add(types[i]);
    if (types.size() > kMaxTypes) types.resize(kMaxTypes);
    if (other.files == 0) return;
    types.insert(std::upper_bound(types.begin(), types.end(), other, TypeRanksBefore),
                 std::move(other));
}

FileSummary MergeSummaries(std::vector<FileSummary> parts, size_t limit)
{
    FileSummary merged;
    std::unordered_map<std::string, size_t> typeIndex;
    for (FileSummary& part : parts) {
        std::move(part.largest.begin(), part.largest.end(), std::back_inserter(merged.largest));
        for (TypeTotals& t : part.types) {
            auto [it, added] = typeIndex.try_emplace(t.type, merged.types.size());
            if (added) {
                merged.types.push_back(std::move(t));
                continue;
            }
            merged.types[it->second].Add(t);
        }
    }
    const size_t kept = std::min(limit, merged.largest.size());
    std::partial_sort(merged.largest.begin(), merged.largest.begin() + kept, merged.largest.end(),
                      RanksBefore);
    merged.largest.resize(kept);
    RankAndBoundTypes(merged.types);
    return merged;
}

int64_t TypeBreakdown::FindFolder(uint64_t hash) const
{
    for (size_t i = 0; i < folderHashes.size(); ++i)
        if (folderHashes[i] == hash) return static_cast<int64_t>(i);
    return -1;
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
    if (own) *own = type;
    // Children after their parents: from the last up, each folder's main type meets its parent's.
    for (size_t i = n; i-- > 1;) {
        const uint32_t parent = folderParents[i];
        if (parent >= i || type[i] < 0) continue;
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
    std::vector<TypeTotals> sums;
    if (folders.empty()) return sums;
    // Parents come before their children: one pass marks every folder below a marked one.
    std::vector<bool> marked(folderParents.size(), false);
    for (uint32_t f : folders)
        if (f < marked.size()) marked[f] = true;
    for (size_t i = 1; i < marked.size(); ++i)
        if (!marked[i] && folderParents[i] < i && marked[folderParents[i]]) marked[i] = true;
    std::vector<TypeTotals> byType(typeNames.size());
    for (const std::deque<Entry>& part : entries) {
        for (const Entry& e : part) {
            if (e.folder >= marked.size() || !marked[e.folder] || e.type >= byType.size())
                continue;
            byType[e.type].Add(e.files, e.bytes, e.allocated);
        }
    }
    for (size_t t = 0; t < byType.size(); ++t) {
        if (byType[t].files == 0) continue;
        byType[t].type = typeNames[t];
        sums.push_back(std::move(byType[t]));
    }
    return sums;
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
    std::erase_if(types, [](const TypeTotals& t) { return t.files == 0; });
    RankAndBoundTypes(types);
}
