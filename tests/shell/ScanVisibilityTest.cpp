// SPDX-License-Identifier: GPL-3.0-or-later

// What the window says about what a scan could not see, and the user's say in it: marked rows
// and their tips, the unreadable-folders pane and list, Stop Scan, Drive Usage, the options kept
// in the settings, the wheel over a chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "ShellHarness.h"
#include "charts/CChartView.h"
#include "engine/DriveUsageScan.h"
#include "engine/ScanFlags.h"
#include "options/DriveUsageDialog.h"
#include "options/UnreadableFoldersDialog.h"
#include "resources/CommandIds.h"
#include "tests/support/ReadFile.h"
#include "tests/support/WorkerGate.h"
#include "tree/FolderTreeModel.h"
#include "tree/TreeControl.h"

namespace {

class ScanVisibilityTest : public ShellHarness {
  protected:
    void SetUp() override
    {
        ShellHarness::SetUp();
        Start({"-Embedding"});
    }
    void ScanRoot()
    {
        tree()->Tree().SelectItem(Root());
        ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_START_FOLDER_SCAN));
        ASSERT_TRUE(WaitFor([&] { return !doc()->AnyScanRunning(); }));
    }
    // Drive Usage scans the fixture instead of the whole file system that holds it.
    void MeasureTheFixtureOnly()
    {
        services->dialogOpened = [this](QDialog& shown) {
            opened = qobject_cast<DriveUsageDialog*>(&shown);
            opened->m_topOf = [](const std::string& folder) { return folder; };
        };
    }
    // The bytes of "Found by the scan\t64.0 KB (65,536 bytes)".
    static uint64_t FoundFigure(const QString& figures)
    {
        for (const QString& line : figures.split(QLatin1Char('\n'))) {
            if (!line.startsWith("Found by the scan\t")) continue;
            QString number = line.section(QLatin1Char('\t'), 1);
            if (number.contains(QLatin1Char('('))) number = number.section(QLatin1Char('('), 1);
            return number.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(',')).toULongLong();
        }
        return UINT64_MAX;
    }
    DriveUsageDialog* opened = nullptr;

    // Two ticks: the one that sees the scan's changes, the one that finds them over.
    void Tick()
    {
        g_statsChanged.store(1);
        frame()->OnTimer();
        for (int i = 0; i < 10 && frame()->StatusPaneText(0) != "Ready"; ++i) frame()->OnTimer();
    }
};

TEST_F(ScanVisibilityTest, AFolderThatCouldNotBeReadIsMarkedCountedAndListed)
{
    // Root reads every folder: this one vanishes between its listing and its opening instead.
    const std::string beta = fixture / "Beta/";
    doc()->m_beforeListing = [&](const std::string& key) {
        if (key == beta) std::rename((fixture / "Beta").c_str(), (fixture / "Beta-gone").c_str());
    };
    tree()->Tree().SetExpanded(Root(), true);
    ScanRoot();
    Tick();
    EXPECT_TRUE(frame()->IsUnreadablePaneShown());
    EXPECT_EQ(frame()->StatusPaneText(2), "1 folder could not be read");

    const QModelIndex row = IndexOf(beta), fine = IndexOf(fixture / "Alpha/");
    ASSERT_TRUE(row.isValid() && fine.isValid());
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), "Could not be read: No such file or directory");
    EXPECT_FALSE(fine.data(Qt::ToolTipRole).isValid());
    const QIcon marked = row.data(Qt::DecorationRole).value<QIcon>();
    const QIcon plain = fine.data(Qt::DecorationRole).value<QIcon>();
    EXPECT_NE(marked.pixmap(16).toImage(), plain.pixmap(16).toImage());

    frame()->OnUnreadableFolders();
    auto* dialog = frame()->findChild<UnreadableFoldersDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog->List()->topLevelItem(0)->text(0).toStdString(), beta);
    dialog->OnCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              beta + "\tNo such file or directory\n");
    // Explore asks the desktop's file manager and says why it could not.
    services->openFolder = [](const std::string&) { return "No file manager is installed."; };
    dialog->List()->topLevelItem(0)->setSelected(true);
    dialog->OnExplore();
    EXPECT_EQ(services->opened, std::vector<std::string>{beta});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].endsWith(" in a file manager. No file manager is installed."))
        << messages[0].toStdString();
    // Back where it was and scanned again through Refresh: the list empties, the pane goes.
    std::rename((fixture / "Beta-gone").c_str(), (fixture / "Beta").c_str());
    doc()->m_beforeListing = nullptr;
    dialog->OnRefresh();
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 0);
    Tick();
    EXPECT_FALSE(frame()->IsUnreadablePaneShown());
    dialog->close();
}

