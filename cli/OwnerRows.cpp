// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/OwnerRows.h"

#include <algorithm>

#include "cli/SnapshotCommands.h"
#include "engine/ExportFormat.h"
#include "engine/FileSummaryFormat.h"
#include "engine/OwnerNames.h"
#include "engine/ValueFormat.h"

namespace {

struct OwnerRow {
    TypeTotals now;  // named by the user's number (or kOtherTypes)
    // Points into the baseline's vector, which must stay alive and unchanged as long as the rows
    // do; null for a user the baseline lacks.
    const TypeTotals* before = nullptr;
};

// The users of `now` in their order, each with its baseline row, then the baseline's users
// that are gone.
std::vector<OwnerRow> Rows(const std::vector<TypeTotals>& now,
                           const std::vector<TypeTotals>* before)
{
    std::vector<OwnerRow> rows;
    auto find = [](const std::vector<TypeTotals>& in, const std::string& user) {
        auto it =
            std::find_if(in.begin(), in.end(), [&](const TypeTotals& t) { return t.type == user; });
        return it == in.end() ? nullptr : &*it;
    };
    for (const TypeTotals& t : now) rows.push_back({t, before ? find(*before, t.type) : nullptr});
    if (!before) return rows;
    // Only the name is set, so the other totals are zero, and the pointer to the old row lets the
    // change come out negative.
    for (const TypeTotals& t : *before)
        if (!find(now, t.type)) rows.push_back({TypeTotals{t.type}, &t});
    return rows;
}

std::string NameOf(const std::string& user, OwnerNames& names)
{
    // Tested first because the name of the gathered row is not a number and std::stoul would throw
    // on it.
    if (user == kOtherTypes) return user;
    return names.User(static_cast<uint32_t>(std::stoul(user)));
}

}  // namespace

std::vector<TypeTotals> OwnerTotalsOf(const std::vector<SnapshotOwner>& owners)
{
    std::vector<TypeTotals> totals;
    for (const SnapshotOwner& o : owners) {
        // Both numbers must be the marker; one alone is an ordinary owner. The gathered row takes
        // the name that a scan's own totals use, so that the two match when compared.
        const bool other = o.uid == kOtherOwnerId && o.gid == kOtherOwnerId;
        totals.push_back({other ? std::string(kOtherTypes) : OwnerKey(o.uid, o.gid), o.files,
                          o.bytes, o.allocated});
    }
    return totals;
}

void WriteOwnerRows(const std::vector<TypeTotals>& owners, const SnapshotTree* baseline, bool blank,
                    OutputStyle style, OwnerNames& names, std::ostream& out)
{
    const std::vector<TypeTotals> users = OwnersByUser(owners);
    // Declared here, outside the condition, because the rows keep pointers into it until the end
    // of the function.
    std::vector<TypeTotals> before;
    if (baseline && !blank) before = OwnersByUser(OwnerTotalsOf(baseline->owners));
    // When blank, no comparison is made, so the rows have no `before` and users that are gone are
    // not added; the two columns still appear, empty.
    const std::vector<OwnerRow> rows = Rows(users, baseline && !blank ? &before : nullptr);
    std::vector<std::string_view> columns = {"Owner", "Files", "Size", "Allocated"};
    if (baseline) columns.insert(columns.end(), {"Before", "Change"});
    auto bytes = [](uint64_t b) { return CInt64::FromBits(b); };
    if (style != OutputStyle::Export) {
        TableOutput table(style, out, columns);
        for (const OwnerRow& row : rows) {
            std::vector<Cell> cells = {NameOf(row.now.type, names), row.now.files, row.now.bytes,
                                       row.now.allocated};
            // Empty cells keep each row as wide as the heading.
            if (baseline && blank) cells.insert(cells.end(), {Cell{}, Cell{}});
            if (baseline && !blank) {
                cells.push_back(row.before ? Cell{row.before->bytes} : Cell{});
                // A user missing from the baseline counts as 0 there: 500 bytes now gives an empty
                // Before and a change of 500. A user who is gone, with 300 before, gives a change
                // of -300.
                cells.push_back(
                    ChangeCell(bytes(row.now.bytes), bytes(row.before ? row.before->bytes : 0)));
            }
            table.Row(cells);
        }
        table.Finish();
        return;
    }
    out << ExportHeading(columns) << ExportUnderline(columns.size());
    for (const OwnerRow& row : rows) {
        TypeTotals named = row.now;
        named.type = NameOf(row.now.type, names);
        std::string line = FileTypeRow(named);
        if (baseline) {
            // FileTypeRow ends its row with CR LF; the two characters come off so that the extra
            // columns join the same line, and go back on at the end.
            line.resize(line.size() - 2);  // before its CR LF
            line += '\t' + (row.before ? GroupSum(row.before->bytes) : std::string()) + '\t';
            if (!blank)
                line += ChangeText(bytes(row.now.bytes), bytes(row.before ? row.before->bytes : 0));
            line += "\r\n";
        }
        out << line;
    }
}
