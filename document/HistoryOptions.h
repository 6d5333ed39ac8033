// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The History options: whether a finished scan is saved as a snapshot, and how many snapshots
// of each folder the snapshot file keeps. The document owns them, the History page of the
// Options sheet edits them, the main frame reads and writes them with the other settings.
// Each is an int as the settings store keeps it.

struct HistoryOptions {
    static constexpr int MIN_KEEP = 1;
    static constexpr int MAX_KEEP = 10000;

    int m_bSaveSnapshots = 1;
    int m_keepSnapshots = 30;
};
