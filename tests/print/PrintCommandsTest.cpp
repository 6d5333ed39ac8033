// SPDX-License-Identifier: GPL-3.0-or-later

// The print commands along the command route: which pane may print and preview, and what
// each command asks of the user.
#include <gtest/gtest.h>

#include <filesystem>

#include "PrintHarness.h"
#include "resources/CommandIds.h"

namespace {

using PrintCommands = PrintHarness;

struct PaneCase {
    const char* name;
    int pane;  // 0 the tree, 1 the size chart, 2 the file-count chart
    bool preview;
};

class PrintCommandsByPane : public PrintHarness, public ::testing::WithParamInterface<PaneCase> {
protected:
    View* Pane(int index) { return doc.GetView(static_cast<size_t>(index)); }
};

TEST_P(PrintCommandsByPane, PreviewOnlyFromTheTreePrintAndSetupFromEveryPane)
{
    const PaneCase& pane = GetParam();
    MakeTree(3);
    frame.SetActiveView(Pane(pane.pane));
    CommandRouter& router = frame.Router();
    EXPECT_EQ(router.QueryState(Cmd::ID_FILE_PRINT_PREVIEW).IsEnabled(), pane.preview);
    EXPECT_TRUE(router.QueryState(Cmd::ID_FILE_PRINT).IsEnabled());
    EXPECT_TRUE(router.QueryState(Cmd::ID_FILE_PRINT_SETUP).IsEnabled());

    ASSERT_TRUE(router.Execute(Cmd::ID_FILE_PRINT_SETUP));
    EXPECT_EQ(dialogs.pageSetupDialogs, 1);
    // Every pane prints the same thing: the tree with the size chart.
    ASSERT_TRUE(router.Execute(Cmd::ID_FILE_PRINT));
    EXPECT_EQ(dialogs.printDialogs, 1);
    EXPECT_TRUE(std::filesystem::exists(PdfPath()));
}

INSTANTIATE_TEST_SUITE_P(Panes, PrintCommandsByPane,
                         ::testing::Values(PaneCase{"tree", 0, true},
                                           PaneCase{"sizeChart", 1, false},
                                           PaneCase{"fileCountChart", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintCommands, PrintWithoutDialogPrintsAtOnce)
{
    MakeTree(3);
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT_DIRECT));
    EXPECT_EQ(dialogs.printDialogs, 0);
    EXPECT_TRUE(std::filesystem::exists(PdfPath()));
}

TEST_F(PrintCommands, APrinterThatCannotStartSaysSoAndAFinishedJobSaysNothing)
{
    MakeTree(3);
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    EXPECT_TRUE(messages.empty());
    Printer().setOutputFileName(QString::fromStdString(output / "missing-folder/pages.pdf"));
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to start print job."});
    dialogs.accept = false;
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT));
    EXPECT_EQ(messages.size(), 1u) << "cancelling is no failure";
}

TEST_F(PrintCommands, PrintingLeavesTheChartToMeasureItsLabelsOnScreenAgain)
{
    MakeTree(3);
    sizeChart->grab();
    const int screenWidth = sizeChart->m_labelWidth;
    ASSERT_GT(screenWidth, 0);
    ASSERT_TRUE(frame.Router().Execute(Cmd::ID_FILE_PRINT_DIRECT));
    // On paper the label column is measured in printer pixels, several times the screen's.
    EXPECT_GT(sizeChart->m_labelWidth, screenWidth);
    ASSERT_TRUE(WaitFor([&] { return sizeChart->m_labelWidth == screenWidth; }))
        << "the chart is repainted after printing";
}

}  // namespace
