// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the charts show of the statistics, as the document's display commands set it: the two
// series of the size chart and the size chart's unit. The options last for the run only (they
// are not saved) and survive a reset of the statistics.
//
// Threading: user-interface thread only.

#include <cstdint>

struct DisplayOptions {
    uint32_t m_showClusterOverhead = 1;  // the size chart's yellow series
    uint32_t m_showFileSizes = 1;        // the size chart's green series
    uint32_t m_sizeUnit = 1024;          // bytes per unit the unit commands chose last
};
