// SPDX-License-Identifier: GPL-3.0-or-later

#include "charts/CChartLastDate.h"

CChartLastDate::CChartLastDate(QWidget* parent) : CChartFileCount(parent)
{
    m_unit = 1;
}

uint32_t CChartLastDate::GetSeriesColor(int) const
{
    return 0x000000FF;  // red
}

CInt64 CChartLastDate::DaysOld(const FolderTotals& totals, FileTime now)
{
    return CInt64::FromBits(WholeDaysOld(totals, now));
}

CInt64 CChartLastDate::GetSeriesValue(const FolderTotals& totals, int series) const
{
    return series == 0 ? DaysOld(totals, CurrentFileTime()) : CInt64();
}

void CChartLastDate::GetUnitSuffix(uint32_t, std::string& text) const
{
    text = " days old";
}
