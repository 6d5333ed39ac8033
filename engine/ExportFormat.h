// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The line format of the tab-delimited export, which kestova-scan writes too.
//
// Format (stored by users, keep it stable): no byte-order mark; every line ends with CR LF; a
// heading "Path\tSize" (+ "\tFiles"), an underline "----\t----" (+ "\t----"), then one line per
// row: the name field, a tab, the bytes grouped with ",", and when asked a tab and the files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FolderTotals.h"

// The component of `path` that starts at `position`, and the position after it and its "/",
// or 0 when that is the end of `path`. At position 0 an absolute path's first component is the
// root "/" itself.
size_t NextPathComponent(std::string_view path, std::string& component, size_t position);

// One "." per path component before the folder's own name, then the name; the root is "/".
// Tabs, carriage returns and line feeds in names become "?" so that a row stays one line.
std::string ExportNameField(std::string_view path);

// `text` with tabs, carriage returns and line feeds written as "?".
std::string ExportText(std::string_view text);

std::string ExportHeading(const std::vector<std::string_view>& columns);
std::string ExportUnderline(size_t columnCount);
// Path and Size, and Files when asked.
std::vector<std::string_view> ExportColumns(bool filesColumn);

std::string ExportRow(std::string_view path, const FolderTotals& totals, bool filesColumn);
// The same row from a name field made by the caller (ExportNameField, or dots and a name).
std::string ExportRowFromField(std::string field, const FolderTotals& totals, bool filesColumn);
// `name` with tabs, carriage returns and line feeds made "?", appended to `field`.
void AppendExportName(std::string& field, std::string_view name);
