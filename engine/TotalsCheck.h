// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whether a table's records add up, for tests and debug builds after scans and corrections: a
// folder scanned to its end holds its own files plus the totals of every child record placed
// under it (bytes, allocation and files), and a write time no older than any of theirs. A
// saturated sum, or a folder still being scanned, is not checked.
//
// Threading: any thread; the records must not change meanwhile (no scan runs on the table).

#include <string>
#include <string_view>

class FolderStatsTable;

// Empty when the records add up; otherwise the first folder found that does not, and why. Only
// folders at or below `below` (a key ending with "/") when it is given: a folder scanned again
// as a root of its own leaves its ancestors to the caller's correction.
std::string TotalsInconsistency(const FolderStatsTable& table, std::string_view below = {});
