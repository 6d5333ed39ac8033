// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The list of View > Compare With...: the snapshots that hold the selected folder (its own and
// its ancestors'), newest first, with their time, folder, total size (allocated, as the tree's
// Total Size) and number of folders, and first the automatic choice (the newest snapshot
// before each scan). File > Open Snapshot... lists every snapshot the same way. When the
// snapshots are of several hosts (a shared history) they are grouped by host, then by folder;
// those rows are not a choice, and OK waits for a snapshot.
//
// Threading: user-interface thread only.

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "history/SnapshotTree.h"

class QTreeWidget;

// A snapshot's time in local time, to the second (2026-12-15 11:32:07), as the lists show it.
QString SnapshotLocalTime(int64_t timeMs);
// Bytes from the file system (a folder, a host name) as text, in the locale's encoding.
QString LocalText(const std::string& text);

class SnapshotChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // Without `automatic` the list has only the snapshots (Open Snapshot).
    SnapshotChoiceDialog(const std::vector<SnapshotInfo>& snapshots, int64_t current,
                         QWidget* parent = nullptr, bool automatic = true);
    // The chosen snapshot's id; 0 for the automatic choice, -1 for a host's or a folder's row.
    int64_t ChosenId() const;
    QTreeWidget* List() const { return m_list; }

private:
    QTreeWidget* m_list;
};