TEST_F(ScanVisibilityTest, StopScanCutsTheWalkAndEscInTheTreeIsStopScan)
{
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false, released = false;
    // With a single scan thread, holding it in the hook holds the whole walk, so the scan is sure
    // to be unfinished when Esc arrives.
    doc()->m_scanThreads = 1;
    doc()->m_beforeListing = [&](const std::string& key) {
        if (key != fixture / "Alpha/Inner/") return;
        std::unique_lock guard(lock);
        reached = true;
        changed.notify_all();
        // The wait gives up the lock while it sleeps, which lets the test thread see reached and
        // later set released.
        changed.wait(guard, [&] { return released; });
    };
    tree()->Tree().SelectItem(Root());
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_START_FOLDER_SCAN));
    {
        std::unique_lock guard(lock);
        // The predicate covers a scan thread that got to the hook first: its notification is gone
        // by then, but reached is already true.
        changed.wait(guard, [&] { return reached; });
    }
    EXPECT_TRUE(frame()->Router().QueryState(Cmd::ID_STOP_SCAN).IsEnabled());
    tree()->Tree().setFocus();
    // Sent while the scan thread is still held, so the stop is asked for before Alpha/Inner is
    // listed.
    QTest::keyClick(&tree()->Tree(), Qt::Key_Escape);
    {
        std::lock_guard guard(lock);
        // Without this release the scan thread would sleep on and the wait below could not
        // succeed. The hook refers to locals of this test, so the scan has to end before they go.
        released = true;
        changed.notify_all();
    }
    ASSERT_TRUE(WaitFor([&] { return !doc()->AnyScanRunning(); }));
    EXPECT_FALSE(frame()->Router().QueryState(Cmd::ID_STOP_SCAN).IsEnabled());
    const FolderStatsRef root = doc()->FindFolderStats(fixture.Path());
    ASSERT_TRUE(root);
    // A stopped scan counts as done too; FOLDER_CUT is what tells it from a complete one, and the
    // chart's complete flag has to follow that mark.
    EXPECT_TRUE(root->IsDone());
    EXPECT_TRUE(root->Marks() & FOLDER_CUT);
    EXPECT_EQ(IndexOf(fixture.Path()).data(Qt::ToolTipRole).toString(), "Scan stopped");
    // Drawn as unfinished, as while it ran.
    auto* chart = qobject_cast<CChartView*>(frame()->Splitter()->GetPane(0, 1));
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->GetRowStats(tree()->Rows(), 0).complete);

    // Start Folder Scan completes it.
    doc()->m_beforeListing = nullptr;
    ScanRoot();
    // A full walk must also take the earlier FOLDER_CUT away, leaving no mark at all.
    EXPECT_EQ(doc()->FindFolderStats(fixture.Path())->Marks(), 0u);
    EXPECT_TRUE(chart->GetRowStats(tree()->Rows(), 0).complete);
}

TEST_F(ScanVisibilityTest, StopScansKeyWorksWhereverTheFocusIsAndScansLeaveTheFocus)
{
    // Started from the toolbar (the focus stays in the tree), stopped by Esc from a chart pane.
    frame()->show();
    frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    WorkerGate gate;
    doc()->m_scanThreads = 1;
    doc()->m_beforeListing = [&](const std::string& key) {
        if (key == fixture / "Alpha/Inner/") gate.Pass();
    };
    tree()->Tree().SelectItem(Root());
    tree()->Tree().setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &tree()->Tree());
    auto* toolBar = frame()->findChild<QToolBar*>();
    ASSERT_NE(toolBar, nullptr);
    QWidget* start = toolBar->widgetForAction(frame()->Router().Action(Cmd::ID_START_FOLDER_SCAN));
    ASSERT_NE(start, nullptr);
    frame()->Router().UpdateAllActions();  // the idle pass (its timer is off in the tests)
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(doc()->AnyScanRunning());
    gate.WaitUntilHeld();
    QAction* stop = frame()->Router().Action(Cmd::ID_STOP_SCAN);
    EXPECT_TRUE(stop->isEnabled()) << "at once, not at the next idle pass";
    EXPECT_EQ(QApplication::focusWidget(), &tree()->Tree()) << "the scan left the focus";
    QWidget* chart = frame()->Splitter()->GetPane(0, 1);
    chart->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), chart);
    QTest::keyClick(chart, Qt::Key_Escape);
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return !doc()->AnyScanRunning(); }));
    const FolderStatsRef root = doc()->FindFolderStats(fixture.Path());
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->Marks() & FOLDER_CUT) << "Esc stopped the scan";
    EXPECT_EQ(QApplication::focusWidget(), chart);
}

