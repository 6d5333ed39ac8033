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
        other.files += t.files;
        other.bytes += t.bytes;
        other.allocated += t.allocated;
    }
    std::erase_if(types, isOther);
    std::sort(types.begin(), types.end(), TypeRanksBefore);
    for (size_t i = kMaxTypes; i < types.size(); ++i) {
        other.files += types[i].files;
        other.bytes += types[i].bytes;
        other.allocated += types[i].allocated;
    }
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
            TypeTotals& sum = merged.types[it->second];
            sum.files += t.files;
            sum.bytes += t.bytes;
            sum.allocated += t.allocated;
        }
    }
    const size_t kept = std::min(limit, merged.largest.size());
    std::partial_sort(merged.largest.begin(), merged.largest.begin() + kept, merged.largest.end(),
                      RanksBefore);
    merged.largest.resize(kept);
    RankAndBoundTypes(merged.types);
    return merged;
}
