// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the document's unit commands need of the size chart: its unit divisor, read for the check
// marks and set by the commands. The chart classes live above the tree, so the document reaches
// them through this interface only.
//
// Threading: user-interface thread only.

#include <cstdint>

class ChartUnitTarget {
public:
    // Bytes per displayed unit: 1, 1024 or 1048576.
    virtual uint32_t ChartUnit() const = 0;
    // Takes the new unit and repaints the chart; the cached scale stays (it does not depend on it).
    virtual void SetChartUnit(uint32_t unit) = 0;

protected:
    ~ChartUnitTarget() = default;
};