TEST_F(ScanVisibilityTest, DriveUsageIsMeasuredOffTheWindowsThread)
{
    ScanRoot();
    MeasureTheFixtureOnly();
    EXPECT_TRUE(frame()->Router().QueryState(Cmd::ID_DRIVE_USAGE).IsEnabled());
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_DRIVE_USAGE));
    DriveUsageDialog* dialog = opened;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return dialog->Shown(); }));
    const QString figures = dialog->FigureText();
    for (const char* label : {"Size\t", "Used\t", "Free\t", "Found by the scan\t",
                              "Unreadable folders\t0", "Deleted but still open\t",
                              "Not accounted for\t"})
        EXPECT_TRUE(figures.contains(QString::fromUtf8(label))) << label << "\n"
                                                                << figures.toStdString();
    dialog->close();
    tree()->Tree().SelectItem(nullptr);
    EXPECT_FALSE(frame()->Router().QueryState(Cmd::ID_DRIVE_USAGE).IsEnabled());
}

// What Drive Usage finds is counted as kestova-scan --drive-usage counts, whatever the tree's
// own accounting: the blocks the files hold (a sparse file's few, not its size), each
// hard-linked file once, hidden folders too; and the folder need not have been scanned.
TEST_F(ScanVisibilityTest, DriveUsageCountsAsTheCommandDoesWhateverTheTreesAccounting)
{
    fixture.File("Sparse/holes.bin", 64 << 20);  // 64 MiB, one byte written
    fixture.DenseFile("Links/one", 100000);
    if (!fixture.HardLink("Links/one", "Links/two")) GTEST_SKIP() << "no hard links here";
    fixture.DenseFile(".dot/x", 3000);
    fixture.DenseFile("Beta/tiny", 1);
    const uint64_t blocks = fixture.AllocatedOnce();
    std::atomic<bool> stop{false};
    const DriveUsageOutcome own = ScanDriveUsage(fixture.Path(), stop, {});
    ASSERT_TRUE(own.usage);
    ASSERT_EQ(own.usage->found, blocks);
    MeasureTheFixtureOnly();
    struct Case {
        const char* name;
        uint32_t clusterSize, actualAllocation, linksOnce, dotFolders;
        bool scanFirst;
    };
    for (const Case& c : {Case{"64 KiB clusters, every link, not scanned", 65536, 0, 0, 0, false},
                          Case{"64 KiB clusters, every link, scanned", 65536, 0, 0, 0, true},
                          Case{"bytes, scanned", 0, 0, 0, 1, true},
                          Case{"blocks, links once, scanned", 0, 1, 1, 1, true}}) {
        SCOPED_TRACE(c.name);
        doc()->m_useDriveClusterSize = 0;
        doc()->m_targetClusterSize = c.clusterSize;
        doc()->m_actualAllocation = c.actualAllocation;
        doc()->m_countLinksOnce = c.linksOnce;
        doc()->m_includeDotFolders = c.dotFolders;
        if (c.scanFirst) {
            ScanRoot();
        } else {
            tree()->Tree().SelectItem(Root());
        }
        ASSERT_TRUE(frame()->Router().QueryState(Cmd::ID_DRIVE_USAGE).IsEnabled());
        opened = nullptr;
        ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_DRIVE_USAGE));
        DriveUsageDialog* dialog = opened;
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitFor([&] { return dialog->Shown(); }));
        EXPECT_EQ(FoundFigure(dialog->FigureText()), blocks) << dialog->FigureText().toStdString();
        EXPECT_TRUE(dialog->CountingText().contains("st_blocks"))
            << dialog->CountingText().toStdString();
        EXPECT_TRUE(dialog->CountingText().contains("hard-linked file once"));
        dialog->close();
    }
}

// The measurement shows its progress while the window goes on, and Stop ends it with nothing
// measured.
TEST_F(ScanVisibilityTest, DriveUsageShowsProgressAndCanBeStopped)
{
    MeasureTheFixtureOnly();
    WorkerGate gate;
    services->dialogOpened = [&](QDialog& shown) {
        opened = qobject_cast<DriveUsageDialog*>(&shown);
        opened->m_topOf = [](const std::string& folder) { return folder; };
        opened->m_beforeScan = [&] { gate.Pass(); };
    };
    tree()->Tree().SelectItem(Root());
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_DRIVE_USAGE));
    DriveUsageDialog* dialog = opened;
    ASSERT_NE(dialog, nullptr);
    gate.WaitUntilHeld();
    ASSERT_TRUE(WaitFor([&] { return dialog->ProgressText().startsWith("Scanning "); }))
        << dialog->ProgressText().toStdString();
    EXPECT_FALSE(dialog->Ended());
    QSignalSpy measured(dialog, &DriveUsageDialog::Measured);
    dialog->Stop();
    gate.Open();
    ASSERT_TRUE(measured.wait(10000));
    EXPECT_TRUE(dialog->Ended());
    EXPECT_FALSE(dialog->Shown());
    EXPECT_EQ(dialog->ProgressText(), "Stopped: nothing was measured.");
    dialog->close();
}

