/*
 * Charts the age of a row's newest file as series 0, reading the clock afresh for each value; the
 * inherited code does the drawing.
 */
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
    // Without the second test, a date in the future would become a huge age in the unsigned
    // division.
    if (totals.files == 0 || now.Ticks() < totals.newest.Ticks()) return CInt64();
    constexpr uint64_t kTicksPerSecond = 10000000;
    constexpr uint64_t kSecondsPerDay = 86400;
    // Both divisions truncate: 36 hours is 129,600 seconds, so 1 day.
    return CInt64::FromBits((now.Ticks() - totals.newest.Ticks()) / kTicksPerSecond /
                            kSecondsPerDay);
}

CInt64 CChartLastDate::GetSeriesValue(const FolderTotals& totals, int series) const
{
    return series == 0 ? DaysOld(totals, CurrentFileTime()) : CInt64();
}

void CChartLastDate::GetUnitSuffix(uint32_t, std::string& text) const
{
    text = " days old";
}
