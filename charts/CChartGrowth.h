// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The growth chart: beside each tree row, the change of the folder's size (the size chart's
// value: files and cluster overhead as the size chart shows them, in its unit) since the
// baseline snapshot, as a signed label ("+12,345 K", "-2,048 K", "new" for a folder the
// baseline does not have) and a bar from a zero line in the middle of the pane: growth to the
// right in red, shrinkage to the left in green, scaled to the largest change among the listed
// rows that are not excluded. A row outside the baseline's folder, a file row (snapshots keep
// no files, so a file's change is never known), or a row without statistics shows nothing; with no
// snapshot at all the tooltip says so and nothing is drawn.
//
// The baseline comes from the document (BaselineForRow), which loads it off this thread and
// updates the charts when it arrives. Each row's place in its baseline is remembered by the
// row's record, so that a rescale over every row looks names up only for rows it has not met.
//
// Threading: user-interface thread only.

#include <unordered_map>

#include "charts/CChartView.h"
#include "history/Baseline.h"

class CChartGrowth : public CChartView {
    Q_OBJECT
public:
    explicit CChartGrowth(QWidget* parent = nullptr);

    // What one row shows.
    struct GrowthRow {
        bool shown = false;     // a label and a bar (or "new")
        bool isNew = false;     // the baseline does not have the folder
        bool complete = false;  // the folder's scan is done
        bool excluded = false;
        int64_t change = 0;  // now less before, in bytes
        CInt64 now, before;
        BaselineRef baseline;
    };
    GrowthRow GetGrowthRow(const RowSource& rows, size_t row);
    // The label: "+12,345 K", "-2,048 K", "0 K", "new"; "..." follows while the scan runs; a
    // "+" after a change to a saturated size (at least that), "?" for one from a saturated size.
    std::string FormatChange(const GrowthRow& row) const;
    // The largest change (either way) among the listed rows that are not excluded.
    int64_t ComputeGrowthScale(const RowSource& rows);

    uint32_t GetSeriesColor(int series) const override;
    void DrawChart(QPainter& painter, const RowSource& rows, const QRect& area, const QRect& clip,
                   size_t first, size_t last, int y0, int h, int insetPercent) override;
    void OnUpdate(View* sender, int hint, QObject* hintObject) override;
    // The tooltip of the row at the point: the baseline and both sizes; -1 elsewhere.
    int OnGrowthToolHitTest(QPoint point, QString& text, QRect& rect);

protected:
    bool event(QEvent* event) override;
    // Its bars follow a scale of changes of its own.
    bool SharesScalePass() const override { return false; }
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The size chart's unit: the growth chart shows its changes in it.
    uint32_t SizeUnit() const;
    CInt64 SizeValue(const FolderTotals& totals) const;
    void DrawGrowthRow(QPainter& painter, const GrowthRow& row, const QRect& rowRect, int inset,
                       int span);

    // Each row's baseline and its folder there (kNoParent: not there), by the row's record;
    // forgotten when the table or the document's baselines change.
    struct Place {
        BaselineRef baseline;  // null: none for this row
        uint32_t index;
    };
    const Place& PlaceOf(const RowSource& rows, size_t index, const FolderStats* stats);
    std::unordered_map<const FolderStats*, Place> m_places;
    uint64_t m_placesEpoch = 0;
    int64_t m_growthScale = 0;
    bool m_growthValid = false;
    uint64_t m_growthGeneration = 0;
    int m_growthLabelWidth = 0;
};
