// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/TreeRows.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/ExportFormat.h"
#include "engine/FileSummaryFormat.h"
#include "engine/FolderOrder.h"
#include "engine/ValueFormat.h"

namespace {

// Turns a table of folder records into dotted, indented rows, a parent before its children, and
// sends them to the stream either as export text or through a TableOutput. A RowWriter lives for
// one call: the heading comes first because it also sets up that table, then the walk, then the
// closing step. The walk groups the records by parent once and then takes folders from a stack,
// sorting a folder's children when it is expanded. The depth decides both where the walk stops and
// whether a row shows own files or the whole subtree.
struct Child {
    const FolderStats* stats;
    FolderTotals total;
};

using ChildMap = std::unordered_map<const FolderStats*, std::vector<const FolderStats*>>;

// Gives 0 for sorting by name, and for folders that are equal in the chosen value; the caller's
// earlier name order then decides.
int CompareBy(RowSort sort, const Child& a, const Child& b)
{
    switch (sort) {
    case RowSort::Size: return CompareFileSize(&a.total, &b.total);
    case RowSort::Total: return CompareTotalSize(&a.total, &b.total);
    case RowSort::Files: return CompareFileCount(&a.total, &b.total);
    case RowSort::Age: return CompareDaysOld(&a.total, &b.total);
    case RowSort::Name: break;
    }
    return 0;
}

// Every record's children, found by their parent. The records stay alive through the table's
// own references while the rows are written (the caller's scans have ended).
ChildMap GroupChildren(const FolderStatsTable& table)
{
    ChildMap children;
    table.VisitRecords([&](const FolderStatsRef& record) {
        // Records without a parent are nobody's child and are left out; the walk is handed its top
        // folder separately.
        if (record->Parent()) children[record->Parent().get()].push_back(record.get());
    });
    return children;
}

// The length of a key's last component ("/" for the root), which ends its name field.
size_t LastComponentLength(std::string_view key)
{
    if (key.size() <= 1) return key.size();
    // Drops the slash that ends a key. "/srv/data/" becomes "/srv/data", 9 long with its last
    // slash at 4, so the result is 9 - 5 = 4. A key with no other slash also works: npos + 1 wraps
    // to 0 and the whole rest counts.
    key.remove_suffix(1);
    return key.size() - (key.rfind('/') + 1);
}

// A key's last component, as its own bytes ("/" for the root).
std::string_view LastComponent(std::string_view key)
{
    if (key.size() <= 1) return key;
    const size_t length = LastComponentLength(key);
    // For "/srv/data/" this starts at 10 - 1 - 4 = 5 and takes 4 bytes, "data".
    return key.substr(key.size() - 1 - length, length);
}

// Writes the rows of one tree. Whether m_table holds a value is what tells the two output paths
// apart after WriteHeading, so that must run before WriteAll.
class RowWriter {
public:
    RowWriter(const TreeRowsFormat& format, std::ostream& out) : m_format(format), m_out(out) {}

    void WriteHeading()
    {
        std::vector<std::string_view> columns =
            m_format.longFormat
                ? std::vector<std::string_view>{"Path", "Size", "Allocated", "Files", "Newest"}
                : ExportColumns(m_format.filesColumn);
        if (m_format.extra)
            columns.insert(columns.end(), m_format.extra->headings.begin(), m_format.extra->headings.end());
        if (m_format.style != OutputStyle::Export)
            m_table.emplace(m_format.style, m_out, columns);
        else
            m_out << ExportHeading(columns) << ExportUnderline(columns.size());
    }

    void Finish()
    {
        if (m_table) m_table->Finish();
    }

    // Depth first, children in display order, from a stack of folders still to write.
    void WriteAll(const FolderStatsTable& table, const std::string& rootKey,
                  const FolderStats& root)
    {
        const std::string rootField = ExportNameField(rootKey);
        // What the root's field has in front of its last component sets the indent of everything
        // below. If that is 5 characters, a folder at level 1 gets 6 dots and one at level 2 gets
        // 7.
        m_rootDots = rootField.size() - LastComponentLength(rootKey);
        // --raw and --json take the name's own bytes (the table writes them as its style does).
        WriteRow(m_table ? std::string(m_rootDots, '.') + std::string(LastComponent(rootKey))
                         : rootField,
                 root, 0);
        // At depth 0 the root's row, showing its total, is the whole output, so the grouping of
        // all records is spared.
        if (m_format.depth == 0 || !m_out) return;
        const ChildMap children = GroupChildren(table);
        std::vector<Pending> stack;
        PushChildren(children, root, 1, stack);
        std::string field;
        while (!stack.empty() && m_out) {
            // A copy, not a reference: pop_back ends the element's life and PushChildren may move
            // the stack's storage.
            const Pending next = stack.back();
            stack.pop_back();
            field.assign(m_rootDots + next.level, '.');
            if (m_table)
                field += next.stats->Name();
            else
                AppendExportName(field, next.stats->Name());
            WriteRow(field, *next.stats, next.level);
            // With a depth of 2, folders at level 1 are expanded and those at level 2 are not, so
            // no row lies deeper than the depth.
            if (next.level < m_format.depth)
                PushChildren(children, *next.stats, next.level + 1, stack);
        }
    }

private:
    struct Pending {
        const FolderStats* stats;
        unsigned level;
    };

