// SPDX-License-Identifier: GPL-3.0-or-later

// What the charts put on screen, read back pixel by pixel: bars, their colours and outlines,
// hatching, labels, the excluded mark, and rows that stay beside their tree rows.
#include <sys/stat.h>

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "ChartHarness.h"
#include "engine/ValueFormat.h"
#include "resources/CommandIds.h"
#include "resources/ToolbarImages.h"
#include "tools/DarkPalette.h"

namespace {

// The contrast ratio of two colours as WCAG 2 defines it (1 to 21; text wants 4.5).
double Luminance(QColor c)
{
    // Undoes the sRGB gamma of one channel: values near black lie on a straight line, the rest on
    // a power curve, so the weights below apply to linear light.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(QColor a, QColor b)
{
    // The order of the arguments does not matter, as the lighter colour is put on top. The added
    // 0.05 keeps the divisor above zero for black: white against black gives 1.05 / 0.05 = 21.
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast in the box against `background`: the core of a glyph or a line.
double InkContrast(const QImage& image, const QRect& box, QColor background)
{
    // 1 is the contrast of a colour with itself, so a blank or empty box returns 1 and misses any
    // readability limit above that.
    double best = 1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            best = std::max(best, Contrast(image.pixelColor(x, y), background));
    return best;
}

// Starts each test with the window on screen and the root expanded, because the tests take their
// pixel rows from the tree rows of the root's children. Statistics are left to the test.
class ChartDrawing : public ChartHarness {
protected:
    void SetUp() override
    {
        // The order matters: the base class builds the window and adds the root item, the window
        // must be exposed before rows are measured, and ExpandRoot waits until the children have
        // been reported as settled.
        ChartHarness::SetUp();
        ShowWindow();
        ExpandRoot();
    }
    int MidY(const CChartView* chart, const std::string& name)
    {
        // Folder() searches the root's direct children, so a nested name such as "Nest/Inner" is
        // not found here. The middle line of a row keeps clear of the outline's top and bottom
        // lines.
        return ChartRow(chart, Folder(name)).center().y();
    }
    // A complete bar of one colour: outline, filling, outline, then the background.
    static std::string SolidBar(int length, char fill)
    {
        // `length` counts both outline pixels, so 5 gives "kgggkw": five pixels of bar and one of
        // background. It must be at least 2, since a smaller length turns into a huge unsigned
        // count for the string.
        return "k" + std::string(length - 2, fill) + "kw";
    }
};

TEST_F(ChartDrawing, BarsMoveInWholePercentStepsOfTheSpan)
{
    struct BarCase {
        const char* name;
        int64_t bytes;
        int percent;
    };
    // Big sets the scale, so the other percentages follow from its 100000 bytes, rounded down:
    // 33333 gives 33, and 999, just short of one percent, gives 0.
    const BarCase cases[] = {
        {"Big", 100000, 100}, {"Half", 50000, 50}, {"Third", 33333, 33}, {"Tiny", 999, 0}};
    for (const BarCase& c : cases) SetStats(c.name, Totals(c.bytes, c.bytes));
    const QImage image = Render(sizeChart);
    // With more than 100 pixels each percent step is at least one pixel wide, so neighbouring
    // steps give different lengths.
    ASSERT_GT(Span(sizeChart), 100);
    for (const BarCase& c : cases) {
        // On a span of 205 pixels, Third gets 33 * 205 / 100 = 67 pixels. Scaling the exact 33.333
        // percent would give 68, so this tells whole steps from a smooth scale.
        const int length = c.percent * Span(sizeChart) / 100;
        ASSERT_EQ(Length(sizeChart, c.bytes), length) << c.name;
        const int y = MidY(sizeChart, c.name);
        // A bar of no length leaves the axis line alone, with background right after it; SolidBar
        // cannot describe that case.
        if (length == 0) {
            EXPECT_EQ(Pixels(image, y, Axis(sizeChart), Axis(sizeChart) + 3), "kww") << c.name;
            continue;
        }
        // The bar's left outline lies on the axis pixel. Reading one pixel beyond the length also
        // catches a bar that is too long.
        EXPECT_EQ(Pixels(image, y, Axis(sizeChart), Axis(sizeChart) + length + 1),
                  SolidBar(length, 'g'))
            << c.name;
    }
    // The largest bar ends one pixel short of the pane's edge.
    EXPECT_EQ(Axis(sizeChart) + Length(sizeChart, 100000), sizeChart->width() - 1);
}

TEST_F(ChartDrawing, FilesAreGreenOverheadYellowWithTheOutlineBetween)
{
    // The first total is what the files hold and the second what is allocated, so Big has 40000
    // bytes of overhead and Half has nothing but overhead.
    SetStats("Big", Totals(60000, 100000));
    SetStats("Half", Totals(0, 50000));
    const QImage image = Render(sizeChart);
    const int files = Length(sizeChart, 60000);
    const int all = Length(sizeChart, 100000);
    // The dividing outline is the last pixel of the files part. With all = 200 and files = 120
    // that is k, 118 g, k, 79 y, k: 200 pixels, then one of background.
    EXPECT_EQ(Pixels(image, MidY(sizeChart, "Big"), Axis(sizeChart), Axis(sizeChart) + all + 1),
              "k" + std::string(files - 2, 'g') + "k" + std::string(all - files - 1, 'y') + "kw");
    EXPECT_EQ(
        Pixels(image, MidY(sizeChart, "Half"), Axis(sizeChart), Axis(sizeChart) + all / 2 + 1),
        SolidBar(all / 2, 'y'))
        << "only overhead";
}

TEST_F(ChartDrawing, SparseFilesDrawWhatTheyTakeInGreenAndNoBackwardBar)
{
    SetStats("Big", Totals(100000, 100000));
    // The allocation is below the size here, so overhead computed as allocation minus size would
    // be negative: 4096 - 50000 = -45904.
    SetStats("Half", Totals(50000, 4096));
    const QImage image = Render(sizeChart);
    const int taken = Length(sizeChart, 4096);
    // Leaves at least one filled pixel between the two outlines, which SolidBar needs to show a
    // colour.
    ASSERT_GT(taken, 2);
    // Starts two pixels left of the axis, where a bar drawn backwards for the negative overhead
    // could show up.
    EXPECT_EQ(
        Pixels(image, MidY(sizeChart, "Half"), Axis(sizeChart) - 2, Axis(sizeChart) + taken + 1),
        "ww" + SolidBar(taken, 'g'));
}

TEST_F(ChartDrawing, BarsOfRunningScansAreHatchedRisingToTheRight)
{
    SetStats("Big", Totals(100000, 100000), SCAN_RUNNING);
    SetStats("Half", Totals(50000, 50000));
    const QImage image = Render(sizeChart);
    const QRect big = ChartRow(sizeChart, Folder("Big"));
    // `left` is the first pixel inside the outline and `right` is the right outline itself, so the
    // scan below stays within the filling.
    const int left = Axis(sizeChart) + 1;
    const int right = Axis(sizeChart) + Length(sizeChart, 100000) - 1;
    int green = 0;
    int gaps = 0;
    // Inside the outline, whose top line is at row top + 1.
    for (int y = big.top() + 3; y < big.bottom() - 2; ++y) {
        // Each green pixel is compared with its neighbour one to the right and one up. Stopping x
        // before right - 1 and starting y at top + 3 keeps that neighbour inside the outline too.
        for (int x = left; x < right - 1; ++x) {
            const char p = PixelLetter(image.pixel(x, y));
            gaps += p == 'w';
            if (p != 'g') continue;
            // The count proves that the loop met hatch lines at all; without any green pixel the
            // slope check would pass untested.
            ++green;
            EXPECT_EQ(PixelLetter(image.pixel(x + 1, y - 1)), 'g') << "lines rise from lower left";
        }
    }
    EXPECT_GT(green, 0);
    EXPECT_GT(gaps, green) << "the pane shows between the hatch lines";
    // The range leaves out both outline pixels, so a finished bar must read as green throughout,
    // with no gap.
    const std::string solid = Pixels(image, MidY(sizeChart, "Half"), left,
                                     Axis(sizeChart) + Length(sizeChart, 50000) - 1);
    EXPECT_EQ(solid, std::string(solid.size(), 'g')) << "a finished scan is solid";
}

TEST_F(ChartDrawing, ExcludedRowsKeepTheirLabelAndShowTheMarkInsteadOfTheBar)
{
    SetStats("Big", Totals(100000, 100000));
    // Half is five times as large as Big, so its bar could not be overlooked if the exclusion
    // failed to suppress it.
    SetStats("Half", Totals(500000, 500000));
    Exclude("Half");
    const QImage image = Render(sizeChart);
    const QRect half = ChartRow(sizeChart, Folder("Half"));
    const int labelEdge = sizeChart->m_labelWidth;
    EXPECT_NE(LastInkX(image, QRect(0, half.top(), labelEdge, half.height())), -1) << "label";
    const int markStart =
        FirstInkX(image, QRect(Axis(sizeChart) + 1, half.top(), 60, half.height()));
    // The axis is at labelEdge + 5, so the first ink of the mark must lie two to four pixels to
    // the right of it.
    EXPECT_GE(markStart, labelEdge + 7);
    EXPECT_LE(markStart, labelEdge + 9);
    // The mark is black text: past its end, and between the axis and it, the row stays blank
    // where a bar (as wide as the pane, at five times the scale) and its outline would be.
    const int markEnd = markStart + tree().fontMetrics().horizontalAdvance("Excluded") + 1;
    for (int y = half.top(); y <= half.bottom(); ++y) {
        // Checked on each line of the row, not just the middle, so that a stray outline at the top
        // or bottom is found as well.
        const std::string line = Pixels(image, y, Axis(sizeChart) + 1, sizeChart->width());
        EXPECT_EQ(line.find_first_of("gy"), std::string::npos) << "no bar, y " << y;
        EXPECT_EQ(Pixels(image, y, Axis(sizeChart) + 1, markStart),
                  std::string(markStart - Axis(sizeChart) - 1, 'w'));
        EXPECT_EQ(FirstInkX(image, QRect(markEnd, y, sizeChart->width() - markEnd, 1)), -1)
            << "y " << y;
    }
    // The excluded row's label sized the column: "488 K" is wider than "98 K".
    std::string label;
    sizeChart->FormatValue(CInt64(500000), label, 1024, true);
    // The column is the widest label's advance plus 2 pixels. Measuring Half's label here shows
    // that an excluded row still counts for the column, though it has no bar.
    EXPECT_EQ(sizeChart->m_labelWidth,
              tree().fontMetrics().horizontalAdvance(QString::fromStdString(label)) + 2);
}

TEST_F(ChartDrawing, LabelsAreRightAlignedInTheLabelColumn)
{
    SetStats("Big", Totals(123456789, 123456789));
    SetStats("Half", Totals(2048, 2048));
    SetStats("Third", Totals(60000, 60000), SCAN_RUNNING);
    const QImage image = Render(sizeChart);
    const int edge = sizeChart->m_labelWidth;
    std::vector<int> ends;
    std::vector<int> starts;
    for (const char* name : {"Big", "Half"}) {
        const QRect row = ChartRow(sizeChart, Folder(name));
        const QRect column(0, row.top(), edge, row.height());
        // The search is confined to the label column, so the axis and the bar cannot be taken for
        // the end of a label.
        ends.push_back(LastInkX(image, column));
        starts.push_back(FirstInkX(image, column));
        // Nothing between the column and the axis.
        EXPECT_EQ(FirstInkX(image, QRect(edge, row.top(), 5, row.height())), -1) << name;
    }
    // Comparing ink works because both labels finish with the same glyph; different last letters
    // could end at different pixels even when aligned.
    EXPECT_EQ(ends[0], ends[1]) << "both end in \" K\"";
    EXPECT_GE(ends[0], edge - 4);
    EXPECT_LT(starts[0], starts[1]) << "the longer label reaches further left";
    EXPECT_LE(starts[0], 3) << "the widest label fills the column";
    const QRect unscanned = ChartRow(sizeChart, Folder("Unscanned"));
    // The search covers the whole width of the row from x 0, so a label would be found before the
    // axis and make the result smaller.
    EXPECT_EQ(FirstInkX(image, QRect(0, unscanned.top(), sizeChart->width(), unscanned.height())),
              Axis(sizeChart))
        << "no label and no bar without statistics: only the axis";
    // Black text in the tree's font, which measured the column.
    std::string widest;
    sizeChart->FormatValue(CInt64(123456789), widest, 1024, true);
    EXPECT_EQ(edge, tree().fontMetrics().horizontalAdvance(QString::fromStdString(widest)) + 2);
    const QRect big = ChartRow(sizeChart, Folder("Big"));
    bool black = false;
    // One pure black pixel is enough: smoothed glyph edges have in-between shades, which
    // PixelLetter reports as '.'.
    for (int x = 0; x < edge; ++x)
        for (int y = big.top(); y <= big.bottom(); ++y)
            black |= PixelLetter(image.pixel(x, y)) == 'k';
    EXPECT_TRUE(black);
}

TEST_F(ChartDrawing, UnderADarkThemeLabelsAxisAndMarksAreReadable)
{
    window.setPalette(DarkPalette());
    SetStats("Big", Totals(100000, 100000));
    SetStats("Half", Totals(50000, 50000));
    Exclude("Half");
    const QImage image = Render(sizeChart);
    const QColor background = DarkPalette().color(QPalette::Base);
    // Checked first because the contrasts below are measured against this colour; on a pane that
    // had stayed light they would say nothing about the dark theme.
    ASSERT_EQ(image.pixelColor(sizeChart->width() - 2, 1), background) << "the pane is dark";
    const QRect big = ChartRow(sizeChart, Folder("Big"));
    const QRect half = ChartRow(sizeChart, Folder("Half"));
    struct Part {
        const char* name;
        QRect box;
    };
    // Each box holds one part plus background, and InkContrast takes the strongest pixel, so
    // smoothed edges do not lower the result. The outline's box is a single pixel on the axis in
    // Big's row.
    const Part parts[] = {
        {"label", QRect(0, big.top(), sizeChart->m_labelWidth, big.height())},
        {"axis", QRect(Axis(sizeChart), 0, 1, sizeChart->height())},
        {"bar outline", QRect(Axis(sizeChart), big.center().y(), 1, 1)},
        {"Excluded mark", QRect(Axis(sizeChart) + 1, half.top(), 60, half.height())},
    };
    for (const Part& part : parts)
        EXPECT_GE(InkContrast(image, part.box, background), 4.5) << part.name;
    // The bars keep their own colours.
    EXPECT_EQ(Pixels(image, big.center().y(), Axis(sizeChart) + 2, Axis(sizeChart) + 4), "gg");
}

TEST(ToolbarImagesTest, UnderADarkThemeTheUnitLettersAreReadable)
{
    // The application palette is shared by the whole process, so it is put back at the end;
    // otherwise later tests would run dark.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    const QColor button = DarkPalette().color(QPalette::Button);
    for (int id : {Cmd::ID_USE_BYTES, Cmd::ID_USE_KBYTES, Cmd::ID_USE_MBYTES}) {
        QImage image(ToolbarImages::Draw(id).size(), QImage::Format_RGB32);
        // The pixmap is drawn over the button colour, so the contrast is that of the letters
        // against the toolbar's own background.
        image.fill(button);
        // The temporary painter is destroyed at the end of this statement, so the drawing is
        // finished before the pixels are read.
        QPainter(&image).drawPixmap(0, 0, ToolbarImages::Draw(id));
        EXPECT_GE(InkContrast(image, image.rect(), button), 4.5) << id;
    }
    QApplication::setPalette(before);
}

// In bytes a complete label has no suffix, so a running one ("...") is wider than its value
// complete: the column makes room for it.
TEST_F(ChartDrawing, ALabelOfAFolderStillScanningFitsTheColumn)
{
    sizeChart->SetChartUnit(1);
    // Big is still running and Half is complete, so the loop below formats one label of each kind,
    // passing on the row's own `complete` flag.
    SetStats("Big", Totals(999999999, 999999999), SCAN_RUNNING);
    SetStats("Half", Totals(10961392, 10961392));
    const QImage image = Render(sizeChart);
    for (const char* name : {"Big", "Half"}) {
        const CChartView::RowStats row = sizeChart->GetRowStats(view->Rows(), RowOf(Folder(name)));
        std::string label;
        sizeChart->FormatValue(row.Sum(), label, 1, row.complete);
        EXPECT_GE(sizeChart->m_labelWidth,
                  tree().fontMetrics().horizontalAdvance(QString::fromStdString(label)) + 2)
            << label;
        const QRect box = ChartRow(sizeChart, Folder(name));
        // The padding of 2 pixels keeps x 0 blank for a label that fits; ink there would mean that
        // its left part runs off the pane.
        EXPECT_EQ(FirstInkX(image, QRect(0, box.top(), 1, box.height())), -1)
            << name << ": not cut";
        EXPECT_EQ(FirstInkX(image, QRect(sizeChart->m_labelWidth, box.top(), 5, box.height())), -1);
    }
    // The room comes from the measured width, without the column having reached its maximum.
    EXPECT_FALSE(sizeChart->m_labelCapped);
}

// Beyond the column's maximum a label loses its left part; the bar's tooltip has the value.
TEST_F(ChartDrawing, LabelsWiderThanTheMaximumLoseTheirLeftPartAndTheTooltipHasThem)
{
    sizeChart->SetChartUnit(1);
    SetStats("Big", Totals(int64_t(1) << 61, int64_t(1) << 61), SCAN_RUNNING);
    const QImage image = Render(sizeChart);
    const QRect big = ChartRow(sizeChart, Folder("Big"));
    EXPECT_TRUE(sizeChart->m_labelCapped);
    // Labels are right-aligned, so one that is too wide runs out over the left edge and leaves ink
    // at x 0, while its right end still stops at the column, as the next check shows.
    EXPECT_EQ(FirstInkX(image, QRect(0, big.top(), 2, big.height())), 0)
        << "cut at the pane's edge";
    EXPECT_EQ(FirstInkX(image, QRect(sizeChart->m_labelWidth, big.top(), 5, big.height())), -1);
    QString tip;
    QRect rect;
    // Two pixels right of the axis is inside the bar whatever its length, as Big sets the scale
    // and fills the span.
    ASSERT_EQ(sizeChart->OnToolHitTest({Axis(sizeChart) + 2, MidY(sizeChart, "Big")}, tip, rect),
              1);
    // 2^61 is written out in full on the tooltip's last line; the dots mark a scan that is still
    // running.
    EXPECT_TRUE(tip.endsWith("\n2,305,843,009,213,693,952...")) << tip.toStdString();
}

TEST_F(ChartDrawing, RowsStayBesideTheirTreeRowsAfterExpandingAndScrolling)
{
    // The extra top-level rows give the tree enough height to scroll and fill the lower part of
    // the pane with rows that have a bar.
    for (int i = 0; i < 30; ++i) {
        std::string path = fixture / "Big/";
        view->AddRootItem(path);
    }
    SetStats("Big", Totals(100000, 100000));
    // Nest has a total but nothing of its own, so a collapsed Nest would have a bar and an
    // expanded one has none.
    SetStats("Nest", Totals(40000, 40000), Totals(0, 0, 0));
    SetStats("Nest/Inner", Totals(40000, 40000));
    FolderNode* nest = Folder("Nest");
    tree().SetExpanded(nest, true);
    // `settled` is a running sum that is not reset, so the target is the root's children, already
    // waited for in ExpandRoot, plus Nest's single child.
    ASSERT_TRUE(WaitFor([&] { return settled >= static_cast<int>(Root()->ChildCount()) + 1; }));
    tree().SetScrollRow(3);
    FolderNode* inner = Child(nest, "Inner");
    // Inner must still be in view after scrolling, or there would be no row to compare the charts
    // with.
    ASSERT_TRUE(tree().RowRect(inner).isValid());
    for (CChartView* chart : {sizeChart, fileChart}) {
        const QImage image = Render(chart);
        const QRect row = ChartRow(chart, inner);
        // Four pixels past the axis is inside the bar and clear of its left outline, so the column
        // of pixels crosses just the top and bottom lines. The filling is tested as not white
        // because the two charts need not share a colour.
        const int right = Axis(chart) + 4;
        // The bar fills the row but for a pixel at the top and bottom.
        EXPECT_EQ(PixelLetter(image.pixel(right, row.top())), 'w')
            << chart->metaObject()->className();
        EXPECT_EQ(PixelLetter(image.pixel(right, row.top() + 1)), 'k');
        EXPECT_NE(PixelLetter(image.pixel(right, row.top() + 2)), 'w');
        EXPECT_EQ(PixelLetter(image.pixel(right, row.bottom() - 1)), 'k');
        EXPECT_EQ(PixelLetter(image.pixel(right, row.bottom())), 'w');
        // The expanded Nest shows its own files only: no bar.
        EXPECT_EQ(Pixels(image, ChartRow(chart, nest).center().y(), Axis(chart), Axis(chart) + 2),
                  "kw");
    }
    // The first scrolled-in top-level Big row, far down, lines up too.
    const int rowHeight = tree().RowRect(Root()).height();
    // One row height above the bottom of the viewport there is a row whose middle line can be
    // read; the null check guards against the tree ending higher up.
    FolderNode* lastVisible =
        tree().HitTest(QPoint(0, tree().viewport()->height() - rowHeight));
    ASSERT_NE(lastVisible, nullptr);
    const QImage image = Render(sizeChart);
    const QRect row = ChartRow(sizeChart, lastVisible);
    EXPECT_EQ(Pixels(image, row.center().y(), Axis(sizeChart), Axis(sizeChart) + 2), "kg");
}

TEST_F(ChartDrawing, APartialRepaintDrawsOnlyTheRowsItCovers)
{
    SetStats("Big", Totals(100000, 100000));
    SetStats("Half", Totals(50000, 50000));
    SetStats("Third", Totals(33333, 33333));
    doc.UpdateChartViews();
    QImage image(sizeChart->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    sizeChart->OnPrepareDC(painter, nullptr);
    const QRect half = ChartRow(sizeChart, Folder("Half"));
    FolderNode* first = tree().FirstVisibleItem();
    const QRect firstRow = ChartRow(sizeChart, first);
    // The row range is open-ended and the pane is given whole, so the covered rectangle, Half's
    // row, is the one thing that limits the drawing. The last argument is the inset in percent,
    // none on screen.
    sizeChart->DrawChart(painter, view->Rows(), sizeChart->rect(), half, RowOf(first),
                         RowSource::kNoRow, firstRow.top(), firstRow.height(), 0);
    painter.end();
    for (const char* name : {"Big", "Half", "Third"}) {
        const QRect row = ChartRow(sizeChart, Folder(name));
        // The box ends just before the axis, so it tests the label alone; the pixel at axis + 3
        // below tests the bar.
        const bool drawn =
            FirstInkX(image, QRect(0, row.top(), Axis(sizeChart), row.height())) != -1;
        EXPECT_EQ(drawn, std::string(name) == "Half") << name;
        EXPECT_EQ(PixelLetter(image.pixel(Axis(sizeChart) + 3, MidY(sizeChart, name))),
                  std::string(name) == "Half" ? 'g' : 'w')
            << name;
    }
}

TEST_F(ChartDrawing, PaperRowsAreInsetAndStopAtTheLastRow)
{
    // Equal totals make each bar fill the span, so the right edge is known in advance, and rows
    // past the last one would be plainly visible if drawn.
    for (const char* name : {"Big", "Half", "Third", "Tiny", "Unscanned", "Left", "Nest"})
        SetStats(name, Totals(100000, 100000));
    doc.UpdateChartViews();
    QImage page(400, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    // Rows of 40 pixels from y 20; the 5% inset is 2 pixels, then the bar's 1-pixel gap. The
    // expanded root has no files of its own, so rows 1 and 2 alone have bars.
    FolderNode* first = Root();
    // Two steps from the root give rows 0 to 2. The children after them have statistics too, so
    // their blank rows show that drawing stops at `last`.
    FolderNode* last = tree().NextVisibleItem(tree().NextVisibleItem(first));
    sizeChart->DrawChart(painter, view->Rows(), QRect(10, 10, 380, 380), QRect(10, 10, 380, 380),
                         RowOf(first), RowOf(last), 20, 40, 5);
    painter.end();
    // The page rectangle begins at x 10, which shifts the axis by that much against the pane. The
    // label width is read after drawing, when it belongs to this page.
    const int axis = 10 + sizeChart->m_labelWidth + 5;
    EXPECT_EQ(PixelLetter(page.pixel(axis, 10)), 'k');
    // The axis runs the full height of the rectangle, past the last row: from y 10 to 10 + 380 - 1
    // = 389.
    EXPECT_EQ(PixelLetter(page.pixel(axis, 389)), 'k');
    for (int k = 0; k < 8; ++k) {
        const int top = 20 + 40 * k;
        const bool drawn = k == 1 || k == 2;
        EXPECT_EQ(PixelLetter(page.pixel(axis + 3, top + 20)), drawn ? 'g' : 'w') << k;
        if (!drawn) continue;
        // For k = 1 the row starts at y 60: 60 and 61 are the inset, 62 the gap, 63 the outline.
        // From below, 99 and 98 are the inset, 97 the gap and 96 the outline.
        EXPECT_EQ(PixelLetter(page.pixel(axis + 3, top + 2)), 'w') << k;
        EXPECT_EQ(PixelLetter(page.pixel(axis + 3, top + 3)), 'k') << k;
        EXPECT_EQ(PixelLetter(page.pixel(axis + 3, top + 36)), 'k') << k;
        EXPECT_EQ(PixelLetter(page.pixel(axis + 3, top + 37)), 'w') << k;
        // The rectangle's last column is 389 and the bar ends one pixel short of it, at 388, as on
        // screen.
        EXPECT_EQ(PixelLetter(page.pixel(380 + 10 - 2, top + 20)), 'k') << "the bar's right edge";
    }
}

TEST_F(ChartDrawing, ScrollingMovesThePixelsAndPaintsOnlyTheUncoveredStrip)
{
    for (int i = 0; i < 40; ++i) {
        std::string path = fixture / "Big/";
        view->AddRootItem(path);
    }
    SetStats("Big", Totals(100000, 100000));
    Render(sizeChart);
    // Brings the pane up to date before the spy is installed, so that paints left over from the
    // set-up are not counted as caused by scrolling.
    sizeChart->repaint();
    struct PaintSpy : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            // Returning false lets the event go on to the pane, which still paints itself.
            return false;
        }
    } spy;
    sizeChart->installEventFilter(&spy);
    tree().SetScrollRow(2);
    ASSERT_TRUE(WaitFor([&] { return !spy.painted.isEmpty(); }));
    // Handles events still queued after the first paint, so a further repaint of a larger area
    // would be included.
    QCoreApplication::processEvents();
    sizeChart->removeEventFilter(&spy);
    const int rowHeight = tree().RowRect(tree().FirstVisibleItem()).height();
    const QRect strip = spy.painted.boundingRect();
    // A full repaint would make the bounding box as high as the pane instead of two rows.
    EXPECT_EQ(strip.height(), 2 * rowHeight) << "two rows uncovered at the bottom";
    EXPECT_EQ(strip.bottom(), sizeChart->height() - 1);
}

TEST_F(ChartDrawing, AfterScrollingThePaneShowsWhatAWholeRepaintWould)
{
    // Rows of different lengths, so that a pane moved by the wrong distance cannot pass.
    for (int i = 0; i < 30; ++i) {
        std::string path = fixture / (std::string(i % 2 ? "Half" : "Third") + "/");
        view->AddRootItem(path);
    }
    SetStats("Big", Totals(100000, 100000));
    SetStats("Half", Totals(50000, 50000));
    SetStats("Third", Totals(20000, 20000));
    SetStats("Tiny", Totals(70000, 90000));
    doc.UpdateChartViews();
    // The steps below lead from row 0 to rows 3, 5 and 1, so the tree must be able to scroll to 5;
    // a clamped step would move by less than intended.
    ASSERT_TRUE(WaitFor([&] { return tree().verticalScrollBar()->maximum() >= 5; }));
    sizeChart->repaint();
    for (int rows : {3, 2, -4}) {
        tree().SetScrollRow(tree().ScrollRow() + rows);
        QCoreApplication::processEvents();
        // What the window shows now: the pane's pixels moved plus the strip painted afresh.
        QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        // The screenshot covers the whole window, so the pane is cut out at its position there.
        // Both images are brought to the same format because they are compared as a whole.
        const QPoint at = sizeChart->mapTo(&window, QPoint(0, 0));
        shown = shown.copy(QRect(at, sizeChart->size())).convertToFormat(QImage::Format_RGB32);
        // grab() has the pane draw itself completely, independent of the pixels moved on screen.
        const QImage whole = sizeChart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shown == whole) << "scrolled by " << rows << " rows";
    }
}

TEST_F(ChartDrawing, APaneNarrowerThanItsLabelsDrawsNoBarsAndHitsNothing)
{
    SetStats("Big", Totals(123456789, 123456789));
    SetStats("Half", Totals(50000, 60000), SCAN_RUNNING);
    // The second pane is the size chart; the four widths add up to the window's 1000 pixels.
    window.setSizes({200, 30, 385, 385});
    ASSERT_LE(sizeChart->width(), 30);
    const QImage image = Render(sizeChart);
    ASSERT_LE(Span(sizeChart), 0) << "the labels take the whole pane";
    for (const char* name : {"Big", "Half"}) {
        const int y = MidY(sizeChart, name);
        const std::string line = Pixels(image, y, 0, image.width());
        EXPECT_EQ(line.find_first_of("gy"), std::string::npos) << name;
        std::string path;
        QRect rect;
        // Tries each x of the pane, labels included, since a span of zero or less could otherwise
        // produce a rectangle that still contains some point.
        for (int x = 0; x < sizeChart->width(); ++x)
            EXPECT_FALSE(sizeChart->HitTestBar({x, y}, path, rect)) << name << " x " << x;
    }
}

TEST_F(ChartDrawing, AScanCountingRealAllocationChartsSparseFilesAtWhatTheyTake)
{
    // A 1 GiB file of holes behind one written byte takes a block or so; 20,000 written bytes
    // take more than that, so their folder's bar is the longer one.
    const std::string sparse = PathOf("Big/holes");
    {
        // The inner block closes the stream, so the byte is written before the file is extended.
        std::ofstream(sparse, std::ios::binary) << 'x';
    }
    std::filesystem::resize_file(sparse, uint64_t(1) << 30);
    fixture.DenseFile("Half/dense", 20000);
    struct stat holes {}, dense {};
    ASSERT_EQ(stat(sparse.c_str(), &holes), 0);
    ASSERT_EQ(stat(PathOf("Half/dense").c_str(), &dense), 0);
    // st_blocks counts units of 512 bytes on Linux, whatever the block size of the file system.
    const uint64_t holesTake = uint64_t(holes.st_blocks) * 512;
    const uint64_t denseTakes = uint64_t(dense.st_blocks) * 512;
    if (holesTake >= denseTakes) GTEST_SKIP() << "this file system does not keep holes";
    // Set before the scan starts, because the scan is what fills in the allocated sizes checked
    // below.
    doc.m_actualAllocation = 1;
    WorkerHandle scan = doc.StartScan(fixture.Path());
    ASSERT_TRUE(scan.IsValid());
    scan.Wait();
    const QImage image = Render(sizeChart);
    const CChartView::RowStats big = sizeChart->GetRowStats(view->Rows(), RowOf(Folder("Big")));
    EXPECT_EQ(big.series0.Bits(), holesTake) << "green: what the file takes, not its size";
    EXPECT_EQ(big.series1.Bits(), 0u) << "allocated below the size: no overhead";
    const CChartView::RowStats half = sizeChart->GetRowStats(view->Rows(), RowOf(Folder("Half")));
    EXPECT_EQ(half.series0.Bits(), 20000u);
    // With 4096-byte blocks, 20000 bytes take five of them, 20480 bytes, which leaves 480 as
    // overhead.
    EXPECT_EQ(half.series1.Bits(), denseTakes - 20000u) << "yellow: what allocation adds";
    // The sparse file's 1 GiB would dwarf everything if its size counted. The dense folder sets
    // the scale instead, so its bar fills the span.
    EXPECT_EQ(sizeChart->m_maxScale.Bits(), denseTakes) << "the scale counts what files take";
    std::string label;
    sizeChart->FormatValue(big.Sum(), label, 1, true);
    EXPECT_EQ(label, FormatValue(CInt64::FromBits(holesTake), 1, true, ""));
    const int length = Length(sizeChart, denseTakes);
    const int files = Length(sizeChart, 20000);
    EXPECT_EQ(Pixels(image, MidY(sizeChart, "Half"), Axis(sizeChart), Axis(sizeChart) + length + 1),
              "k" + std::string(files - 2, 'g') + "k" + std::string(length - files - 1, 'y') + "kw");
}

}  // namespace
