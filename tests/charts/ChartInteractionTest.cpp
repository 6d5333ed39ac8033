// SPDX-License-Identifier: GPL-3.0-or-later

// The charts under the mouse: which points hit a bar, the tooltip with the folder's path, and
// the size chart's click that toggles the folder's tree row.
#include <QToolTip>

#include "ChartHarness.h"

namespace {

// Checks how a mouse position over a chart becomes a folder, a tooltip or a toggled tree row. Each
// test builds on one set of totals whose bar lengths are known fractions of the span, paints the
// chart so that its label width and scale are current, and then probes pixels on both sides of a
// bar's edges. The path-returning helper reduces a hit test to a string, empty for a miss, while
// the tooltip and click tests go through the chart's own event handling. Expanding or excluding
// rows changes what a bar stands for, so the tests paint again before they rely on new geometry.
class ChartInteraction : public ChartHarness {
protected:
    void SetUp() override
    {
        ChartHarness::SetUp();
        ShowWindow();
        ExpandRoot();
        // Left is excluded below, so 100000 is the largest value that counts for the scale: a full
        // Span stands for 100000, and Half's 50000 takes half of it.
        SetStats("Big", Totals(100000, 100000));
        // The third argument is what the folder's own files hold: 30000 here plus Inner's 70000
        // make up the total of 100000, so collapsed and expanded rows differ in length.
        SetStats("Nest", Totals(100000, 100000), Totals(30000, 30000));
        SetStats("Nest/Inner", Totals(70000, 70000));
        SetStats("Half", Totals(50000, 50000));
        SetStats("Left", Totals(400000, 400000));
        Exclude("Left");
    }
    // Paints, so that hit testing sees the drawing's label width and scale.
    void Paint() { Render(sizeChart); }
    // The harness's bar geometry of the size chart.
    int BarLeft() const { return Axis(sizeChart); }
    // The base class must be named: the one-argument version is hidden by the function declared
    // here.
    int Span() const { return ChartHarness::Span(sizeChart); }
    int Length(int64_t value) const { return ChartHarness::Length(sizeChart, value); }
    // The rectangle is dropped and a miss becomes an empty string, so one comparison checks both
    // whether something was hit and which folder it was.
    std::string HitPath(CChartView* chart, QPoint point)
    {
        std::string path;
        QRect rect;
        return chart->HitTestBar(point, path, rect) ? path : "";
    }
    std::string HitPath(QPoint point) { return HitPath(sizeChart, point); }
};

TEST_F(ChartInteraction, OnlyTheBarItselfIsHit)
{
    Paint();
    const QRect half = ChartRow(sizeChart, Folder("Half"));
    // One past the bar's last pixel: the bar covers BarLeft() up to end - 1.
    const int end = BarLeft() + Length(50000);
    struct PointCase {
        const char* name;
        QPoint point;
        bool hit;
    };
    // The row's first and last pixel lines belong to no bar. QRect::bottom() is top + height - 1,
    // so a row with top 20 and height 18 has bottom 37 and is hit from 21 to 36.
    for (const PointCase& c :
         {PointCase{"inside", {BarLeft() + 3, half.center().y()}, true},
          PointCase{"left_edge", {BarLeft(), half.center().y()}, true},
          PointCase{"last_pixel", {end - 1, half.center().y()}, true},
          PointCase{"right_of_the_end", {end, half.center().y()}, false},
          PointCase{"label", {sizeChart->m_labelWidth - 3, half.center().y()}, false},
          PointCase{"top_strip", {BarLeft() + 3, half.top()}, false},
          PointCase{"below_top_strip", {BarLeft() + 3, half.top() + 1}, true},
          PointCase{"bottom_strip", {BarLeft() + 3, half.bottom()}, false},
          PointCase{"above_bottom_strip", {BarLeft() + 3, half.bottom() - 1}, true}}) {
        EXPECT_EQ(HitPath(c.point), c.hit ? PathOf("Half/") : "") << c.name;
    }
    std::string path;
    QRect rect;
    ASSERT_TRUE(sizeChart->HitTestBar({BarLeft() + 3, half.center().y()}, path, rect));
    // The rectangle is the whole bar, not the probed point: two lines lower than the row, one
    // taken off at each end.
    EXPECT_EQ(rect, QRect(BarLeft(), half.top() + 1, Length(50000), half.height() - 2));
}

TEST_F(ChartInteraction, ExpandedRowsHitOverTheirOwnFilesBar)
{
    // An expanded row stands for its own files only. Big still holds the scale at 100000, so Nest
    // shrinks from the full span to 30 percent of it.
    tree().SetExpanded(Folder("Nest"), true);
    Paint();
    const int y = ChartRow(sizeChart, Folder("Nest")).center().y();
    const int own = Length(30000);
    EXPECT_EQ(own, 30 * Span() / 100);
    EXPECT_EQ(HitPath({BarLeft() + own - 1, y}), PathOf("Nest/"));
    // The first pixel past the shorter bar. Collapsed, the row would have been hit here as well.
    EXPECT_EQ(HitPath({BarLeft() + own, y}), "") << "the total's bar is gone";
}

TEST_F(ChartInteraction, ExcludedRowsHitAsIfTheirBarWereDrawn)
{
    Paint();
    const QRect left = ChartRow(sizeChart, Folder("Left"));
    // Four times the largest included row: its rectangle runs past the pane's edge.
    const int length = Length(400000);
    EXPECT_EQ(length, 4 * Span());
    // No bar of an included row is needed for this hit; Left's length of four spans reaches the
    // right edge from the axis.
    EXPECT_EQ(HitPath({sizeChart->width() - 2, left.center().y()}), PathOf("Left/"));
    EXPECT_EQ(HitPath({BarLeft() - 1, left.center().y()}), "");
}

TEST_F(ChartInteraction, WithoutAScaleEveryScannedRowHitsOverTheWholeSpan)
{
    // Left is excluded already, and Inner has no row while Nest is collapsed, so no scanned row is
    // left to give the bars a maximum.
    for (const char* name : {"Big", "Half", "Nest"}) Exclude(name);
    Paint();
    ASSERT_EQ(sizeChart->m_maxScale.Bits(), 0u);
    const QRect big = ChartRow(sizeChart, Folder("Big"));
    std::string path;
    QRect rect;
    // With a maximum of zero no length can be worked out from the value, so the last pixel of the
    // span must still hit.
    ASSERT_TRUE(sizeChart->HitTestBar({BarLeft() + Span() - 1, big.center().y()}, path, rect));
    EXPECT_EQ(rect.width(), Span());
    EXPECT_EQ(HitPath({BarLeft() + 1, ChartRow(sizeChart, Folder("Unscanned")).center().y()}), "")
        << "no record, no hit";
}

TEST_F(ChartInteraction, BeforeTheFirstDrawingBarsSpanFromTheStart)
{
    // This chart is never painted, so it has neither a label width nor a scale of its own to test
    // against.
    CChartView fresh;
    doc.AddView(&fresh);
    fresh.resize(260, 400);
    fresh.move(sizeChart->pos());
    // The fresh chart is its own window: hit test at the tree row's height mapped to it.
    const QRect half = ChartRow(&fresh, Folder("Half"));
    EXPECT_EQ(fresh.m_labelWidth, 0);
    // With a label width of 0 the bar starts at pixel 5, and pixel 4 is the last miss.
    EXPECT_EQ(HitPath(&fresh, {5, half.center().y()}), PathOf("Half/"));
    EXPECT_EQ(HitPath(&fresh, {4, half.center().y()}), "");
    // On a scale of 100000 Half would end midway. A hit this close to the right edge shows that
    // the whole span counts until a scale exists.
    EXPECT_EQ(HitPath(&fresh, {fresh.width() - 2, half.center().y()}), PathOf("Half/"));
}

// The days-old chart's tip says how much of the folder no file write touched for a year.
TEST_F(ChartInteraction, TheDaysOldTipSaysHowMuchOfTheFolderIsOld)
{
    FolderTotals half = Totals(50000, 50000, 4);  // as old as the other rows: a bar as long
    // 12500 of 50000 is a quarter, hence the 25.0% in the tip.
    half.oldBytes = CInt64::FromBits(12500);
    SetStats("Half", half);
    Render(dateChart);
    const QRect row = ChartRow(dateChart, Folder("Half"));
    QString text;
    QRect rect;
    ASSERT_EQ(dateChart->OnToolHitTest({Axis(dateChart) + 1, row.center().y()}, text, rect), 1);
    EXPECT_EQ(text.toStdString(),
              PathOf("Half/") + "\n12,500 of 50,000 bytes (25.0%) not written for a year");
    // The size chart says nothing of it.
    Render(sizeChart);
    ASSERT_EQ(sizeChart->OnToolHitTest({Axis(sizeChart) + 2, row.center().y()}, text, rect), 1);
    EXPECT_EQ(text.toStdString(), PathOf("Half/"));
    struct NoteCase {
        const char* name;
        int64_t bytes;
        uint64_t old;
        const char* note;
    };
    // The old bytes are capped at the folder's size: 800 old bytes in a folder corrected to 500
    // read as 500 of 500, never above 100 percent.
    for (const NoteCase& c : {NoteCase{"none_old", 1000, 0, "0 of 1,000 bytes (0.0%)"},
                              NoteCase{"all_old", 1000, 1000, "1,000 of 1,000 bytes (100.0%)"},
                              NoteCase{"corrected_below", 500, 800, "500 of 500 bytes (100.0%)"},
                              NoteCase{"empty", 0, 0, ""}}) {
        FolderTotals t = Totals(c.bytes, c.bytes);
        t.oldBytes = CInt64::FromBits(c.old);
        const std::string note = CChartLastDate::OldBytesNote(t);
        // Compares only as many characters as the case gives; the full wording is checked above.
        EXPECT_EQ(note.substr(0, std::string(c.note).size()), c.note) << c.name;
    }
}

TEST_F(ChartInteraction, NoDocumentOrNoRowsMeanNoHit)
{
    // Never added to a document, so the hit test has no rows to look up and must answer with a
    // miss.
    CChartView orphan;
    EXPECT_EQ(HitPath(&orphan, {10, 10}), "");
    Paint();
    EXPECT_EQ(HitPath({BarLeft() + 2, sizeChart->height() - 2}), "") << "below the last row";
}

TEST_F(ChartInteraction, TheTooltipShowsThePathOverTheBar)
{
    Paint();
    const QRect half = ChartRow(sizeChart, Folder("Half"));
    QString text;
    QRect rect;
    EXPECT_EQ(sizeChart->OnToolHitTest({BarLeft() + 2, half.center().y()}, text, rect), 1);
    EXPECT_EQ(text.toStdString(), PathOf("Half/"));
    EXPECT_EQ(rect.left(), BarLeft());
    // Pixel 1 lies on the label, and -1 is the answer for no tip, against 1 for a tip.
    EXPECT_EQ(sizeChart->OnToolHitTest({1, half.center().y()}, text, rect), -1);

    // Through the window system's tooltip event.
    const QPoint over(BarLeft() + 2, half.center().y());
    // The event carries the position twice, in the widget's and in the screen's coordinates, and
    // the two must agree.
    QHelpEvent event(QEvent::ToolTip, over, sizeChart->mapToGlobal(over));
    QApplication::sendEvent(sizeChart, &event);
    ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text().toStdString(), PathOf("Half/"));
    const QPoint off(1, half.center().y());
    QHelpEvent away(QEvent::ToolTip, off, sizeChart->mapToGlobal(off));
    QApplication::sendEvent(sizeChart, &away);
    // Qt takes a tip down after a short delay, so its disappearance has to be waited for.
    ASSERT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }));
}

