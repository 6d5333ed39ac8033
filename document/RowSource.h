// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The listed rows of the folder tree, by number: what the charts, printing and export read.
//
// A row is listed when all its ancestors are expanded, whether or not it is scrolled into view;
// rows are numbered 0 .. ListedRowCount() - 1 in display order (the order the tree shows them
// in a window tall enough for all). Numbers change whenever the tree expands, collapses,
// inserts, removes or sorts; the tree then tells the document's views (UpdateChartViews), and a
// reader must not keep a number across such a change.
//
// Ownership: the rows belong to the tree; a reader holds nothing. Row statistics come from a
// memo kept with the row: the record stays alive at least until the next call on the same row.
// Threading: user-interface thread only.

#include <QRect>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class FolderStats;
class QFont;
class QWidget;

class RowSource {
public:
    static constexpr size_t kNoRow = static_cast<size_t>(-1);

    virtual size_t ListedRowCount() const = 0;
    // What the tree shows for the row: a top-level item's whole path, else the folder's name.
    virtual std::string_view RowName(size_t row) const = 0;
    // The folder's full path, ending with "/" (made on demand).
    virtual std::string RowPath(size_t row) const = 0;
    // Nesting level: 0 for a top-level row.
    virtual int RowLevel(size_t row) const = 0;
    virtual bool IsRowExpanded(size_t row) const = 0;
    virtual bool IsRowExcluded(size_t row) const = 0;
    // True for a file's row (View > Show Files): its statistics are the file's own, and its
    // path names the file, not a folder.
    virtual bool IsFileRow(size_t row) const = 0;
    // The record stored under the row's path, or null; looked up again only when the table
    // changed since the row last asked.
    virtual const FolderStats* RowStats(size_t row) const = 0;

    // What a pass over many rows (a chart's scale) reads of each row.
    struct RowFacts {
        const FolderStats* stats = nullptr;  // as RowStats
        bool expanded = false;
        bool excluded = false;
    };
    // Rows first .. first + count - 1 into out[0 .. count - 1], in one call (rows past the last
    // come back empty). The records stay alive as RowStats's do.
    virtual void ReadRows(size_t first, size_t count, RowFacts* out) const = 0;

protected:
    ~RowSource() = default;
};

// The listed rows as the tree pane shows them: which row is at the top, where rows lie, and
// the one thing a chart may do to a row (toggle it, as a click on its bar does).
//
// Coordinates are the tree viewport's; a pane beside the tree maps them through Viewport().
// Threading: user-interface thread only.
class TreeRowPane {
public:
    virtual const RowSource& Rows() const = 0;
    // The row at the top of the viewport, or kNoRow when nothing is listed.
    virtual size_t FirstVisibleRow() const = 0;
    // The row's whole width and height in viewport coordinates (empty for kNoRow).
    virtual QRect ListedRowRect(size_t row) const = 0;
    // The row whose line holds viewport y, or kNoRow below the last row.
    virtual size_t RowAtY(int y) const = 0;
    // Rows that fit wholly in the viewport.
    virtual int RowsThatFit() const = 0;
    virtual QWidget* Viewport() const = 0;
    virtual QFont RowFont() const = 0;
    // Expands a collapsed row or collapses an expanded one, selects it and updates the charts;
    // false when there is no row at y.
    virtual bool ToggleRowAtY(int y) = 0;
    // Selects the folder `path` (a table key) as a click on its row would, expanding its
    // ancestors (listing them as a first expansion does) and scrolling it into view; when a
    // folder on the way is not listed, the deepest one that is. False when no top-level row
    // holds the path.
    virtual bool SelectFolder(const std::string& path) = 0;
    // The selected row's path (a folder's ends with "/"), empty when nothing is selected.
    virtual std::string SelectedPath() const = 0;

protected:
    ~TreeRowPane() = default;
};
