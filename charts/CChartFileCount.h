// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The file-count chart: one blue bar per tree row for the number of files the row stands for,
// with the size chart's drawing, scale and tooltips. Its unit is always 1; a click on a bar does
// nothing here, only the size chart toggles rows.
//
// Threading: user-interface thread only.

#include "charts/CChartView.h"

class CChartFileCount : public CChartView {
    Q_OBJECT
public:
    explicit CChartFileCount(QWidget* parent = nullptr);

    uint32_t GetSeriesColor(int series) const override;
    CInt64 GetSeriesValue(const FolderTotals& totals, int series) const override;
    void GetUnitSuffix(uint32_t unit, std::string& text) const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
