// SPDX-License-Identifier: GPL-3.0-or-later

// The main frame: its menu, bars, accelerators, progress tick, panes and frame commands.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "PrinterDialogStub.h"
#include "ShellHarness.h"
#include "charts/CChartView.h"
#include "charts/CDorvaneSplitter.h"
#include "document/WindowDocumentHost.h"
#include "engine/ScanFlags.h"
#include "platform/ProgramVersion.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"
#include "resources/CommandIds.h"
#include "tests/support/ReadFile.h"

namespace {

// Drives a running main frame through its command router, accelerators, toolbar, status bar and
// panes, and compares what a user would see with fixed expectations. Each test begins with a
// freshly started program and a cleared g_statsChanged, the counter that tells the frame's tick
// that folder statistics have moved. Commands go in through Router().Execute or RunAccelerator,
// and their effects are read back from the frame, the document, or the message and dialog records
// kept by the harness. Tests of the tick call OnTimer themselves and set g_statsChanged first,
// because the tick clears it.
class FrameTest : public ShellHarness {
  protected:
    void SetUp() override
    {
        ShellHarness::SetUp();
        // The counter is global and outlives a test, so a value left by an earlier one would make
        // the first tick here report scan progress. It is cleared before Start so that the new
        // frame begins without a pending change.
        g_statsChanged.store(0);
        Start({"-Embedding"});
    }
    // The answer depends on the active view as well as the command, so tests set the active pane
    // before asking about tree commands.
    bool Enabled(int id) { return frame()->Router().QueryState(id).IsEnabled(); }

    // One line per menu entry: nesting by indentation, "-" for a separator, "[x]" when checked.
    static void Describe(const QMenu* menu, const QString& indent, QStringList& lines)
    {
        // Walks depth first: a submenu's entries follow directly after the entry that opens it,
        // two spaces deeper. "&Sort" at two spaces is thus followed by "&Name" at four.
        for (const QAction* action : menu->actions()) {
            // Separators leave the loop early, so they are listed as "-" whatever text or check
            // state the action has.
            if (action->isSeparator()) {
                lines << indent + "-";
                continue;
            }
            lines << indent + action->text() + (action->isChecked() ? " [x]" : "");
            if (action->menu()) Describe(action->menu(), indent + "  ", lines);
        }
    }
};

}  // namespace

