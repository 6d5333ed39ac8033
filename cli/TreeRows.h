// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The rows of the folder tree under one top-level folder with every folder above a depth
// expanded, in display order, written in the export's format.
//
// Input: a FolderStatsTable whose records know their parent and their own name (see
// engine/FolderStatsTable.h). A scan fills it; so can any code that holds a tree of folders
// (a stored snapshot, an imported file): Set the top folder's record under its whole path,
// then SetChild each folder below it with its totals (`total` for the folder and everything
// below it, `own` for its files alone). Only records are read, never the disk: a folder
// without a record has no row and nothing below it is written. The walk keeps its own stack
// (no recursion), so a tree of any depth is written whole.
//
// Each folder's children are ordered as the tree's sorts order them (name first, so that
// folders the chosen order calls equal stay in name order). A folder above the depth shows its
// own files; one at the depth shows its total.

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ScanCommandLine.h"
#include "cli/TableOutput.h"
#include "engine/FolderStatsTable.h"
#include "engine/StatisticsDocument.h"

// Columns after the others: their headings, and each row's fields (each after a tab) from the
// row's record and whether the row shows the folder's own files (above the depth) or its total.
struct SnapshotTree;

struct TreeRowsExtra {
    std::vector<std::string_view> headings;
    std::function<std::string(const FolderStats& record, bool ownFiles)> fields;
    // The same values as cells, for --raw and --json.
    std::function<std::vector<Cell>(const FolderStats& record, bool ownFiles)> cells;
    // The snapshot these columns compare with (for rows that are not folders), and whether
    // its values are left empty (it was counted another way).
    const SnapshotTree* baseline = nullptr;
    bool blank = false;
};

struct TreeRowsFormat {
    unsigned depth = 0;
    bool filesColumn = false;
    bool longFormat = false;
    RowSort sort = RowSort::Name;
    OutputStyle style = OutputStyle::Export;
    // Unused by the writer: the table holds only the folders the scan counted.
    bool includeDotFolders = false;
    const TreeRowsExtra* extra = nullptr;  // none: no more columns
};

// Writes the heading, the underline (not in --raw and --json) and one line per row of `rootKey` (a
// table key) and the folders below it. Only the heading when `rootKey` has no record.
void WriteTreeRows(const FolderStatsTable& table, const std::string& rootKey,
                   const TreeRowsFormat& format, std::ostream& out);
// The same over the document's current table.
void WriteTreeRows(const StatisticsDocument& document, const std::string& rootKey,
                   const TreeRowsFormat& format, std::ostream& out);

