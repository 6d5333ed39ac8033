// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/TotalsCheck.h"

#include <unordered_map>

#include "engine/FolderStats.h"
#include "engine/FolderStatsTable.h"

namespace {

// Works in two passes over the table. The first keeps a reference to each record and adds its
// total to a Sum keyed by its parent; the second compares a folder's total with its own files plus
// that Sum. The first mismatch ends the check, so later ones stay unreported.
struct Sum {
    FolderTotals children;
    bool saturated = false;
};

std::string Mismatch(const FolderStats& folder, const char* what, int64_t total, int64_t expected)
{
    return folder.Path() + ": " + what + " total " + std::to_string(total) + ", own and children " +
           std::to_string(expected);
}

}  // namespace

std::string TotalsInconsistency(const FolderStatsTable& table, std::string_view below)
{
    std::unordered_map<const FolderStats*, Sum> sums;
    std::vector<FolderStatsRef> records;
    table.VisitRecords([&](const FolderStatsRef& record) {
        records.push_back(record);
        const FolderStats* parent = record->Parent().get();
        // A record without a parent adds to no sum, but it is already in the list and so is still
        // checked itself.
        if (!parent) return;
        const FolderTotals total = record->total.Snapshot();
        Sum& sum = sums[parent];
        sum.children.bytes = sum.children.bytes + total.bytes;
        sum.children.allocated = sum.children.allocated + total.allocated;
        sum.children.files += total.files;
        FoldNewest(sum.children.newest, total.newest);
        // One saturated child marks the whole sum, since its true value is unknown.
        sum.saturated = sum.saturated || total.IsSaturated();
    });
    for (const FolderStatsRef& record : records) {
        if (!record->IsDone() || !record->Path().starts_with(below)) continue;
        const FolderTotals total = record->total.Snapshot();
        const FolderTotals own = record->own.Snapshot();
        // A folder without children gets a fresh empty Sum here, so its total must equal its own
        // files.
        const Sum& sum = sums[record.get()];
        if (sum.saturated || total.IsSaturated() || own.IsSaturated()) continue;
        // Own 10 with children of 20 and 30 expects 60; a total of 50 is reported as "bytes total
        // 50, own and children 60".
        const int64_t bytes = (own.bytes + sum.children.bytes).Signed();
        const int64_t allocated = (own.allocated + sum.children.allocated).Signed();
        const int64_t files = static_cast<int64_t>(own.files) + sum.children.files;
        if (total.bytes.Signed() != bytes)
            return Mismatch(*record, "bytes", total.bytes.Signed(), bytes);
        if (total.allocated.Signed() != allocated)
            return Mismatch(*record, "allocation", total.allocated.Signed(), allocated);
        if (total.files != files) return Mismatch(*record, "files", total.files, files);
        // Only a lower bound: a total newer than all of these passes.
        if (total.newest.Ticks() < sum.children.newest.Ticks() ||
            total.newest.Ticks() < own.newest.Ticks())
            return record->Path() + ": newest write time older than a child's or its own";
    }
    return std::string();
}
