// SPDX-License-Identifier: GPL-3.0-or-later

// The tree's and the document's commands on the route, and the coupling with the chart panes.
#include "TreeHarness.h"
#include "resources/CommandIds.h"

namespace {

using TreeCommands = TreeHarness;

// Sends the tree's and the document's commands through the frame's router and checks that the
// chart pane keeps up with the tree. Which pane is active decides what is available: the commands
// listed here are enabled with the tree active and disabled with a chart active, while the
// document's own work from both. An action's enabled state is read after UpdateAllActions, whereas
// QueryState answers directly. Effects on the chart are seen in its update count, its unit and its
// scrolled pixels.
const int kTreeCommands[] = {
    Cmd::ID_INCLUDE_IN_CHART, Cmd::ID_EXCLUDE_FROM_CHART, Cmd::ID_START_FOLDER_SCAN,
    Cmd::ID_REFRESH,          Cmd::ID_EXPLORE_FOLDER,     Cmd::ID_DELETE_FOLDER,
    Cmd::ID_EXPORT,           Cmd::ID_SORT_FILE_SIZE,     Cmd::ID_SORT_FILE_COUNT,
    Cmd::ID_SORT_DAYS_OLD,    Cmd::ID_SORT_NAME,          Cmd::ID_SORT_TOTAL_SIZE,
};

TEST_F(TreeCommands, TreeCommandsShowDisabledWhileAChartPaneIsActive)
{
    ShowWindow();
    for (int id : kTreeCommands) frame.Router().Action(id);
    QTest::mouseClick(chart, Qt::LeftButton);
    // The frame may switch its active view some time after the click, so the states are not read
    // before it has.
    ASSERT_TRUE(WaitFor([&] { return frame.GetActiveView() == chart; }));
    frame.Router().UpdateAllActions();
    for (int id : kTreeCommands) EXPECT_FALSE(frame.Router().Action(id)->isEnabled()) << id;
    // The document's commands stay on the route.
    EXPECT_TRUE(frame.Router().QueryState(Cmd::ID_SHOW_FILE_SIZES).IsEnabled());

    QTest::mouseClick(tree().viewport(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return frame.GetActiveView() == view; }));
    frame.Router().UpdateAllActions();
    // Enabled even with nothing selected.
    for (int id : kTreeCommands) EXPECT_TRUE(frame.Router().Action(id)->isEnabled()) << id;
}

TEST_F(TreeCommands, DisplayOptionsToggleAndShowTheirCheckMarks)
{
    for (int id : {Cmd::ID_SHOW_CLUSTER_OVERHEAD, Cmd::ID_SHOW_FILE_SIZES}) {
        // Both options start switched on, so a single run turns each off, and the chart must
        // update exactly once for it.
        EXPECT_TRUE(frame.Router().QueryState(id).IsChecked()) << id;
        const int updates = chart->UpdateCount();
        frame.Router().Execute(id);
        EXPECT_FALSE(frame.Router().QueryState(id).IsChecked()) << id;
        EXPECT_EQ(chart->UpdateCount(), updates + 1) << "the charts catch up";
    }
    EXPECT_EQ(doc.m_showClusterOverhead, 0u);
    EXPECT_EQ(doc.m_showFileSizes, 0u);
    // Run a second time it comes back on, so the command toggles and does not merely clear.
    frame.Router().Execute(Cmd::ID_SHOW_FILE_SIZES);
    EXPECT_EQ(doc.m_showFileSizes, 1u);
}

// A unit command and the bytes in one unit that the chart must then hold: 1, 1024 or 1024 * 1024 =
// 1048576.
struct UnitCase {
    int command;
    uint32_t unit;
};

// GoogleTest finds this through the namespace of UnitCase and uses it in messages, where it would
// otherwise print the raw bytes of the struct.
void PrintTo(const UnitCase& c, std::ostream* os)
{
    *os << c.command;
}

class UnitCommands : public TreeHarness, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(UnitCommands, SetTheSizeChartsUnitAndCheckOnlyThatOne)
{
    frame.Router().Execute(GetParam().command);
    EXPECT_EQ(chart->m_unit, GetParam().unit);
    for (int id : {Cmd::ID_USE_BYTES, Cmd::ID_USE_KBYTES, Cmd::ID_USE_MBYTES}) {
        const CommandUpdate state = frame.Router().QueryState(id);
        EXPECT_TRUE(state.IsEnabled());
        EXPECT_EQ(state.IsChecked(), id == GetParam().command) << id;
    }
}