TEST_F(FrameTest, TheMenuIsMenu128)
{
    QStringList lines;
    // Popup titles are added here without indentation, since Describe writes entries and not the
    // title of the menu it is given.
    for (const QMenu* popup : frame()->Popups()) {
        lines << popup->title();
        Describe(popup, "  ", lines);
    }
    // The whole list is compared, so order, mnemonics, key texts after the tab, separators and
    // initial check marks are all fixed by it. A command added to the menu needs its line here, at
    // its exact place.
    const QStringList expected = {
        "&File",
        "  &New\tCtrl+N",
        "  &Add Root Folder...",
        "  &Import Scan...",
        "  Open &Snapshot...",
        "  F&leet...",
        "  -",
        "  &Export...",
        "  Export &Treemap...",
        "  -",
        "  &Print...\tCtrl+P",
        "  Print Pre&view",
        "  P&rint Setup...",
        "  -",
        "  E&xit",
        "&View",
        "  &Toolbar",
        "  &Status Bar",
        "  -",
        "  &Include in Chart",
        "  &Exclude from Chart",
        "  -",
        "  Show &File Sizes [x]",
        "  Show &Cluster Overhead [x]",
        "  Sho&w File Count",
        "  Show &Latest File Date",
        "  Show &Growth",
        "  Com&pare With...",
        "  Show Tree&map",
        "  Li&ve Updates [x]",
        "  Show Live Ch&anges [x]",
        "  -",
        "  &Sort",
        "    &Name",
        "    File &Size",
        "    &Total Size",
        "    Number of &Files",
        "    &Days old",
        "  -",
        "  S&how Files",
        "  Re&fresh",
        "  &Options...",
        "  Drive &Usage...",
        "&Tools",
        "  &Start Folder Scan",
        "  S&top Scan",
        "  -",
        "  &Explore Folder",
        "  Delete Folder...",
        "  -",
        "  &Unreadable Folders...",
        "  &Largest Files",
        "&Help",
        "  &Help Topics",
        "  -",
        "  &About Kestova...",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(FrameTest, TheToolbarHasTwentyOneButtonsAndSevenSeparatorsWithTheirTips)
{
    int buttons = 0, separators = 0;
    for (const QAction* action : frame()->ToolBar()->actions()) {
        if (action->isSeparator()) {
            ++separators;
            continue;
        }
        ++buttons;
        // Checked on each button, with the tooltip as the failure text, so that a missing image
        // names the button it belongs to.
        EXPECT_FALSE(action->icon().isNull()) << action->toolTip().toStdString();
        EXPECT_FALSE(action->toolTip().isEmpty());
    }
    // The program's eighteen, the growth chart's button after the days-old chart's, and
    // Stop Scan and Largest Files after Start Folder Scan.
    EXPECT_EQ(buttons, 21);
    EXPECT_EQ(separators, 7);
    EXPECT_EQ(frame()->Router().Action(Cmd::ID_STOP_SCAN)->toolTip(), "Stop Scan");
    EXPECT_EQ(frame()->Router().Action(Cmd::ID_SHOW_FILE_COUNT)->toolTip(),
              "Chart number of files");
    EXPECT_EQ(frame()->Router().Action(Cmd::ID_SHOW_GROWTH)->toolTip(), "Chart growth");
    // The status tip is a separate text from the tooltip: the longer sentence is checked here, the
    // short labels above.
    EXPECT_EQ(frame()->Router().Action(Cmd::ID_USE_KBYTES)->statusTip(),
              "Display file sizes in kilobytes");
}

TEST_F(FrameTest, TheTitleIsTheBareProgramName)
{
    EXPECT_EQ(frame()->windowTitle(), "Kestova");
}

TEST_F(FrameTest, TheFolderPaneIs400PixelsAndShowsTheSelectedFolder)
{
    const auto* pane = frame()->statusBar()->findChild<QLabel*>("folderPane");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->width(), 400);
    EXPECT_EQ(frame()->StatusPaneText(1), "");
    EXPECT_EQ(frame()->StatusPaneText(0), "Ready");
    // Nothing is selected until now, which is why the folder pane was empty above.
    tree()->Tree().SelectItem(tree()->Tree().FirstRootItem());
    // Polls instead of comparing at once, so the pane may be updated by a later turn of the event
    // loop.
    EXPECT_TRUE(WaitFor(
        [&] { return frame()->StatusPaneText(1) == QString::fromStdString(fixture.Path()); }));
}

// A message longer than the room beside the folder pane (a snapshot file in use, with its
// path) fits, keeps its end, and is whole in the bar's tooltip until it goes.
TEST_F(FrameTest, ALongStatusMessageFitsAndIsWholeInTheTooltip)
{
    // The window is shown, narrowed and its events processed before any measuring, because the
    // folder pane's x position is meaningful once the layout has run at this width.
    frame()->show();
    frame()->resize(760, frame()->height());
    QCoreApplication::processEvents();
    // The concrete host is needed for ShowStatusMessage; the assertion stops the test before a
    // null pointer is used.
    auto* host = dynamic_cast<WindowDocumentHost*>(doc()->Host().get());
    ASSERT_NE(host, nullptr);
    const QString whole = QStringLiteral("The snapshot file /home/someone/.local/share/Kestova/") +
                          QString(40, 'd') +
                          "/snapshots.sqlite is in use by another program. The snapshot was "
                          "not saved.";
    host->ShowStatusMessage(whole);
    QStatusBar* bar = frame()->statusBar();
    const auto* pane = bar->findChild<QLabel*>("folderPane");
    const QString shown = bar->currentMessage();
    EXPECT_NE(shown, whole);
    // The shortened text must end to the left of the folder pane. With the pane at x = 350, for
    // example, 6 + width may be at most 348, so the text may be at most 342 pixels wide.
    EXPECT_LE(6 + bar->fontMetrics().horizontalAdvance(shown), pane->x() - 2)
        << shown.toStdString();
    // Checking both the start and the end means that what is left out comes from the middle: the
    // reader still sees what the message is about and how it ended.
    EXPECT_TRUE(shown.startsWith("The snapshot file /")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("not saved.")) << shown.toStdString();
    EXPECT_EQ(bar->toolTip(), whole);

    // A message that fits must be shown unchanged and must also remove the tooltip of the long one
    // before it.
    host->ShowStatusMessage(QStringLiteral("Short"));
    EXPECT_EQ(bar->currentMessage(), "Short");
    EXPECT_TRUE(bar->toolTip().isEmpty());
    // The long message is put back so that there is a tooltip for clearMessage to remove; after
    // "Short" it was already empty and the last check would prove nothing.
    host->ShowStatusMessage(whole);
    bar->clearMessage();
    EXPECT_TRUE(bar->toolTip().isEmpty());
}

TEST_F(FrameTest, TheProgressTickShowsTheFolderCountThenReadyOnce)
{
    auto* chart = qobject_cast<CChartView*>(frame()->Splitter()->GetPane(0, 1));
    ASSERT_NE(chart, nullptr);
    // Empty records are enough, as the tick counts folders and not their contents. The nested
    // Alpha/Inner/ counts for itself, which gives 3.
    for (const char* folder : {"Alpha/", "Beta/", "Alpha/Inner/"})
        doc()->SetFolderStats(fixture / folder, std::make_shared<FolderStats>());

    // Set by hand to pretend that the chart is up to date, so that finding it false after the tick
    // shows that the tick invalidated it.
    chart->m_layoutValid = true;
    g_statsChanged.store(1);
    frame()->OnTimer();
    EXPECT_EQ(frame()->StatusPaneText(0), "Scanning Folders...3");
    EXPECT_EQ(g_statsChanged.load(), 0u) << "the tick clears the flag";
    EXPECT_FALSE(chart->m_layoutValid) << "the charts were told to catch up";

    // The root's own record is the fourth. The flag has to be raised again, since the tick before
    // it set it to 0.
    doc()->SetFolderStats(fixture.Path(), std::make_shared<FolderStats>());
    g_statsChanged.store(1);
    frame()->OnTimer();
    EXPECT_EQ(frame()->StatusPaneText(0), "Scanning Folders...4") << "every folder with statistics";

    // The flag is still 0 from the previous tick, so this one takes the path without a change and
    // ends the progress text.
    frame()->OnTimer();
    EXPECT_EQ(frame()->StatusPaneText(0), "Ready") << "the first tick without a change";
    auto* pane = frame()->statusBar()->findChild<QLabel*>("messagePane");
    // A text the frame would not write itself: if a quiet tick wrote "Ready" again, it would
    // overwrite this and be noticed.
    pane->setText("a prompt");
    frame()->OnTimer();
    EXPECT_EQ(frame()->StatusPaneText(0), "a prompt")
        << "a tick with Ready already shown changes nothing";
}

// The figures of an ended scan are drawn when the window hears of its end, not up to a second
// later at the next tick: here the tick never runs.
TEST_F(FrameTest, AnEndedScanIsDrawnAtOnceWithoutTheTick)
{
    // A tick in between could invalidate the chart and clear the flag itself, and the checks below
    // would pass without the end of the scan doing anything.
    frame()->ProgressTimer().stop();
    auto* chart = qobject_cast<CChartView*>(frame()->Splitter()->GetPane(0, 1));
    ASSERT_NE(chart, nullptr);
    frame()->ShowScanProgress();  // what a tick during the scan shows
    chart->m_layoutValid = true;
    // Waited for without the event loop, so that nothing is drawn meanwhile; the end was posted
    // before the worker finished, and is the only call delivered.
    const WorkerHandle scan = doc()->StartScan(fixture.Path());
    ASSERT_TRUE(scan.IsValid());
    scan.Wait();
    // Delivers just the queued calls addressed to the application object. Paint and timer events
    // stay waiting, so the chart cannot lay itself out again before its flag is read.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    EXPECT_FALSE(chart->m_layoutValid) << "the charts were told to catch up";
    EXPECT_EQ(g_statsChanged.load(), 0u) << "nothing is left for the next tick";
    EXPECT_EQ(frame()->StatusPaneText(0), "Ready");
}

TEST_F(FrameTest, AcceleratorsRunOnlyEnabledCommands)
{
    struct Case {
        QKeyCombination key;
        int id;
        bool enabled;
    };
    const Case cases[] = {
        {Qt::CTRL | Qt::Key_N, Cmd::ID_FILE_NEW, true},
        {Qt::CTRL | Qt::Key_O, Cmd::ID_FILE_OPEN, false},
        {Qt::CTRL | Qt::Key_Z, Cmd::ID_EDIT_UNDO, false},
        {Qt::CTRL | Qt::Key_X, Cmd::ID_EDIT_CUT, false},
        {Qt::CTRL | Qt::Key_C, Cmd::ID_EDIT_COPY, false},
        {Qt::SHIFT | Qt::Key_Insert, Cmd::ID_EDIT_PASTE, false},
        {QKeyCombination(Qt::Key_F6), Cmd::ID_NEXT_PANE, true},
        {Qt::SHIFT | Qt::Key_F6, Cmd::ID_PREV_PANE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Enabled(c.id), c.enabled);
        // Enabled commands are not run here: Ctrl+N or F6 would act on the document or the active
        // pane and change the state that later rows are checked against.
        if (!c.enabled) {
            EXPECT_FALSE(frame()->RunAccelerator(c.key));
        }
    }
    // Ctrl+O as a real key press: the open command stays off and nothing opens.
    frame()->show();
    QTest::keyClick(frame(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(FrameTest, F6MovesThroughThePanes)
{
    View* treePane = frame()->Splitter()->GetPane(0, 0);
    View* sizePane = frame()->Splitter()->GetPane(0, 1);
    // The starting pane is set explicitly, as each following step is relative to the one before:
    // tree, size, tree again, then backwards to size.
    frame()->SetActiveView(treePane);
    EXPECT_TRUE(frame()->RunAccelerator(QKeyCombination(Qt::Key_F6)));
    EXPECT_EQ(frame()->GetActiveView(), sizePane);
    EXPECT_TRUE(frame()->RunAccelerator(QKeyCombination(Qt::Key_F6)));
    EXPECT_EQ(frame()->GetActiveView(), treePane) << "round to the first pane";
    // Going back from the first pane wraps to the other end, the mirror of the forward step above.
    EXPECT_TRUE(frame()->RunAccelerator(Qt::SHIFT | Qt::Key_F6));
    EXPECT_EQ(frame()->GetActiveView(), sizePane);
}

TEST_F(FrameTest, TreeCommandsAreOffWhileAChartPaneIsActive)
{
    const int treeCommands[] = {Cmd::ID_START_FOLDER_SCAN,
                                Cmd::ID_REFRESH,
                                Cmd::ID_INCLUDE_IN_CHART,
                                Cmd::ID_EXCLUDE_FROM_CHART,
                                Cmd::ID_SORT_NAME,
                                Cmd::ID_SORT_DAYS_OLD,
                                Cmd::ID_EXPORT,
                                Cmd::ID_EXPLORE_FOLDER,
                                Cmd::ID_DELETE_FOLDER};
    // Checked as enabled first, so that the disabled result below is due to the change of pane and
    // not to commands that were off anyway.
    frame()->SetActiveView(frame()->Splitter()->GetPane(0, 0));
    for (int id : treeCommands) EXPECT_TRUE(Enabled(id)) << id;
    frame()->SetActiveView(frame()->Splitter()->GetPane(0, 1));
    for (int id : treeCommands) EXPECT_FALSE(Enabled(id)) << id;
    // The frame's and the document's commands stay.
    for (int id : {Cmd::ID_SHOW_FILE_COUNT, Cmd::ID_SHOW_LATEST_FILE_DATE, Cmd::ID_ADD_ROOT_FOLDER,
                   Cmd::ID_SHOW_FILE_SIZES, Cmd::ID_APP_ABOUT, Cmd::ID_FILE_NEW})
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(FrameTest, PaneWidthsAtCreation)
{
    struct Case {
        int width;
        CMainFrame::PaneWidths widths;
    };
    // In these rows the tree gets 130, the size chart two thirds of the rest, the file chart half
    // of what remains and the last pane the remainder. For 800 the rest is 670: 446, then 224 / 2
    // = 112, then 112. For 131 the rest is 1, which gives 0, 0 and 1.
    const Case cases[] = {
        {800, {130, 446, 112, 112}}, {1000, {130, 580, 145, 145}}, {131, {130, 0, 0, 1}},
        {134, {130, 2, 1, 1}},       {100, {130, -20, -5, -5}},  // narrower than the tree:
                                                                 // truncation toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const CMainFrame::PaneWidths w = CMainFrame::ComputePaneWidths(c.width);
        EXPECT_EQ(w.tree, c.widths.tree);
        EXPECT_EQ(w.size, c.widths.size);
        EXPECT_EQ(w.files, c.widths.files);
        EXPECT_EQ(w.daysOld, c.widths.daysOld);
        // No pixel may be lost to rounding, even when the window is narrower than the tree and the
        // other widths are negative.
        EXPECT_EQ(w.tree + w.size + w.files + w.daysOld, c.width);
    }
    // The window opened 800 wide: the tree takes a third, so that names can be read; the size
    // chart keeps its ideal width.
    EXPECT_EQ(frame()->width(), 800);
    // Integer division gives 266, wider than the 130 that ComputePaneWidths returns for the tree,
    // while pane 1 keeps the 446 from the first row above.
    EXPECT_EQ(frame()->Splitter()->IdealWidth(0), 800 / 3);
    EXPECT_EQ(frame()->Splitter()->IdealWidth(1), 446);
}

TEST_F(FrameTest, AboutShowsDialog100)
{
    frame()->Router().Execute(Cmd::ID_APP_ABOUT);
    EXPECT_EQ(dialogs, std::vector<int>{Res::IDD_ABOUTBOX});
    // The command above proves which dialog is asked for; its contents are read from a second
    // dialog built here from the same template.
    TemplateDialog about(Res::IDD_ABOUTBOX);
    EXPECT_EQ(about.windowTitle(), "About Kestova");
    // The icon first, a label without text.
    EXPECT_EQ(about.ControlTexts(), QStringList({"", "Kestova", "Version " KESTOVA_VERSION, "OK"}));
}

TEST_F(FrameTest, TheOptionsSheetListsTheDrivesTheProgramWasGiven)
{
    // The program's only drive is the fixture folder, and the current folder's file system
    // answers 8192: the sheet the document builds asks the same desktop, not the machine.
    services->currentFolderClusterSize = 8192;
    QStringList listed;
    // Runs while the sheet is open, reads the first page and then dismisses the sheet. If the
    // drive list is missing, `listed` stays empty and the comparison below fails.
    services->answerSheet = [&](PropertySheet& sheet) {
        if (auto* list = sheet.Page(0)->ControlAs<QComboBox>(Res::IDC_DRIVE_LIST))
            for (int i = 0; i < list->count(); ++i) listed << list->itemText(i);
        sheet.PressCancel();
    };
    frame()->Router().Execute(Cmd::ID_OPTIONS);
    // The callback refers to `listed`, a local of this test, so it is removed before that goes out
    // of scope.
    services->answerSheet = nullptr;
    EXPECT_EQ(listed, QStringList{QString::fromStdString(fixture.Path())});
    // The sheet was cancelled, so this value does not depend on pressing OK.
    EXPECT_EQ(doc()->m_targetClusterSize, 8192u);
}

TEST_F(FrameTest, HelpWithoutAManualSaysSo)
{
    services->manualFile = QString::fromStdString(fixture / "no-manual.html");
    for (int id : {Cmd::ID_HELP_FINDER, Cmd::ID_HELP, Cmd::ID_CONTEXT_HELP}) {
        // Cleared for each command, so that a count of 1 means this command showed its own
        // message.
        messages.clear();
        EXPECT_TRUE(Enabled(id));
        frame()->Router().Execute(id);
        ASSERT_EQ(messages.size(), 1u) << id;
        EXPECT_EQ(messages[0], "No help is installed for Kestova.");
    }
}

TEST_F(FrameTest, PrintSetupChangesThePrinterThatPrintJobsUse)
{
    services->printer.accept = true;
    EXPECT_TRUE(Enabled(Cmd::ID_FILE_PRINT_SETUP));
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_FILE_PRINT_SETUP));
    EXPECT_EQ(services->printer.pageSetupDialogs, 1);
    // Addresses are compared: the dialog must be given the application's own printer object, since
    // changes made to a copy would not reach later print jobs.
    EXPECT_EQ(services->printer.lastAsked, &ApplicationPrinter::Instance().Printer());
}

TEST_F(FrameTest, ToolbarAndStatusBarToggleWithTheirCheckMarks)
{
    // A child of a hidden window is never visible, so without this the toolbar check below would
    // pass even if the command did nothing.
    frame()->show();
    EXPECT_TRUE(Checked(Cmd::ID_VIEW_TOOLBAR));
    EXPECT_TRUE(Checked(Cmd::ID_VIEW_STATUS_BAR));
    frame()->Router().Execute(Cmd::ID_VIEW_TOOLBAR);
    frame()->Router().Execute(Cmd::ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(frame()->ToolBar()->isVisible());
    EXPECT_FALSE(Checked(Cmd::ID_VIEW_TOOLBAR));
    EXPECT_FALSE(Checked(Cmd::ID_VIEW_STATUS_BAR));
}

TEST_F(FrameTest, ExitClosesTheFrameAndSavesTheSettings)
{
    frame()->show();
    frame()->Router().Execute(Cmd::ID_APP_EXIT);
    EXPECT_FALSE(frame()->isVisible());
    // Read straight after the command, so the settings must have been written by the time the exit
    // command returns.
    EXPECT_EQ(Stored("Startup Options", "New User Tips"), 1);
}

TEST_F(FrameTest, CtrlQIsExitFromAnywhereInTheWindow)
{
    frame()->show();
    frame()->activateWindow();
    // Qt matches shortcuts against the active window, so a key sent before activation could be
    // ignored.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    QAction* exit = frame()->Router().Action(Cmd::ID_APP_EXIT);
    EXPECT_EQ(exit->text(), "E&xit") << "the words stay; the key shows beside them";
    EXPECT_EQ(exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(frame()->Router().Action(Cmd::ID_STOP_SCAN)->shortcut(),
              QKeySequence(Qt::Key_Escape));
    QWidget* chart = frame()->Splitter()->GetPane(0, 1);
    // The key goes to a chart pane and not to the frame, which shows that the shortcut works
    // wherever the focus is.
    chart->setFocus();
    QTest::keyClick(chart, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(frame()->isVisible());
}

TEST_F(FrameTest, CtrlSAsksOnceAndWritesAnEmptyFile)
{
    int asked = 0;
    std::optional<QString> chosen;
    // `chosen` is captured by reference, so assigning to it later changes the next answer. While
    // it is empty, the answer stands for a cancelled dialog.
    doc()->m_askSaveFileName = [&] {
        ++asked;
        return chosen;
    };
    const QKeyCombination ctrlS = Qt::CTRL | Qt::Key_S;
    // True means that the key was taken as a command, even though the user then cancelled the
    // save.
    EXPECT_TRUE(frame()->RunAccelerator(ctrlS)) << "cancelled";
    EXPECT_EQ(asked, 1);

    chosen = QString::fromStdString(fixture / "unwritable/session.txt");  // no such folder
    frame()->RunAccelerator(ctrlS);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Could not save "));

    const std::string path = fixture / "session.txt";
    // The file starts with 50 bytes, so a size of 0 afterwards shows that the save replaced its
    // contents.
    fixture.DenseFile("session.txt", 50);
    chosen = QString::fromStdString(path);
    frame()->RunAccelerator(ctrlS);
    EXPECT_EQ(std::filesystem::file_size(path), 0u) << "the statistics are never saved";
    // Filled again, because the file is already empty and a second save that did nothing would
    // look the same.
    fixture.DenseFile("session.txt", 50);
    frame()->RunAccelerator(ctrlS);
    // Four key presses, three questions: the cancelled one, the unwritable name and session.txt. A
    // name is therefore kept after a successful save and not after a failed one.
    EXPECT_EQ(asked, 3) << "the second save goes to the same file";
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(FrameTest, HelpOpensTheInstalledManual)
{
    fixture.DenseFile("index.html", 10);
    services->manualFile = QString::fromStdString(fixture / "index.html");
    // A reference, not a copy, so that documents opened by the command below show up in it.
    const std::vector<QUrl>& opened = services->openedDocuments;
    frame()->Router().Execute(Cmd::ID_HELP_FINDER);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), fixture / "index.html");
    EXPECT_TRUE(messages.empty());
    // A desktop that cannot open it: the message after all.
    services->documentsOpen = false;
    frame()->Router().Execute(Cmd::ID_HELP_FINDER);
    // There was no message after the first attempt, so this one comes from the desktop's refusal
    // although the manual file exists.
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(FrameTest, HelpInABuildThatIsNotInstalledOpensTheBuildsManual)
{
#ifndef KESTOVA_BUILD_TREE_MANUAL
    // Leaves the test at this point; the code below is still compiled in such a build.
    GTEST_SKIP() << "this build looks for the manual only where it is installed";
#endif
    // The desktop's own choice: the installed manual, or this build's resources/manual.html.
    const QFileInfo manual(SystemDesktopServices().ManualFile());
    EXPECT_TRUE(manual.isFile()) << manual.filePath().toStdString();
    const std::string text = ReadFile(manual.filePath().toStdString());
    EXPECT_NE(text.find(KESTOVA_VERSION), std::string::npos) << "configured, not the template";
}
