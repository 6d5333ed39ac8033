// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The list of View > Compare With...: the snapshots that hold the selected folder (its own and
// its ancestors'), newest first, with their time, folder, total size (allocated, as the tree's
// Total Size) and number of folders, and first the automatic choice (the newest snapshot
// before each scan). File > Open Snapshot... lists every snapshot the same way.
//
// Threading: user-interface thread only.

#include <QDialog>
#include <cstdint>
#include <vector>

#include "history/SnapshotTree.h"

class QTreeWidget;

class SnapshotChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // Without `automatic` the list has only the snapshots (Open Snapshot).
    SnapshotChoiceDialog(const std::vector<SnapshotInfo>& snapshots, int64_t current,
                         QWidget* parent = nullptr, bool automatic = true);
    // The chosen snapshot's id; 0 for the automatic choice.
    int64_t ChosenId() const;
    QTreeWidget* List() const { return m_list; }

private:
    QTreeWidget* m_list;
};