// The unit becomes the end of the test's name, so each case needs a different one.
INSTANTIATE_TEST_SUITE_P(Units, UnitCommands,
                         ::testing::Values(UnitCase{Cmd::ID_USE_BYTES, 1},
                                           UnitCase{Cmd::ID_USE_KBYTES, 1024},
                                           UnitCase{Cmd::ID_USE_MBYTES, 1048576}),
                         [](const auto& info) { return std::to_string(info.param.unit); });

TEST_F(TreeCommands, UnitCommandsWithoutASizeChartDoNothing)
{
    // The harness's pointer is cleared with the pane, so that nothing reaches the deleted widget
    // through it.
    delete chart;
    chart = nullptr;
    // The command still counts as handled with no chart to change.
    EXPECT_TRUE(frame.Router().Execute(Cmd::ID_USE_BYTES));
    EXPECT_FALSE(frame.Router().QueryState(Cmd::ID_USE_KBYTES).IsChecked());
}

TEST_F(TreeCommands, RecalcAllStaysDisabledAndPrintEndsAtTheDocument)
{
    EXPECT_FALSE(frame.Router().QueryState(Cmd::ID_RECALC_ALL).IsEnabled());
    // With the chart active the print command starts from that pane, not from the tree.
    frame.SetActiveView(chart);
    EXPECT_TRUE(frame.Router().QueryState(Cmd::ID_FILE_PRINT).IsEnabled());
    EXPECT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    // The document hands the command to the tree, which prints as from its own pane.
    EXPECT_EQ(printDialogs.printDialogs, 1);
}

TEST_F(TreeCommands, ExpandingAndCollapsingUpdateTheChartsOnly)
{
    const int updates = chart->UpdateCount();
    tree().SetExpanded(Root(), true);
    EXPECT_EQ(chart->UpdateCount(), updates + 1);
    // Expanding changes which rows are visible, so the chart's layout no longer holds.
    EXPECT_FALSE(chart->m_layoutValid);
    tree().SetExpanded(Root(), false);
    EXPECT_EQ(chart->UpdateCount(), updates + 2);
    EXPECT_EQ(CDorvaneView::Of(&doc), view);
    EXPECT_EQ(doc.GetChartView(), chart);
}

TEST_F(TreeCommands, ChartPanesScrollWithTheTree)
{
    // Sixty more rows make the tree taller than its window, or there would be nothing to scroll.
    // No folders are made for them on disk.
    for (int i = 0; i < 60; ++i) {
        std::string path = fixture / ("extra" + std::to_string(i));
        view->AddRootItem(path);
    }
    ShowWindow();
    FolderNode* first = tree().FirstVisibleItem();
    // The distance between the tops of two neighbouring rows, measured before any scrolling.
    const int rowHeight = tree().RowRect(tree().NextVisibleItem(first)).top() - tree().RowRect(first).top();
    ASSERT_GT(rowHeight, 0);
    tree().SetScrollRow(3);
    EXPECT_EQ(chart->ScrolledPixels(), -3 * rowHeight) << "up by three rows";
    tree().SetScrollRow(1);
    // The pixels give the position, not the last step: going from row 3 back to row 1 leaves minus
    // one row height, not plus two.
    EXPECT_EQ(chart->ScrolledPixels(), -1 * rowHeight);
}

TEST_F(TreeCommands, ARowsItemIsFoundAndToggledFromTheChart)
{
    ShowWindow();
    // The root stays in the first row when it opens and closes, so this one rectangle serves both
    // toggles.
    const QRect rootRow = tree().RowRect(Root());
    EXPECT_EQ(view->ItemAtRow(rootRow.center().y()), Root());
    const int updates = chart->UpdateCount();
    ASSERT_TRUE(view->ToggleItemAtRow(rootRow.center().y()));
    EXPECT_TRUE(Root()->IsExpanded());
    EXPECT_EQ(Root()->ChildCount(), 3) << "first expansion lists the subfolders";
    EXPECT_EQ(tree().SelectedItem(), Root());
    EXPECT_GT(chart->UpdateCount(), updates);
    ASSERT_TRUE(view->ToggleItemAtRow(rootRow.center().y()));
    EXPECT_FALSE(Root()->IsExpanded());
    // The root is collapsed again by now, so the lowest pixel of the viewport lies below the last
    // row.
    const int belowLast = tree().viewport()->height() - 1;
    EXPECT_EQ(view->ItemAtRow(belowLast), nullptr);
    EXPECT_FALSE(view->ToggleItemAtRow(belowLast));
}

}  // namespace
