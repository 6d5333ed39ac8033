// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What printing the folder tree needs of the size chart: its drawing of a run of listed rows into
// any painter. The chart classes live above the tree, so the tree reaches the chart through this
// interface only.
//
// Threading: user-interface thread only.

#include <cstddef>

#include "document/RowSource.h"

class QPainter;
class QRect;

class PrintableChart {
public:
    // Draws the listed rows from `first` (top y0, each h high) to `last`, or as far as the clip
    // reaches when `last` is RowSource::kNoRow, into `area`; bars are inset by insetPercent of
    // h at top and bottom.
    virtual void DrawChart(QPainter& painter, const RowSource& rows, const QRect& area,
                           const QRect& clip, size_t first, size_t last, int y0, int h,
                           int insetPercent) = 0;

protected:
    ~PrintableChart() = default;
};
