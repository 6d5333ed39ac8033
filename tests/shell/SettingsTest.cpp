// SPDX-License-Identifier: GPL-3.0-or-later

// Settings written when the frame closes and read at the next start: window placement, the
// start-up options and the shared history.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QImage>
#include <QTabWidget>
#include <filesystem>

#include "ShellHarness.h"
#include "charts/TreemapPane.h"
#include "engine/ScanFlags.h"
#include "resources/CommandIds.h"
#include "tests/support/TempTree.h"
#include "tree/LargestFilesPane.h"

namespace {

// Runs the program, changes something in it, closes the frame and starts it again, then compares
// the new run and the stored values with what was left behind. Closing the frame is what saves, so
// Stop() and Restart() write while Stop(false) drops a run unsaved. Restart() builds a new
// application object, so anything obtained from frame(), doc() or tree() beforehand must be
// fetched again. Values placed with Store() have to be there before Start() reads them.
class SettingsTest : public ShellHarness {
  protected:
    void SetUp() override
    {
        ShellHarness::SetUp();
        // No splash, no sequence: these tests look at settings only.
        arguments = {"-Embedding"};
    }
    // Rebuilds the rectangle from its four stored edges. Right and Bottom are one past the last
    // pixel, unlike QRect::right(): Left 40 and Right 740 give a width of 700. With nothing
    // stored, every edge reads -12345 and the size comes out as 0 by 0.
    QRect StoredRect() const
    {
        const int left = Stored("Window Position", "Left"), top = Stored("Window Position", "Top");
        return QRect(left, top, Stored("Window Position", "Right") - left,
                     Stored("Window Position", "Bottom") - top);
    }
    // Has to be passed to every Start and Restart, as both default to an empty list.
    QStringList arguments;
};

}  // namespace

TEST_F(SettingsTest, AFirstStartKeepsTheDefaultPlacementAndWritesAllTenValues)
{
    Start(arguments);
    // Taken while the application exists; after Stop() frame() returns null.
    const QSize defaultSize = frame()->size();
    EXPECT_FALSE(frame()->isMaximized());
    Stop();
    // -12345 is what Stored() returns for a missing entry, so this proves that each value was
    // written, not that it is right.
    for (const char* name :
         {"Left", "Top", "Right", "Bottom", "showcmd", "flags", "minx", "miny", "maxx", "maxy"})
        EXPECT_NE(Stored("Window Position", name), -12345) << name;
    EXPECT_EQ(StoredRect().size(), defaultSize);
    EXPECT_EQ(Stored("Window Position", "showcmd"), WindowPlacement::SW_SHOWNORMAL);
}

TEST_F(SettingsTest, PlacementWrittenAtExitIsRestoredAtTheNextStart)
{
    Start(arguments);
    frame()->setGeometry(40, 60, 700, 500);
    Restart(arguments);
    EXPECT_EQ(frame()->geometry(), QRect(40, 60, 700, 500));
    EXPECT_FALSE(frame()->isMinimized());
    EXPECT_EQ(StoredRect(), QRect(40, 60, 700, 500));
}

TEST_F(SettingsTest, NegativeCoordinatesRoundTrip)
{
    // Edges must be stored signed: a left of -30 and a width of 640 give a Right of 610, and 610 -
    // (-30) is 640 again.
    Start(arguments);
    frame()->setGeometry(-30, -20, 640, 480);
    Restart(arguments);
    EXPECT_EQ(frame()->geometry(), QRect(-30, -20, 640, 480));
}

TEST_F(SettingsTest, AMaximisedCloseRestoresNothing)
{
    Start(arguments);
    // Measured before the geometry changes, since it is the size expected after the restart.
    const QSize defaultSize = frame()->size();
    frame()->setGeometry(40, 60, 700, 500);
    frame()->showMaximized();
    // Lets the window state change be handled before the close reads the placement.
    QCoreApplication::processEvents();
    Restart(arguments);
    EXPECT_EQ(Stored("Window Position", "showcmd"), WindowPlacement::SW_SHOWMAXIMIZED);
    EXPECT_FALSE(frame()->isMaximized()) << "the next start opens as a new window would";
    EXPECT_EQ(frame()->size(), defaultSize) << "not at the stored normal rectangle";
}

TEST_F(SettingsTest, AMinimisedCloseIsRestoredMinimised)
{
    Start(arguments);
    frame()->setGeometry(40, 60, 700, 500);
    frame()->showMinimized();
    QCoreApplication::processEvents();
    Restart(arguments);
    EXPECT_EQ(Stored("Window Position", "showcmd"), WindowPlacement::SW_SHOWMINIMIZED);
    EXPECT_TRUE(frame()->isMinimized());
    // Unlike a maximised close, a minimised one brings back both the show state and the normal
    // rectangle.
    EXPECT_EQ(frame()->geometry(), QRect(40, 60, 700, 500));
}

