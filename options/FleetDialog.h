// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// File > Fleet...: every host and folder of the history, one row each, with its latest
// snapshot (time, total size, folders) and how much its total size changed over the period
// chosen above the list (the last day, week, 30 days or year). The columns sort by a click on
// their header, the largest growth first at the start; Open (or a double click) opens the
// row's latest snapshot as an item.
//
// Threading: user-interface thread only.

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "history/SnapshotTree.h"

class QComboBox;
class QTreeWidget;

// One host's folder.
struct FleetRow {
    SnapshotInfo latest;       // its newest snapshot
    bool changeKnown = false;  // false with a single snapshot
    int64_t change = 0;        // allocated bytes: latest less the earlier snapshot's
    int64_t sinceMs = 0;       // the earlier snapshot's time
};

// A row per host and folder of `all` (any order), by host then folder. The change is measured
// from the newest snapshot taken at or before `fromMs`, or, when none is that old, from the
// oldest there is.
std::vector<FleetRow> FleetRows(const std::vector<SnapshotInfo>& all, int64_t fromMs);

class FleetDialog : public QDialog {
    Q_OBJECT
public:
    // `nowMs`: the end of the period.
    FleetDialog(std::vector<SnapshotInfo> all, int64_t nowMs, QWidget* parent = nullptr);
    // The latest snapshot of the chosen row; -1 when none is chosen.
    int64_t ChosenId() const;
    QTreeWidget* List() const { return m_list; }
    QComboBox* Period() const { return m_period; }

    enum Column { kHost, kFolder, kLatest, kTotalSize, kChange, kFolders, kColumns };

private:
    void Fill();

    const std::vector<SnapshotInfo> m_all;
    const int64_t m_nowMs;
    QComboBox* m_period;
    QTreeWidget* m_list;
};
