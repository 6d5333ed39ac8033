// SPDX-License-Identifier: GPL-3.0-or-later

// The extra chart columns: switched on to the right, off with their view, check marks, widths,
// the active pane, and the export's Files column.
#include <gtest/gtest.h>

#include "ShellHarness.h"
#include "charts/CChartView.h"
#include "charts/CDorvaneSplitter.h"
#include "resources/CommandIds.h"

namespace {

// Runs the chart commands through the frame's router and checks what they leave behind: the
// splitter's panes from left to right, the check marks, the document's views, the widths and the
// active pane. SetUp starts the program without a splash and waits for a shown frame of fixed
// size, so a test begins with the tree and the size chart laid out. The commands are toggles, so
// within a test the outcome of one depends on those run before it.
class ChartColumnsTest : public ShellHarness {
  protected:
    void SetUp() override
    {
        ShellHarness::SetUp();
        Start({"-Embedding"});
        frame()->resize(1000, 600);
        frame()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
    }
    QStringList Columns() const
    {
        QStringList names;
        CDorvaneSplitter* splitter = frame()->Splitter();
        for (int i = 0; i < splitter->GetColumnCount(); ++i)
            names << ViewClass::NameOf(splitter->GetPane(0, i));
        return names;
    }
    void Run(int id) { frame()->Router().Execute(id); }
    bool ExportHasFilesColumn()
    {
        // The callback may be unset, so it is tested before it is called; an unset one counts as
        // no Files column.
        return tree()->m_isFileCountShown && tree()->m_isFileCountShown();
    }
};

}  // namespace

TEST_F(ChartColumnsTest, StartsWithTheTreeAndTheSizeChartOnly)
{
    EXPECT_EQ(Columns(), QStringList({"CDorvaneView", "CChartView"}));
    EXPECT_FALSE(Checked(Cmd::ID_SHOW_FILE_COUNT));
    EXPECT_FALSE(Checked(Cmd::ID_SHOW_LATEST_FILE_DATE));
    EXPECT_EQ(frame()->FindChartPane("CChartFileCount"), -1);
    EXPECT_EQ(frame()->FindChartPane("cchartview"), -1) << "names compare exactly";
    EXPECT_EQ(doc()->Views().size(), 2u) << "the removed charts left the document";
}

TEST_F(ChartColumnsTest, ChartsAreAddedToTheRightAndRemovedInAnyOrder)
{
    struct Step {
        int command;
        QStringList columns;
        bool fileCountChecked, lastDateChecked;
    };
    // Each step starts from the columns the step before left. A chart joins at the right end, not
    // at a fixed place: the last-date chart stands before the file-count chart after step 2, but
    // behind it after step 4, having been switched off and on again.
    const Step steps[] = {
        {Cmd::ID_SHOW_LATEST_FILE_DATE,
         {"CDorvaneView", "CChartView", "CChartLastDate"},
         false,
         true},
        {Cmd::ID_SHOW_FILE_COUNT,
         {"CDorvaneView", "CChartView", "CChartLastDate", "CChartFileCount"},
         true,
         true},
        {Cmd::ID_SHOW_LATEST_FILE_DATE,
         {"CDorvaneView", "CChartView", "CChartFileCount"},
         true,
         false},
        {Cmd::ID_SHOW_LATEST_FILE_DATE,
         {"CDorvaneView", "CChartView", "CChartFileCount", "CChartLastDate"},
         true,
         true},
        {Cmd::ID_SHOW_FILE_COUNT, {"CDorvaneView", "CChartView", "CChartLastDate"}, false, true},
        {Cmd::ID_SHOW_LATEST_FILE_DATE, {"CDorvaneView", "CChartView"}, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(Columns().join(",").toStdString());
        EXPECT_TRUE(frame()->Router().QueryState(step.command).IsEnabled());
        Run(step.command);
        EXPECT_EQ(Columns(), step.columns);
        EXPECT_EQ(Checked(Cmd::ID_SHOW_FILE_COUNT), step.fileCountChecked);
        EXPECT_EQ(Checked(Cmd::ID_SHOW_LATEST_FILE_DATE), step.lastDateChecked);
        EXPECT_EQ(ExportHasFilesColumn(), step.fileCountChecked) << "the export follows the pane";
        // The tree is a view too, so there is one view per column; a chart taken from the splitter
        // but left in the document would show here.
        EXPECT_EQ(doc()->Views().size(), static_cast<size_t>(step.columns.size()));
    }
}

TEST_F(ChartColumnsTest, TheNewChartFillsTheRestAndTheOneBeforeFallsBackToItsRequestedWidth)
{
    CDorvaneSplitter* splitter = frame()->Splitter();
    const int total = splitter->width();
    const int handle = splitter->handleWidth();
    Run(Cmd::ID_SHOW_FILE_COUNT);
    QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 3);
    // Integer division gives 266. The frame is 1000 wide by now, so this is not a third of its
    // present width.
    EXPECT_EQ(sizes[0], 800 / 3) << "the tree keeps its third";
    EXPECT_EQ(sizes[1], splitter->IdealWidth(1)) << "the size chart at its requested width";
    EXPECT_EQ(sizes[2], total - sizes[0] - sizes[1] - 2 * handle) << "the new chart takes the rest";
    Run(Cmd::ID_SHOW_LATEST_FILE_DATE);
    sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 4);
    EXPECT_EQ(sizes[2], 20) << "the file-count chart narrows to the width it asked for";
    EXPECT_EQ(sizes[3], total - sizes[0] - sizes[1] - sizes[2] - 3 * handle);
}

TEST_F(ChartColumnsTest, SwitchingOffTheActiveChartActivatesThePaneToItsRight)
{
    Run(Cmd::ID_SHOW_FILE_COUNT);
    Run(Cmd::ID_SHOW_LATEST_FILE_DATE);
    CDorvaneSplitter* splitter = frame()->Splitter();
    // Pane 2 is the file-count chart and pane 3 the last-date chart, which moves into place 2 when
    // its neighbour goes.
    frame()->SetActiveView(splitter->GetPane(0, 2));
    Run(Cmd::ID_SHOW_FILE_COUNT);
    EXPECT_EQ(ViewClass::NameOf(frame()->GetActiveView()), "CChartLastDate");
    // The right-most: the tree takes over.
    Run(Cmd::ID_SHOW_LATEST_FILE_DATE);
    // The size chart on the left is passed over: with nothing to the right, pane 0 becomes active.
    EXPECT_EQ(frame()->GetActiveView(), splitter->GetPane(0, 0));
}

TEST_F(ChartColumnsTest, ASwitchedOnChartIsFreshAndReady)
{
    Run(Cmd::ID_SHOW_FILE_COUNT);
    auto* chart = qobject_cast<CChartView*>(frame()->Splitter()->GetPane(0, 2));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetDocument(), doc()) << "joined the program's document";
    EXPECT_EQ(chart->m_unit, 1u);
    EXPECT_TRUE(chart->testAttribute(Qt::WA_AlwaysShowToolTips)) << "its initial update ran";
}

TEST_F(ChartColumnsTest, NoCommandSwitchesTheSizeChartOff)
{
    for (int id : {Cmd::ID_SHOW_FILE_COUNT, Cmd::ID_SHOW_LATEST_FILE_DATE}) {
        // The first run switches the chart on and the second off, so both directions are tried.
        Run(id);
        Run(id);
    }
    EXPECT_EQ(frame()->FindChartPane("CChartView"), 1);
}