TEST_F(SettingsTest, MissingPlacementValuesKeepTheFramesOwn)
{
    // The rectangle alone: the show state and the rest are the window's own (shown normally).
    Store("Window Position", "Left", 100);
    Store("Window Position", "Top", 80);
    Store("Window Position", "Right", 600);
    Store("Window Position", "Bottom", 480);
    Start(arguments);
    // The edges become a size: 600 - 100 = 500 wide and 480 - 80 = 400 high.
    EXPECT_EQ(frame()->geometry(), QRect(100, 80, 500, 400));
    EXPECT_FALSE(frame()->isMinimized());
    EXPECT_EQ(Stored("Window Position", "showcmd"), -12345) << "nothing written before exit";
}

TEST_F(SettingsTest, StoredValuesEqualToTheWindowsOwnChangeNothing)
{
    Start(arguments);
    const QSize defaultSize = frame()->size();
    // Ends the run without saving, so the two values stored next are the only ones in the section
    // and no rectangle can affect the size.
    Stop(false);
    Store("Window Position", "showcmd", WindowPlacement::SW_SHOWNORMAL);
    Store("Window Position", "flags", 0);
    Start(arguments);
    EXPECT_EQ(frame()->size(), defaultSize);
}

TEST_F(SettingsTest, StartupOptionsRoundTripAndDriveOptionsReachTheTree)
{
    Start(arguments);
    EXPECT_EQ(app->m_bNewUserTips, 1);
    EXPECT_EQ(app->m_bAutoAddDrives, 1);
    EXPECT_EQ(app->m_bIgnoreRemovable, 1);
    EXPECT_EQ(app->m_bAutoStart, 0);
    EXPECT_EQ(tree()->Tree().TopLevelCount(), 1) << "the fixture is the one drive";
    // The document points at the application's own options instead of a copy, which is why
    // changing a field on app below takes effect without telling the document. The cast gives the
    // address of the base part, which may differ from that of app.
    EXPECT_EQ(doc()->m_startupOptions, static_cast<StartupOptions*>(app.get()));
    // Each option is set to the opposite of its default, so one that failed to be saved or read
    // would show up as the default after the restart.
    app->m_bNewUserTips = 0;
    app->m_bAutoAddDrives = 0;
    app->m_bIgnoreRemovable = 0;
    app->m_bAutoStart = 1;
    Restart(arguments);
    EXPECT_EQ(Stored("Startup Options", "New User Tips"), 0);
    EXPECT_EQ(Stored("Startup Options", "Auto Add Drives"), 0);
    // The key is spelled this way in the store; any other spelling would read as missing.
    EXPECT_EQ(Stored("Startup Options", "Ignore Removeable"), 0);
    EXPECT_EQ(Stored("Startup Options", "AutoStart"), 1);
    EXPECT_EQ(app->m_bNewUserTips, 0);
    EXPECT_EQ(app->m_bAutoAddDrives, 0);
    EXPECT_EQ(app->m_bIgnoreRemovable, 0);
    EXPECT_EQ(app->m_bAutoStart, 1);
    EXPECT_EQ(tree()->Tree().TopLevelCount(), 0) << "drives are no longer listed";
    // The option is read whenever the drives are listed again: File New.
    app->m_bAutoAddDrives = 1;
    frame()->Router().Execute(57600);
    EXPECT_EQ(tree()->Tree().TopLevelCount(), 1);
}

TEST_F(SettingsTest, AnUnwritableStoreIsNoCrash)
{
    config.DenseFile("file", 1);
    // Points the configuration folder at a regular file, so no folder or settings file can be
    // created below it. It replaces the path set in SetUp and must come before Start().
    setenv("XDG_CONFIG_HOME", (config / "file").c_str(), 1);
    Start(arguments);
    EXPECT_EQ(app->m_bNewUserTips, 1) << "defaults";
    Stop();
    SUCCEED() << "closing with a store that cannot be written ends normally";
}

TEST_F(SettingsTest, ARunThatEndsWithoutClosingTheFrameWritesNothing)
{
    Start(arguments);
    // The application is destroyed without frame()->close(), the step that saves.
    Stop(false);
    EXPECT_EQ(Stored("Window Position", "Left"), -12345);
    EXPECT_EQ(Stored("Startup Options", "AutoStart"), -12345);
}

