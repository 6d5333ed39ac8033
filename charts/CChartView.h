// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The size chart, and the base of the other charts: one bar per listed row of the folder tree,
// drawn beside the tree's row at the same height, with the row's value label to its left.
//
// A chart stores no statistics. It reads the tree's listed rows by number from the row source
// (document/RowSource.h), takes each row's record from it and charts what GetSeriesValue makes
// of the record's totals: the folder's own files for an expanded row, the whole folder for a
// collapsed one. The bar scale is the largest row total over every listed row (excluded rows
// left out), one pass over the rows, so scrolling never changes a bar.
//
// The scale is cached: it stays valid until the next update notification or until the document's
// layout generation moves on (scan workers bump it whenever a folder is added to or removed from
// the table; they never touch a view). The row source remembers each row's record for the same
// generation, so a rescale after an expansion or a sort does no table lookups. Drawing reads
// growing records without a lock; a value read halfway through a change is put right by the
// next repaint.
//
// DrawChart serves the screen and paper alike: it takes any QPainter, an area, a clip and the
// run of rows to draw. Hit testing reads the label width and scale left by the latest drawing.
//
// Threading: user-interface thread only; members are touched nowhere else.

#include <QBrush>
#include <QRect>
#include <cstdint>
#include <string>

#include "document/ChartUnitTarget.h"
#include "document/PrintableChart.h"
#include "document/RowSource.h"
#include "engine/CInt64.h"
#include "engine/FolderStats.h"
#include "platform/ui/View.h"

class ChartDocument;
class Document;

class CChartView : public View, public ChartUnitTarget, public PrintableChart {
    Q_OBJECT
public:
    // What one row of the chart shows.
    struct RowStats {
        CInt64 series0;
        CInt64 series1;
        bool complete = false;  // the folder's scan is done: solid bars and the unit suffix
        bool hasLabel = false;  // the folder has a record
        bool excluded = false;  // left out of the bar scale; "Excluded" stands for its bar

        CInt64 Sum() const { return series0 + series1; }
    };

    explicit CChartView(QWidget* parent = nullptr);

    // The record stored under `path`; false when the table has none.
    bool LookupStats(const std::string& path, FolderStatsRef& stats) const;
    // The bar-scale and label maxima over every listed row; the caller passes both as 0.
    void ComputeScale(const RowSource& rows, CInt64& maxScale, CInt64& maxLabel);
    RowStats GetRowStats(const RowSource& rows, size_t row) const;
    RowStats StatsOf(const RowSource::RowFacts& facts) const;

    virtual void FormatValue(CInt64 value, std::string& text, uint32_t unit, bool complete) const;
    // A colour as 0x00BBGGRR.
    virtual uint32_t GetSeriesColor(int series) const;
    virtual CInt64 GetSeriesValue(const FolderTotals& totals, int series) const;
    virtual void GetUnitSuffix(uint32_t unit, std::string& text) const;
    // More lines for a bar's tooltip about the row's folder (none by default).
    virtual std::string ToolTipNote(const FolderStats&) const { return {}; }

    // The label column's width in the painter's current font and device: the widest label the
    // rows can show, within a maximum (beyond it a label loses its left part and the bar's
    // tooltip has the whole value). Sets m_labelCapped.
    int MeasureLabelColumn(QPainter& painter);
    // Draws the listed rows from `first` (top y0, each h high) up to `last`, or as far as the
    // clip reaches when `last` is RowSource::kNoRow, into `area`; bars are inset by insetPercent
    // of h.
    void DrawChart(QPainter& painter, const RowSource& rows, const QRect& area, const QRect& clip,
                   size_t first, size_t last, int y0, int h, int insetPercent) override;
    void DrawBar(QPainter& painter, CInt64 value, int span, const QRect& barRow) const;
    void DrawExcludedMark(QPainter& painter, const QRect& barRow) const;
    // True when the row's folder changed at the latest live tick: its bar gets a thin outline
    // in the highlight colour until the next tick (on screen only).
    bool IsOutlined(const RowSource& rows, size_t row) const;
    bool IsOutlined(size_t row) const;

    // The bar's rectangle of a row, in this pane's coordinates, as hit testing sees it.
    void GetBarRect(const TreeRowPane& pane, size_t row, CInt64 sum, QRect& rect) const;
    // The folder whose bar holds the point; false where there is none.
    bool HitTestBar(QPoint point, std::string& path, QRect& rect) const;
    // 1 with the tooltip's text and rectangle over a bar, -1 elsewhere.
    int OnToolHitTest(QPoint point, QString& text, QRect& rect) const;

    void OnInitialUpdate() override;
    void OnUpdate(View* sender, int hint, QObject* hintObject) override;
    void OnPrepareDC(QPainter& painter, PrintInfo* info) override;
    void OnDraw(QPainter& painter) override;
    // Print Preview is off while a chart pane is active; Print goes on to the document.
    bool OnUpdateCommand(CommandUpdate& update) override;

    uint32_t ChartUnit() const override { return m_unit; }
    void SetChartUnit(uint32_t unit) override;

    uint32_t m_unit = 1024;  // bytes per displayed unit: 1, 1024 or 1048576
    CInt64 m_maxScale;       // largest total of the rows that are not excluded
    CInt64 m_maxLabel;       // largest total of all rows: sizes the label column
    CInt64 m_maxRunningLabel;  // largest of the rows still scanning (their labels end in "...")
    bool m_layoutValid = false;
    int m_labelWidth = 0;  // device pixels, stored by every drawing
    bool m_labelCapped = false;  // the widest label is cut at the column's maximum width

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The wheel over a chart scrolls the tree, as over the tree itself.
    void wheelEvent(QWheelEvent* event) override;

    const ChartDocument* GetDoc() const;
    // True when the chart's bars use the row scale, which one pass then computes for every
    // chart of the document that needs it.
    virtual bool SharesScalePass() const { return true; }
    // The tree's listed rows as its pane shows them; null without a tree.
    TreeRowPane* GetPane() const;

private:
    bool ScaleIsCurrent() const;
    void WalkScale(const RowSource& rows);
    struct BarBrushes {
        explicit BarBrushes(const CChartView& chart);
        QBrush hatched1, solid1, hatched0, solid0;
    };
    // What every row of one drawing shares.
    struct RowGeometry {
        int span;   // the bar span W
        int inset;  // pixels taken off the top and bottom of each row before its bar
        const BarBrushes* brushes;
        bool outlines;  // on screen while some folder changed live
    };
    bool DrawRow(QPainter& painter, const RowSource& rows, size_t index, const QRect& row,
                 const QRect& clip, const RowGeometry& geometry);
    void DrawChangeOutline(QPainter& painter, const RowStats& stats, int span,
                           const QRect& barRow) const;
    void DrawBars(QPainter& painter, const RowStats& stats, const RowGeometry& geometry,
                  const QRect& barRow) const;
    // Where the tree's viewport y = 0 lies in this pane: tree rows are read there and drawn here.
    int TreeToPaneY(const TreeRowPane& pane) const;

    mutable Document* m_docCastFrom = nullptr;  // the document GetDoc last cast, and the result
    mutable const ChartDocument* m_doc = nullptr;
    uint64_t m_scaleGeneration = 0;  // the document's layout generation the scale was taken at
    QRect m_paintClip;               // the region being painted, while a paint event runs
    bool m_bToolTips = false;        // switched on by the initial update
};
