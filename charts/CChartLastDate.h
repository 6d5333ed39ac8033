// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The days-old chart: one red bar per tree row for the whole days since the newest file the row
// stands for was written. A row without files, or whose newest file lies in the future, is 0.
//
// Threading: user-interface thread only.

#include "charts/CChartFileCount.h"
#include "engine/FileTime.h"

class CChartLastDate : public CChartFileCount {
    Q_OBJECT
public:
    explicit CChartLastDate(QWidget* parent = nullptr);

    uint32_t GetSeriesColor(int series) const override;
    CInt64 GetSeriesValue(const FolderTotals& totals, int series) const override;
    void GetUnitSuffix(uint32_t unit, std::string& text) const override;
    // How much of the folder is old: "1,234,567 of 9,876,543 bytes (12.5%) not written for a
    // year", measured against the time of the scan that counted each file.
    std::string ToolTipNote(const FolderStats& stats) const override;
    static std::string OldBytesNote(const FolderTotals& totals);

    // Whole days from `newest` to `now`, both in file-time ticks.
    static CInt64 DaysOld(const FolderTotals& totals, FileTime now);
};
