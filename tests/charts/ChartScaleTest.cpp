// SPDX-License-Identifier: GPL-3.0-or-later

// The rows a chart charts and its scale: which totals a row stands for, what counts toward the
// two maxima, and when the cached scale is taken again.
#include "ChartHarness.h"

namespace {

using Pair = std::pair<uint64_t, uint64_t>;

class ChartScale : public ChartHarness {
protected:
    void SetUp() override
    {
        ChartHarness::SetUp();
        ShowWindow();
    }
    Pair Scale(CChartView* chart)
    {
        CInt64 maxScale;
        CInt64 maxLabel;
        chart->ComputeScale(view->Rows(), maxScale, maxLabel);
        return {maxScale.Bits(), maxLabel.Bits()};
    }
};

TEST_F(ChartScale, ATreeWithoutItemsHasNoScale)
{
    tree().DeleteAllItems();
    EXPECT_EQ(Scale(sizeChart), Pair(0, 0));
}

TEST_F(ChartScale, ExpandedRowsStandForTheirOwnFilesCollapsedOnesForEverything)
{
    SetStats("", Totals(900000, 1000000), Totals(0, 0, 0));
    EXPECT_EQ(Scale(sizeChart), Pair(1000000, 1000000)) << "collapsed: the total";
    ExpandRoot();
    SetStats("Big", Totals(3000, 4096));
    const CChartView::RowStats root = sizeChart->GetRowStats(view->Rows(), RowOf(Root()));
    EXPECT_EQ(root.Sum().Bits(), 0u) << "expanded: only its own files, here none";
    EXPECT_TRUE(root.hasLabel && root.complete);
    // The expansion's update notification invalidated the cache.
    EXPECT_EQ(Scale(sizeChart), Pair(4096, 4096));
}

TEST_F(ChartScale, ExcludedRowsSizeTheLabelsButNotTheBars)
{
    ExpandRoot();
    SetStats("Big", Totals(8000, 8192));
    SetStats("Half", Totals(4000, 4096));
    Exclude("Big");
    doc.UpdateChartViews();
    EXPECT_EQ(Scale(sizeChart), Pair(4096, 8192));
    Exclude("Half");
    doc.UpdateChartViews();
    EXPECT_EQ(Scale(sizeChart), Pair(0, 8192)) << "every scanned row excluded";
}

TEST_F(ChartScale, RowsWithoutRecordsOrWithBothOptionsOffCountAsZero)
{
    ExpandRoot();
    const CChartView::RowStats unscanned = sizeChart->GetRowStats(view->Rows(), RowOf(Folder("Unscanned")));
    EXPECT_FALSE(unscanned.hasLabel);
    EXPECT_FALSE(unscanned.complete);
    EXPECT_EQ(unscanned.Sum().Bits(), 0u);
    SetStats("Big", Totals(8000, 8192), SCAN_RUNNING);
    const CChartView::RowStats running = sizeChart->GetRowStats(view->Rows(), RowOf(Folder("Big")));
    EXPECT_TRUE(running.hasLabel);
    EXPECT_FALSE(running.complete);
    doc.m_showFileSizes = 0;
    doc.m_showClusterOverhead = 0;
    doc.UpdateChartViews();
    EXPECT_EQ(Scale(sizeChart), Pair(0, 0));
}

TEST_F(ChartScale, EachChartHasItsOwnScale)
{
    ExpandRoot();
    SetStats("Big", Totals(8000, 8192, 2));
    SetStats("Half", Totals(100, 4096, 40));
    EXPECT_EQ(Scale(sizeChart).first, 8192u);
    EXPECT_EQ(Scale(fileChart).first, 40u);
}

// The first chart to rescale takes the other shown, stale charts along in its pass over the
// rows, each with the scale its own pass would have given; a hidden chart waits for its own.
TEST_F(ChartScale, OnePassRescalesEveryShownStaleChartWithItsOwnValues)
{
    ExpandRoot();
    SetStats("Big", Totals(8000, 8192, 2));
    SetStats("Half", Totals(100, 4096, 40));
    doc.UpdateChartViews();
    for (CChartView* chart : Charts()) EXPECT_FALSE(chart->m_layoutValid);
    EXPECT_EQ(Scale(sizeChart).first, 8192u);
    EXPECT_TRUE(fileChart->m_layoutValid);
    EXPECT_TRUE(dateChart->m_layoutValid);
    EXPECT_EQ(fileChart->m_maxScale.Bits(), 40u) << "the files' own maximum";
    const uint64_t dateScale = dateChart->m_maxScale.Bits();
    dateChart->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(Scale(dateChart).first, dateScale) << "its own pass gives the same";

    fileChart->hide();
    doc.UpdateChartViews();
    EXPECT_EQ(Scale(sizeChart).first, 8192u);
    EXPECT_FALSE(fileChart->m_layoutValid);
    EXPECT_EQ(Scale(fileChart).first, 40u);
}

TEST_F(ChartScale, TheCacheLastsUntilAnUpdateOrANewLayoutGeneration)
{
    ExpandRoot();
    FolderStatsRef big = SetStats("Big", Totals(8000, 8192));
    EXPECT_EQ(Scale(sizeChart).first, 8192u);
    EXPECT_TRUE(sizeChart->m_layoutValid);
    // A growing record alone does not move the scale until something says the layout changed.
    big->total.Add(Totals(8192, 8192, 0));
    EXPECT_EQ(Scale(sizeChart).first, 8192u) << "cached";
    // A scan thread adding a folder only bumps the generation; the chart notices by itself.
    doc.MarkChartLayoutsStale();
    EXPECT_EQ(Scale(sizeChart).first, 16384u);
    big->total.Add(Totals(8192, 8192, 0));
    sizeChart->OnUpdate(nullptr, 0, nullptr);
    EXPECT_FALSE(sizeChart->m_layoutValid);
    EXPECT_EQ(Scale(sizeChart).first, 24576u);
    // The unit does not touch the cache.
    sizeChart->SetChartUnit(1);
    EXPECT_TRUE(sizeChart->m_layoutValid);
}

TEST_F(ChartScale, ARecordReplacedRemovedOrAddedIsSeenAtTheNextWalk)
{
    ExpandRoot();
    SetStats("Big", Totals(8000, 8192));
    SetStats("Half", Totals(4000, 4096));
    EXPECT_EQ(Scale(sizeChart), Pair(8192, 8192));
    // A rescan stores a fresh record under the same path; the old one must not be charted.
    SetStats("Big", Totals(1000, 1024));
    doc.UpdateChartViews();
    EXPECT_EQ(Scale(sizeChart), Pair(4096, 4096)) << "replaced";
    ASSERT_TRUE(doc.RemoveFolderStats(PathOf("Half/")));
    doc.UpdateChartViews();
    EXPECT_EQ(Scale(sizeChart), Pair(1024, 1024)) << "removed";
    EXPECT_FALSE(sizeChart->GetRowStats(view->Rows(), RowOf(Folder("Half"))).hasLabel);
    SetStats("Tiny", Totals(20000, 20480));
    doc.UpdateChartViews();
    EXPECT_EQ(Scale(sizeChart), Pair(20480, 20480)) << "added where there was none";
    // Every chart sees the same records.
    EXPECT_EQ(Scale(fileChart), Pair(1, 1));
    doc.OnNewDocument();
    doc.UpdateChartViews();
    EXPECT_EQ(Scale(sizeChart), Pair(0, 0)) << "a new session has no statistics";
}

TEST_F(ChartScale, SparseFilesCountWhatTheyTakeWithoutANegativeOverhead)
{
    // Allocation as the file system reports it can lie below the files' size (holes,
    // compression): such a folder counts what its files take, so the scale, the labels and the
    // bars agree with the disk.
    doc.m_actualAllocation = 1;
    ExpandRoot();
    SetStats("Big", Totals(1000000, 8192));
    SetStats("Half", Totals(300000, 409600));
    const CChartView::RowStats sparse = sizeChart->GetRowStats(view->Rows(), RowOf(Folder("Big")));
    EXPECT_EQ(sparse.series0.Bits(), 8192u);
    EXPECT_EQ(sparse.series1.Bits(), 0u);
    EXPECT_EQ(Scale(sizeChart), Pair(409600, 409600));
    std::string label;
    sizeChart->FormatValue(sparse.Sum(), label, sizeChart->m_unit, true);
    EXPECT_EQ(label, "8 K");
    // Only the overhead shown: a sparse folder has none, and no bar.
    doc.m_showFileSizes = 0;
    doc.UpdateChartViews();
    EXPECT_EQ(Scale(sizeChart), Pair(409600 - 300000, 409600 - 300000));
    EXPECT_EQ(sizeChart->GetRowStats(view->Rows(), RowOf(Folder("Big"))).Sum().Bits(), 0u);
}

TEST_F(ChartScale, ATreeLowerThanOneRowGivesNoScaleAndTriesAgainLater)
{
    SetStats("", Totals(900000, 1000000));
    // A pane may be made lower than its widgets would like (a short main window).
    tree().setMinimumHeight(1);
    for (int i = 0; i < window.count(); ++i) window.widget(i)->setMinimumHeight(1);
    window.setMinimumHeight(1);
    window.resize(1000, 8);
    ASSERT_TRUE(
        WaitFor([&] { return tree().viewport()->height() < tree().RowRect(Root()).height(); }));
    sizeChart->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(Scale(sizeChart), Pair(0, 0));
    EXPECT_FALSE(sizeChart->m_layoutValid);
    window.resize(1000, 400);
    ASSERT_TRUE(WaitFor([&] { return tree().viewport()->height() > 100; }));
    EXPECT_EQ(Scale(sizeChart).first, 1000000u);
}

TEST_F(ChartScale, TheScaleCoversRowsScrolledOutOfView)
{
    ExpandRoot();
    SetStats("Big", Totals(8000, 8192));
    for (int i = 0; i < 40; ++i) {
        std::string path = fixture / ("Tiny/");
        view->AddRootItem(path);
    }
    SetStats("Tiny", Totals(10, 100));
    // The tree lays out its new rows, and with them its scroll range, from the event loop.
    ASSERT_TRUE(WaitFor([&] {
        tree().SetScrollRow(20);
        return tree().FirstVisibleItem() != Root();
    }));
    doc.UpdateChartViews();
    EXPECT_EQ(Scale(sizeChart).first, 8192u) << "Big's row lies above the window";
}

}  // namespace
