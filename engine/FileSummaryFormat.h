// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The tab-delimited lines of the largest files and the file types, in the export's style: a
// heading, an underline, one line per file or type, CR LF line ends, sizes grouped with ",",
// tabs, carriage returns and line feeds inside a path or type written as "?".
//
// Format (stored by users, keep it stable):
//   Size  Allocated  Modified  Path       (Modified as UTC ISO 8601, empty for no time)
//   Type  Files  Size  Allocated

#include <string>

#include "engine/FileSummary.h"

std::string LargestFilesHeading();
std::string LargestFileRow(const KeptFile& file);
std::string FileTypesHeading();
std::string FileTypeRow(const TypeTotals& type);
// Owner  Files  Size  Allocated: rows as FileTypeRow's, the owner's name in the first field.
std::string OwnersHeading();

// A write time as UTC ISO 8601 (2026-12-22T03:57:12Z); empty for zero.
std::string IsoTimeText(FileTime time);
