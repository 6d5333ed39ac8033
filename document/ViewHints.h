// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a change was, as the tree tells the chart panes through Document::UpdateAllViews: with
// hint 0 anything may have changed (rows, statistics, options) and a pane works its layout out
// again; the others name a narrower change a pane may answer with less work.

// The listed rows were reordered (a sort of one folder's children): the same rows, in a new
// order, so whatever a pane takes from all of them together (a scale) still holds.
inline constexpr int HINT_ROWS_REORDERED = 1;
