// SPDX-License-Identifier: GPL-3.0-or-later

#include "charts/CChartFileCount.h"

CChartFileCount::CChartFileCount(QWidget* parent) : CChartView(parent)
{
    m_unit = 1;
}

uint32_t CChartFileCount::GetSeriesColor(int) const
{
    return 0x00FF0000;  // blue
}

CInt64 CChartFileCount::GetSeriesValue(const FolderTotals& totals, int series) const
{
    return series == 0 ? CInt64(totals.files) : CInt64();
}

void CChartFileCount::GetUnitSuffix(uint32_t, std::string& text) const
{
    text = " files";
}

void CChartFileCount::mousePressEvent(QMouseEvent* event)
{
    // The press still makes the pane active; toggling rows stays with the size chart.
    View::mousePressEvent(event);
}
