#pragma once
// What printing the folder tree needs of the size chart: its drawing of a run of rows into any
// painter. The chart classes live above the tree, so the tree reaches the chart through this
// interface only.
//
// Threading: user-interface thread only.

class CDorvaneView;
class QPainter;
class QRect;
class QTreeWidgetItem;

class PrintableChart {
public:
    // Draws the rows from `first` (top y0, each h high) to `last`, or as far as the clip reaches
    // when `last` is null, into `area`; bars are inset by insetPercent of h at top and bottom.
    virtual void DrawChart(QPainter& painter, CDorvaneView& tree, const QRect& area,
                           const QRect& clip, QTreeWidgetItem* first, QTreeWidgetItem* last,
                           int y0, int h, int insetPercent) = 0;

protected:
    ~PrintableChart() = default;
};