TEST_F(ChartInteraction, AClickOnASizeBarTogglesTheFolder)
{
    Paint();
    FolderNode* nest = Folder("Nest");
    const QPoint onBar(BarLeft() + 3, ChartRow(sizeChart, nest).center().y());
    QTest::mouseClick(sizeChart, Qt::LeftButton, {}, onBar);
    EXPECT_TRUE(nest->IsExpanded());
    EXPECT_EQ(tree().SelectedItem(), nest);
    // The click changed what the row stands for, so the cached layout is marked stale until the
    // next drawing.
    EXPECT_FALSE(sizeChart->m_layoutValid) << "the charts catch up";
    EXPECT_NE(Child(nest, "Inner"), nullptr) << "the first expansion lists the subfolders";
    // Expanded, the row's bar is its own files'; a click on it collapses the folder again.
    Paint();
    // The same point still works: the bar is now 30 percent of the span, and the point is 3 pixels
    // into it.
    QTest::mouseClick(sizeChart, Qt::LeftButton, {}, onBar);
    EXPECT_FALSE(nest->IsExpanded());
}

TEST_F(ChartInteraction, ClicksOffTheBarAndOnOtherChartsDoNothing)
{
    Paint();
    // Gives the file-count chart its label width, which the click on it below is measured from.
    Render(fileChart);
    // Nest starts collapsed, so a click wrongly taken as a toggle would show in any of the checks
    // that follow.
    FolderNode* half = Folder("Nest");
    const int y = ChartRow(sizeChart, half).center().y();
    QTest::mouseClick(sizeChart, Qt::LeftButton, {}, QPoint(2, y));
    EXPECT_FALSE(half->IsExpanded()) << "on the label";
    QTest::mouseClick(sizeChart, Qt::RightButton, {}, QPoint(BarLeft() + 3, y));
    EXPECT_FALSE(half->IsExpanded()) << "right button";
    QTest::mouseClick(fileChart, Qt::LeftButton, {}, QPoint(fileChart->m_labelWidth + 8, y));
    EXPECT_FALSE(half->IsExpanded()) << "file-count chart";
    EXPECT_TRUE(fileChart->hasFocus()) << "the press still makes the pane active";
    // The folder has a row but no record, so the hit test finds no bar and the click has nothing
    // to toggle.
    QTest::mouseClick(sizeChart, Qt::LeftButton, {},
                      QPoint(BarLeft() + 3, ChartRow(sizeChart, Folder("Unscanned")).center().y()));
    EXPECT_FALSE(Folder("Unscanned")->IsExpanded()) << "no statistics";
}

TEST_F(ChartInteraction, AClickOnAnExcludedFoldersHitAreaTogglesIt)
{
    Paint();
    FolderNode* left = Folder("Left");
    // An excluded row draws no bar, yet clicks use the same hit test as the tooltip, so its
    // undrawn rectangle still toggles the folder.
    QTest::mouseClick(sizeChart, Qt::LeftButton, {},
                      QPoint(BarLeft() + 30, ChartRow(sizeChart, left).center().y()));
    EXPECT_TRUE(left->IsExpanded());
}

}  // namespace
