// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The orders of a folder's children: by name, ignoring case, and the four comparisons of
// `total` values. A comparator returns < 0 when `a` goes first, 0 when equal, > 0 when `b` goes
// first. A folder without statistics (null) equals every other folder.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/FolderTotals.h"

// Names compared byte by byte with ASCII letters folded to lower case; bytes beyond ASCII
// compare as themselves.
int CompareNamesNoCase(std::string_view a, std::string_view b);
// The name with ASCII letters folded to lower case: std::string's own order of two folded names
// is CompareNamesNoCase's order of the names, so a sort can fold each name once.
std::string FoldedName(std::string_view name);
// One byte of it.
inline char FoldedChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

int CompareFileSize(const FolderTotals* a, const FolderTotals* b);   // bytes, largest first
// SizeWithOverhead (what the files take: the allocation), largest first
int CompareTotalSize(const FolderTotals* a, const FolderTotals* b);
int CompareFileCount(const FolderTotals* a, const FolderTotals* b);  // files, most first
int CompareDaysOld(const FolderTotals* a, const FolderTotals* b);    // oldest newest file first

// The same four orders as keys made once per folder: for two folders with statistics, the key
// of `a` is less than the key of `b` exactly when the comparator puts `a` first, and the keys
// are equal exactly when it returns 0. A sort of many folders then compares plain numbers.
struct TotalsKey {
    uint64_t group = 0;  // 1: after every key of group 0 (the days-old order's folders without files)
    uint64_t value = 0;
    auto operator<=>(const TotalsKey&) const = default;
};
using TotalsKeyMaker = TotalsKey (*)(const FolderTotals& totals);
TotalsKey FileSizeKey(const FolderTotals& totals);
TotalsKey TotalSizeKey(const FolderTotals& totals);
TotalsKey FileCountKey(const FolderTotals& totals);
TotalsKey DaysOldKey(const FolderTotals& totals);