TEST_F(SettingsTest, TheLargestFilesPaneIsToggledByItsCommandAndKeepsItsStateAcrossRuns)
{
    Start(arguments);
    ASSERT_NE(frame()->LargestFilesDock(), nullptr);
    // isVisibleTo asks whether the dock would show if the frame did, so the answer doesn't depend
    // on the frame being on screen.
    EXPECT_FALSE(frame()->LargestFilesDock()->isVisibleTo(frame()));
    EXPECT_FALSE(Checked(Cmd::ID_VIEW_LARGEST_FILES));
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_VIEW_LARGEST_FILES));
    EXPECT_TRUE(frame()->LargestFilesDock()->isVisibleTo(frame()));
    EXPECT_TRUE(Checked(Cmd::ID_VIEW_LARGEST_FILES));
    frame()->LargestFiles()->Tabs()->setCurrentIndex(1);
    Restart(arguments);
    EXPECT_EQ(Stored("Largest Files", "Shown"), 1);
    EXPECT_TRUE(frame()->LargestFilesDock()->isVisibleTo(frame()));
    EXPECT_EQ(frame()->LargestFiles()->Tabs()->currentIndex(), 1);
    // Hidden is also the first-start state, but the store now holds Shown = 1, so this second
    // round proves that hiding overwrites it.
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_VIEW_LARGEST_FILES));
    Restart(arguments);
    EXPECT_FALSE(frame()->LargestFilesDock()->isVisibleTo(frame()));
}

// View > Show Treemap toggles the dock; it comes back shown with the pane's choices, and while
// shown the frame's tick asks it for a new map when a scan changed the statistics.
TEST_F(SettingsTest, TheTreemapIsToggledByItsCommandKeepsItsChoicesAndFollowsTheTick)
{
    Start(arguments);
    ASSERT_NE(frame()->TreemapDock(), nullptr);
    EXPECT_FALSE(frame()->TreemapDock()->isVisibleTo(frame()));
    EXPECT_FALSE(frame()->Router().QueryState(Cmd::ID_EXPORT_TREEMAP).IsEnabled())
        << "nothing to export while hidden";
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_VIEW_TREEMAP));
    EXPECT_TRUE(Checked(Cmd::ID_VIEW_TREEMAP));
    frame()->show();
    ASSERT_TRUE(doc()->StartScan(fixture.Path()).IsValid());
    ASSERT_TRUE(WaitForScanOf(fixture.Path()));
    // Valid only until Restart() below destroys this frame; the checks after it call Treemap()
    // again.
    TreemapPane& pane = *frame()->Treemap();
    pane.SetColourBy(TreemapColourBy::Growth);
    pane.SetCushion(false);
    // Changing the choices can start a layout. It must finish first, or its picture could pass for
    // the one the tick asks for.
    ASSERT_TRUE(WaitFor([&] { return !pane.LayoutRunning(); }));
    const uint64_t before = pane.Picture() ? pane.Picture()->generation : 0;
    // Raises the flag by hand and calls the tick directly, so the test depends on neither a
    // running scan nor the timer. The map is laid out in the background, hence the wait for a
    // higher generation.
    g_statsChanged.store(1);
    frame()->OnTimer();
    ASSERT_TRUE(WaitFor([&] { return pane.Picture() && pane.Picture()->generation > before; }))
        << "the tick asked for a new map";
    // File > Export Treemap writes the file the desktop's dialog chose.
    const std::string png = (std::filesystem::path(fixture.Path()) / "map.png").string();
    services->chooseTreemapFile = [&] { return std::optional<std::string>(png); };
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_EXPORT_TREEMAP));
    // An absent or unreadable file loads as a null image of size 0 by 0, so this also proves that
    // the export wrote a real picture.
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), pane.Picture()->image.size());
    Restart(arguments);
    EXPECT_EQ(Stored("Treemap", "Shown"), 1);
    EXPECT_TRUE(frame()->TreemapDock()->isVisibleTo(frame()));
    EXPECT_EQ(frame()->Treemap()->ColourBy(), TreemapColourBy::Growth);
    EXPECT_FALSE(frame()->Treemap()->Cushion());
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_VIEW_TREEMAP));
    Restart(arguments);
    EXPECT_FALSE(frame()->TreemapDock()->isVisibleTo(frame()));
}

TEST_F(SettingsTest, TheSharedHistoryChosenIsKeptAcrossRuns)
{
    // Separate from the fixture and alive for the whole test, so the path stays valid across the
    // restart.
    TempTree files;
    const std::string location = files / "shared.sqlite";
    Start(arguments);
    EXPECT_EQ(doc()->SharedHistory(), "");
    doc()->SetSharedHistory(location);
    Restart(arguments);
    // The "?" comes back only if the entry is missing, which tells an unsaved value from a saved
    // one.
    EXPECT_EQ(Profile().ReadString("History", "SharedHistory", "?"), location);
    EXPECT_EQ(doc()->SharedHistory(), location);
    EXPECT_EQ(doc()->SnapshotLocation(), location);
}
