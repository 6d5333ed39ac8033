// SPDX-License-Identifier: GPL-3.0-or-later

#include "charts/CChartLastDate.h"

#include <algorithm>
#include <cstdio>

#include "engine/FolderStats.h"
#include "engine/ValueFormat.h"

// Supplies the inherited chart code with days instead of bytes: the overrides give it the value,
// colour and label suffix of a row, and a tooltip line that is worked out separately from byte
// totals.
CChartLastDate::CChartLastDate(QWidget* parent) : CChartFileCount(parent)
{
    // Days are shown undivided; CChartView starts out at 1024.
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
    // Series 1 stays zero, so a row's Sum(), which sets scale and label, is the day count alone.
    return series == 0 ? DaysOld(totals, CurrentFileTime()) : CInt64();
}

std::string CChartLastDate::ToolTipNote(const FolderStats& stats) const
{
    // Covers the whole folder even when its row is expanded and the bar shows only its own files.
    return OldBytesNote(stats.total.Snapshot());
}

std::string CChartLastDate::OldBytesNote(const FolderTotals& totals)
{
    const CInt64 bytes = ChartedBytes(totals);
    // Also keeps the division below from a zero divisor; an empty note adds no tooltip line.
    if (!(bytes > CInt64())) return {};
    // Capped so the share never passes 100%: 120 old bytes against 100 charted read as 100 of 100.
    const uint64_t old = std::min(totals.oldBytes.Bits(), bytes.Bits());
    const double share = 100.0 * static_cast<double>(old) / static_cast<double>(bytes.Bits());
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f%%", share);
    return GroupSum(old) + " of " + GroupSum(bytes.Bits()) + " bytes (" + percent +
           ") not written for a year";
}

void CChartLastDate::GetUnitSuffix(uint32_t, std::string& text) const
{
    text = " days old";
}
