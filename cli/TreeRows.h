#pragma once
// The rows of the folder tree under one top-level folder with every folder above a depth
// expanded, in display order, written in the export's format.
//
// Children are listed from the file system as the tree lists them at first expansion and
// ordered as its sorts order them (name first, so that folders the chosen order calls equal
// stay in name order). Folders are opened relative to their parent: no path length limit.

#include <ostream>
#include <string>

#include "cli/ScanCommandLine.h"
#include "engine/StatisticsDocument.h"

struct TreeRowsFormat {
    unsigned depth = 0;
    bool filesColumn = false;
    bool longFormat = false;
    RowSort sort = RowSort::Name;
    bool includeDotFolders = false;
};

// Writes the heading, the underline and one line per row that has statistics.
void WriteTreeRows(const StatisticsDocument& document, const std::string& rootKey,
                   const TreeRowsFormat& format, std::ostream& out);

// A write time as UTC ISO 8601 (2026-12-22T03:57:12Z); empty for zero.
std::string FormatIsoTime(FileTime time);
