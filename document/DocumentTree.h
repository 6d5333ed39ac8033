// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the window's document asks of its folder tree pane (the document's first view): the
// selected folder, the rows of a rescanned folder, the files shown, the items of imports and
// opened snapshots, and the Unreadable Folders dialog's Refresh. The tree view implements it; the
// document reaches the tree through this interface only, as the charts reach the document through
// ChartDocument.
//
// Ownership: the document's view list owns the view; a caller holds nothing beyond the call.
// Threading: user-interface thread only.

#include <string>

class DocumentTree {
public:
    // Before a rescan of `path`: the listed rows below it follow the disk and the counting
    // options as they are now. Folders gone from the disk, replaced by a link or no longer
    // counted (dot folders) go; folders now there or now counted come, unscanned until the
    // rescan reaches them. False when the tree does not list `path`.
    virtual bool UpdateListedFolders(const std::string& path) = 0;
    // Subfolders of `path` came or went while it was watched: its own rows follow the disk as
    // UpdateListedFolders has them; the rows kept keep theirs and their expansion, never listed
    // again (their folders' own changes reach them). False when the tree does not list `path`.
    virtual bool UpdateListedSubfolders(const std::string& path) = 0;
    // A folder moved on the disk from `from` to `to` (table keys), its records kept: renamed in
    // its parent, its row takes the new name with the rows below it; moved to another parent,
    // the rows of both parents follow the disk (UpdateListedSubfolders).
    virtual void FolderMoved(const std::string& from, const std::string& to) = 0;
    // The selected row's path; empty when none is selected.
    virtual void GetSelectedPath(std::string& text) const = 0;
    // View > Show Files.
    virtual bool ShowsFiles() const = 0;
    virtual void SetShowFiles(bool show) = 0;
    // A top-level item for an imported scan or an opened snapshot whose records stand under
    // `key`.
    virtual void AddImportedItem(const std::string& key, bool hasChildren) = 0;
    // Selects the row of `path`, or of the nearest folder above it that the tree lists, and
    // refreshes it; nothing when no top-level item holds the path.
    virtual void RefreshFolderAt(const std::string& path) = 0;

protected:
    ~DocumentTree() = default;
};