    // Pushes in reverse display order, so that the first child is written next.
    void PushChildren(const ChildMap& children, const FolderStats& parent, unsigned level,
                      std::vector<Pending>& stack)
    {
        auto found = children.find(&parent);
        if (found == children.end()) return;
        std::vector<Child> list;
        list.reserve(found->second.size());
        // The totals are read once per child, so the sort compares fixed values instead of taking
        // a snapshot at every comparison.
        for (const FolderStats* child : found->second)
            list.push_back({child, child->total.Snapshot()});
        std::sort(list.begin(), list.end(), [](const Child& a, const Child& b) {
            const int c = CompareNamesNoCase(a.stats->Name(), b.stats->Name());
            // Names that differ in case alone, such as "Docs" and "docs", are ordered by their
            // bytes. Without this their order would depend on how the table was visited.
            return c != 0 ? c < 0 : a.stats->Name() < b.stats->Name();
        });
        if (m_format.sort != RowSort::Name) {
            // Must be stable: it keeps the name order from the sort above among children with
            // equal values.
            std::stable_sort(list.begin(), list.end(), [&](const Child& a, const Child& b) {
                return CompareBy(m_format.sort, a, b) < 0;
            });
        }
        for (auto it = list.rbegin(); it != list.rend(); ++it) stack.push_back({it->stats, level});
    }

    void WriteRow(const std::string& field, const FolderStats& stats, unsigned level)
    {
        // Own files above the depth and totals at it let the sizes add up without counting a file
        // twice. At depth 1, a root with 10 bytes of its own and children totalling 30 and 60
        // gives rows 10, 30 and 60, together the root's 100.
        const bool ownFiles = level < m_format.depth;
        const FolderTotals totals = ownFiles ? stats.own.Snapshot() : stats.total.Snapshot();
        if (m_table) {
            m_table->Row(RowCells(field, stats, totals, ownFiles));
            return;
        }
        std::string line;
        if (!m_format.longFormat) {
            line = ExportRowFromField(field, totals, m_format.filesColumn);
        } else {
            line = field + '\t' + GroupSum(totals.bytes.Bits()) + '\t' +
                   GroupSum(totals.allocated.Bits()) + '\t' +
                   GroupSum(totals.files, kLargestFileCount) + '\t' + IsoTimeText(totals.newest) +
                   "\r\n";
        }
        // Further columns go before the line's end.
        if (m_format.extra) line.insert(line.size() - 2, m_format.extra->fields(stats, ownFiles));
        m_out << line;
    }

    std::vector<Cell> RowCells(const std::string& field, const FolderStats& stats,
                               const FolderTotals& totals, bool ownFiles) const
    {
        std::vector<Cell> cells{field, totals.bytes.Bits()};
        if (m_format.longFormat) {
            std::string newest = IsoTimeText(totals.newest);
            // A folder without a newest time gets an empty cell, which is null in JSON, rather
            // than an empty string.
            cells.insert(cells.end(), {totals.allocated.Bits(), uint64_t{totals.files},
                                       newest.empty() ? Cell{} : Cell{std::move(newest)}});
        } else if (m_format.filesColumn) {
            cells.push_back(uint64_t{totals.files});
        }
        if (m_format.extra) {
            // These cells must match the extra headings in number and order, since they are paired
            // with them by position alone.
            std::vector<Cell> more = m_format.extra->cells(stats, ownFiles);
            cells.insert(cells.end(), more.begin(), more.end());
        }
        return cells;
    }

    // Held by reference, like the stream: both must outlive the writer, which WriteTreeRows
    // ensures by keeping it local.
    const TreeRowsFormat& m_format;
    std::ostream& m_out;
    std::optional<TableOutput> m_table;  // --raw and --json
    size_t m_rootDots = 0;
};

}  // namespace

void WriteTreeRows(const FolderStatsTable& table, const std::string& rootKey,
                   const TreeRowsFormat& format, std::ostream& out)
{
    RowWriter writer(format, out);
    writer.WriteHeading();
    // The reference held by this condition keeps the root's record alive during the walk. When
    // there is none, Finish still runs, so --json ends as a complete empty array.
    if (FolderStatsRef root = table.Find(rootKey)) writer.WriteAll(table, rootKey, *root);
    writer.Finish();
}

void WriteTreeRows(const StatisticsDocument& document, const std::string& rootKey,
                   const TreeRowsFormat& format, std::ostream& out)
{
    WriteTreeRows(document.Session()->m_folderStats, rootKey, format, out);
}