TEST_F(ScanVisibilityTest, TheProgramsOwnScanOptionsAreKeptInTheSettings)
{
    doc()->m_actualAllocation = 1;
    doc()->m_countLinksOnce = 1;
    doc()->m_includeDotFolders = 1;
    doc()->m_crossMounts = 1;
    doc()->m_scanThreads = 3;
    ASSERT_TRUE(doc()->SetSkipPatternText("node_modules\n/var/cache/*\n"));
    // Closing the frame saves the options, and doc() is then the document of a new application
    // object, so equal values below must have come through the store.
    Restart({"-Embedding"});
    EXPECT_EQ(doc()->m_actualAllocation, 1u);
    EXPECT_EQ(doc()->m_countLinksOnce, 1u);
    EXPECT_EQ(doc()->m_includeDotFolders, 1u);
    EXPECT_EQ(doc()->m_crossMounts, 1u);
    EXPECT_EQ(doc()->m_scanThreads, 3u);
    EXPECT_EQ(doc()->SkipPatternText(), "node_modules\n/var/cache/*\n");
    ASSERT_TRUE(doc()->m_skipPatterns);

    // A list spoiled by hand is left out whole, never half taken.
    Stop();
    // Written after Stop, since closing the frame saves the options and would overwrite this text.
    // The first line is a usable pattern, yet the result must be empty.
    ASSERT_TRUE(Profile().WriteString("Scan Options", "Skipped Folders", "ok\nbad[\n"));
    Start({"-Embedding"});
    EXPECT_EQ(doc()->SkipPatternText(), "");
    EXPECT_FALSE(doc()->m_skipPatterns);
}

// A fresh settings file counts as a Linux file system reports (the dot folder, a file with two
// links once); the three choices stored as 0 keep the old totals. The root row of the Export is
// its whole tree.
TEST_F(ScanVisibilityTest, AFreshSettingsFileCountsTheDotFolderAndLinksOnceAStoredChoiceIsKept)
{
    fixture.DenseFile(".cache/blob", 5000);
    fixture.DenseFile("Alpha/linked", 700);
    if (!fixture.HardLink("Alpha/linked", "Beta/linked-again"))
        GTEST_SKIP() << "this file system refuses hard links";
    struct Case {
        bool stored;  // the three values stored as 0
        uint32_t chosen;
        const char* total;  // file.txt, the linked file (and .cache/blob)
        const char* files;
    };
    const Case cases[] = {{false, 1, "6,700", "3"}, {true, 0, "2,400", "3"}};
    const std::string output = config / "export.txt";
    for (const Case& c : cases) {
        if (c.stored) {  // the first case runs on the fresh file SetUp started with
            Stop();
            for (const char* key : {"Actual Allocation", "Count Links Once", "Dot Folders"})
                Store("Scan Options", key, 0);
            Start({"-Embedding"});
        }
        EXPECT_EQ(doc()->m_actualAllocation, c.chosen);
        EXPECT_EQ(doc()->m_countLinksOnce, c.chosen);
        EXPECT_EQ(doc()->m_includeDotFolders, c.chosen);
        ScanRoot();
        tree()->Tree().SetExpanded(Root(), false);
        tree()->m_isFileCountShown = [] { return true; };
        tree()->ExportToFile(output);
        const std::string text = ReadFile(output);
        std::istringstream lines(text);
        std::string line;
        for (int i = 0; i < 3; ++i) std::getline(lines, line);
        EXPECT_TRUE(line.ends_with(std::string("\t") + c.total + "\t" + c.files + "\r")) << text;
    }
}

TEST_F(ScanVisibilityTest, TheWheelOverAChartScrollsTheTree)
{
    // Counting from 1000 gives f1000 to f1199, all of one length, so order by name is also order
    // by number.
    for (int i = 0; i < 200; ++i) fixture.Folder("Many/f" + std::to_string(1000 + i));
    drives = {fixture / "Many/"};
    // The drive list is asked for at start-up, so the new one takes effect only with a restart.
    Restart({"-Embedding"});
    frame()->resize(800, 300);
    frame()->show();
    tree()->Tree().SetExpanded(Root(), true);
    // The scroll range stays at 0 until the rows are laid out, and the wheel could move nothing
    // before that.
    ASSERT_TRUE(WaitFor([&] { return tree()->Tree().verticalScrollBar()->maximum() > 0; }));
    auto* chart = frame()->Splitter()->GetPane(0, 1);
    const int before = tree()->Tree().verticalScrollBar()->value();
    const QPointF at(chart->width() / 2.0, chart->height() / 2.0);
    // An angle delta of -120 is one notch towards the user, which scrolls down and so raises the
    // scroll bar's value.
    QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart, &wheel);
    EXPECT_GT(tree()->Tree().verticalScrollBar()->value(), before);
}

}  // namespace
