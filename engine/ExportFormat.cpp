// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/ExportFormat.h"

#include "engine/ValueFormat.h"

// Builds the export's lines as strings, with CR LF already at the end of the heading, the
// underline and the rows. NextPathComponent walks a path by being handed back the position it
// returned, until that is 0: "/home/a" gives "/" and 1, "home" and 6, then "a" and 0.
// ExportNameField turns those steps into dots, and ExportRow passes its field to
// ExportRowFromField, so both ways of making a row share one format.
size_t NextPathComponent(std::string_view path, std::string& component, size_t position)
{
    size_t next;
    if (position == 0 && !path.empty() && path[0] == '/') {
        // One character rather than the literal "/": GCC 12 at -O3 takes the copy of a
        // literal into a string for an overlapping memcpy (-Wrestrict, a false alarm).
        component.assign(1, '/');
        next = 1;
    } else {
        const size_t end = std::min(path.find('/', position), path.size());
        component.assign(path.substr(position, end - position));
        next = position + component.size() + 1;
    }
    return next < path.size() ? next : 0;
}

std::string ExportNameField(std::string_view path)
{
    std::string field;
    std::string component;
    size_t position = 0;
    for (;;) {
        const size_t next = NextPathComponent(path, component, position);
        // The last component leaves the loop before a dot is added for it, so "/home/a" becomes
        // "..a"; a single "/" at the end adds no component.
        if (next == 0 || component.empty()) break;
        field += '.';
        position = next;
    }
    return field + ExportText(component);
}

std::string ExportText(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = (c == '\t' || c == '\r' || c == '\n') ? '?' : c;
    return out;
}

std::vector<std::string_view> ExportColumns(bool filesColumn)
{
    if (filesColumn) return {"Path", "Size", "Files"};
    return {"Path", "Size"};
}

std::string ExportHeading(const std::vector<std::string_view>& columns)
{
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i) line += '\t';
        line += columns[i];
    }
    return line + "\r\n";
}

std::string ExportUnderline(size_t columnCount)
{
    std::string line;
    for (size_t i = 0; i < columnCount; ++i) line += i ? "\t----" : "----";
    return line + "\r\n";
}

std::string ExportRow(std::string_view path, const FolderTotals& totals, bool filesColumn)
{
    return ExportRowFromField(ExportNameField(path), totals, filesColumn);
}

void AppendExportName(std::string& field, std::string_view name)
{
    for (char c : name) field += (c == '\t' || c == '\r' || c == '\n') ? '?' : c;
}

// `line` arrives as the finished name field and is not filtered here, so a caller that builds it
// itself must add the name with AppendExportName.
std::string ExportRowFromField(std::string line, const FolderTotals& totals, bool filesColumn)
{
    // Unit 1 has no suffix and a complete row never gets "...": plain grouped numbers.
    line += '\t';
    line += FormatValue(totals.bytes, 1, true, "");
    if (filesColumn) {
        line += '\t';
        line += GroupSum(totals.files, kLargestFileCount);
    }
    return line + "\r\n";
}
