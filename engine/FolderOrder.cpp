// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FolderOrder.h"

namespace {

// Orders sibling folders by name or by their totals. Each order of totals exists twice, as a
// comparator of two folders and as a key made once per folder; both must change together, or sorts
// by key and by comparator disagree. Only ASCII letters fold, whatever the locale.
unsigned char FoldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

int CompareLargestFirst(CInt64 x, CInt64 y)
{
    if (x > y) return -1;
    if (x == y) return 0;
    return 1;
}

}  // namespace

int CompareNamesNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldCase(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldCase(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // All shared bytes match, so the shorter name goes first: "ab" before "ABC".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

std::string FoldedName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
    return folded;
}

int CompareFileSize(const FolderTotals* a, const FolderTotals* b)
{
    if (!a || !b) return 0;
    return CompareLargestFirst(a->bytes, b->bytes);
}

int CompareTotalSize(const FolderTotals* a, const FolderTotals* b)
{
    if (!a || !b) return 0;
    return CompareLargestFirst(SizeWithOverhead(*a), SizeWithOverhead(*b));
}

int CompareFileCount(const FolderTotals* a, const FolderTotals* b)
{
    if (!a || !b) return 0;
    if (a->files > b->files) return -1;
    if (a->files == b->files) return 0;
    return 1;
}

int CompareDaysOld(const FolderTotals* a, const FolderTotals* b)
{
    if (!a || !b) return 0;
    const bool aHasFiles = a->files != 0, bHasFiles = b->files != 0;
    if (aHasFiles && bHasFiles) {
        const uint64_t x = a->newest.Ticks(), y = b->newest.Ticks();
        return x < y ? -1 : (x == y ? 0 : 1);
    }
    // Only one of the two has files: it goes first, whatever time the empty one carries.
    if (aHasFiles) return -1;
    if (bHasFiles) return 1;
    return 0;
}

namespace {

// Ascending in the signed value's descending order: the largest first.
uint64_t LargestFirstKey(CInt64 value)
{
    // Flipping the sign bit makes signed order unsigned order, and the complement reverses it: 1
    // becomes 0x7FFFFFFFFFFFFFFE and -1 becomes 0x8000000000000000, so 1 sorts first.
    return ~(value.Bits() ^ (uint64_t{1} << 63));
}

}  // namespace

TotalsKey FileSizeKey(const FolderTotals& totals)
{
    return {0, LargestFirstKey(totals.bytes)};
}

TotalsKey TotalSizeKey(const FolderTotals& totals)
{
    return {0, LargestFirstKey(SizeWithOverhead(totals))};
}

TotalsKey FileCountKey(const FolderTotals& totals)
{
    return {0, ~uint64_t{totals.files}};
}

TotalsKey DaysOldKey(const FolderTotals& totals)
{
    // The value stays 0 so that folders without files tie, even when their newest times differ.
    if (totals.files == 0) return {1, 0};
    return {0, totals.newest.Ticks()};
}
