// SPDX-License-Identifier: GPL-3.0-or-later

// Live updates in the window: a finished scan is watched and its totals follow the disk at the
// frame's tick, the status bar says "Live", View > Live Updates turns it off and is kept in the
// settings, folders beyond the watch budget are marked and counted in the status bar, and a
// folder a tick changed is outlined in the size chart until the next one (View > Show Live
// Changes).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <fstream>

#include "FakeDocumentDialogs.h"
#include "ShellHarness.h"
#include "charts/CChartView.h"
#include "history/SnapshotTree.h"
#include "platform/fs/ChangeWatcher.h"
#include "resources/CommandIds.h"
#include "tests/support/WorkerGate.h"
#include "tree/FolderTreeModel.h"
#include "tree/TreeControl.h"

namespace {

class LiveUpdatesWindowTest : public ShellHarness {
protected:
    void SetUp() override
    {
        ShellHarness::SetUp();
        Start({"-Embedding"});
    }
    void ScanRootAndWatch()
    {
        tree()->Tree().SetExpanded(Root(), true);
        tree()->Tree().SelectItem(Root());
        ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_START_FOLDER_SCAN));
        ASSERT_TRUE(WaitFor([&] {
            return !doc()->AnyScanRunning() && doc()->IsWatching() && !doc()->LiveWatchSetup();
        }));
        frame()->OnTimer();
    }
    // Ticks until the listings are applied and `done` holds; no tick follows the last one.
    template <typename Done>
    bool TickUntil(Done done)
    {
        return WaitFor([&] {
            if (done() && !doc()->LiveListing()) return true;
            frame()->OnTimer();
            return false;
        });
    }
    size_t RowOf(const std::string& path) const
    {
        const RowSource& rows = doc()->GetRowPane()->Rows();
        for (size_t row = 0; row < rows.ListedRowCount(); ++row)
            if (rows.RowPath(row) == path) return row;
        return RowSource::kNoRow;
    }
    FolderTotals RootTotals() const
    {
        return doc()->FindFolderStats(fixture.Key())->total.Snapshot();
    }
    void Expand(const std::string& path)
    {
        FolderNode* item = Root();
        ASSERT_TRUE(tree()->FindItemByPath(item, path)) << path;
        tree()->Tree().SetExpanded(item, true);
    }
    // The files its row counts; 0 when the tree lists no row for it.
    uint32_t FilesAt(const std::string& path) const
    {
        const size_t row = RowOf(path);
        if (row == RowSource::kNoRow) return 0;
        const FolderStats* stats = doc()->GetRowPane()->Rows().RowStats(row);
        return stats ? stats->total.Snapshot().files : 0;
    }
};

TEST_F(LiveUpdatesWindowTest, AWriteAfterTheScanReachesTheTotalsAtTheTick)
{
    EXPECT_TRUE(Checked(Cmd::ID_VIEW_LIVE_UPDATES));  // on by default
    doc()->m_makeWatcher = [] { return MakeInotifyWatcher(); };
    doc()->SetSnapshotFilePath(config / "snapshots.sqlite");
    ScanRootAndWatch();
    EXPECT_TRUE(frame()->IsLivePaneShown());
    EXPECT_TRUE(frame()->UnwatchedPaneText().isEmpty());
    EXPECT_EQ(RootTotals().files, 1u);

    fixture.DenseFile("Alpha/Inner/log", 20000);
    std::ofstream(fixture / "file.txt", std::ios::app) << std::string(5000, 'x');
    fixture.DenseFile("Gamma/new", 3000);  // a new subfolder, scanned
    ASSERT_TRUE(WaitFor([&] {
        frame()->OnTimer();
        return RootTotals().files == 3 && !doc()->LiveListing() && !doc()->AnyScanRunning() &&
               doc()->FindFolderStats(fixture / "Gamma/");
    }));
    frame()->OnTimer();  // the new subfolder's scan counted in its ancestors
    EXPECT_EQ(RootTotals().allocated.Bits(), fixture.AllocatedOnce());
    EXPECT_EQ(RootTotals().bytes.Bits(), 20000u + 6000u + 3000u);
    // The scan that followed the new subfolder is no snapshot of its own: only the root's is.
    std::vector<std::string> saved;
    auto dialogs = std::make_shared<FakeDocumentDialogs>();
    doc()->SetDialogs(dialogs);
    dialogs->chooseSnapshot = [&](const std::vector<SnapshotInfo>& listed) {
        for (const SnapshotInfo& info : listed) saved.push_back(info.folder);
        return int64_t(-1);
    };
    doc()->OnOpenSnapshot();
    ASSERT_TRUE(WaitFor([&] { return !saved.empty(); }));
    EXPECT_EQ(saved, std::vector<std::string>{fixture.Key()});

    // Off: nothing is watched any more, and the choice is kept.
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_VIEW_LIVE_UPDATES));
    EXPECT_FALSE(Checked(Cmd::ID_VIEW_LIVE_UPDATES));
    frame()->OnTimer();
    EXPECT_FALSE(doc()->IsWatching());
    EXPECT_FALSE(frame()->IsLivePaneShown());
    Restart({"-Embedding"});
    EXPECT_EQ(Stored("Scan Options", "Live Updates"), 0);
    EXPECT_FALSE(Checked(Cmd::ID_VIEW_LIVE_UPDATES));
}

TEST_F(LiveUpdatesWindowTest, FoldersBeyondTheBudgetAreMarkedAndCounted)
{
    for (int i = 0; i < 1000; ++i) fixture.Folder("Beta/f" + std::to_string(i));
    doc()->m_makeWatcher = [] { return MakeInotifyWatcher(1); };  // the top only
    ScanRootAndWatch();
    // Alpha, Alpha/Inner, Beta and Beta's thousand.
    EXPECT_EQ(frame()->UnwatchedPaneText(),
              "1,003 folders are not watched: Refresh them to update");
    const QModelIndex beta = IndexOf(fixture / "Beta/");
    ASSERT_TRUE(beta.isValid());
    EXPECT_EQ(beta.data(Qt::ToolTipRole).toString(),
              "Not watched for changes: Refresh it to update");
    EXPECT_FALSE(IndexOf(fixture.Key()).data(Qt::ToolTipRole).toString().contains("watched"));
}

TEST_F(LiveUpdatesWindowTest, AFileSystemAWatchCannotFullyHearSaysSo)
{
    const std::string mount = fixture.Key().substr(0, fixture.Key().size() - 1);
    WatchReach reach = WatchReach::Nothing;
    doc()->m_makeWatcher = [] { return MakeInotifyWatcher(); };
    doc()->m_reachOf = [&](const std::string&) { return MountReach{reach, "nfs4", mount}; };
    tree()->Tree().SelectItem(Root());
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_START_FOLDER_SCAN));
    ASSERT_TRUE(WaitFor([&] { return !doc()->AnyScanRunning() && doc()->Live(); }));
    frame()->OnTimer();
    EXPECT_FALSE(doc()->IsWatching());
    EXPECT_EQ(frame()->UnwatchedPaneText().toStdString(),
              "Folders on nfs4 at " + mount + " are not watched: Refresh them to update");
    EXPECT_EQ(IndexOf(fixture.Key()).data(Qt::ToolTipRole).toString(),
              "Not watched for changes: Refresh it to update");

    // FUSE: watched, but only for what this computer changes.
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_VIEW_LIVE_UPDATES));  // off, then on again
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_VIEW_LIVE_UPDATES));
    reach = WatchReach::ThisComputer;
    ScanRootAndWatch();
    EXPECT_EQ(frame()->UnwatchedPaneText().toStdString(),
              "Folders on nfs4 at " + mount +
                  " follow only changes made on this computer: Refresh them for others");
}

TEST_F(LiveUpdatesWindowTest, FindingTheFoldersToWatchNeverHoldsTheEventLoop)
{
    WorkerGate gate;
    doc()->m_beforeWatchSetup = [&] { gate.Pass(); };
    const ChangeWatcher* watcher = nullptr;
    doc()->m_makeWatcher = [&] {
        std::unique_ptr<ChangeWatcher> made = MakeInotifyWatcher();
        watcher = made.get();
        return made;
    };
    tree()->Tree().SelectItem(Root());
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_START_FOLDER_SCAN));
    ASSERT_TRUE(WaitFor([&] { return !doc()->AnyScanRunning() && doc()->LiveWatchSetup(); }));
    gate.WaitUntilHeld();
    bool posted = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { posted = true; }, Qt::QueuedConnection);
    const bool ran = WaitFor([&] { return posted; });
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->WatchCount(), 0u);
    gate.Open();
    EXPECT_TRUE(ran) << "the event loop waited for the folders to be found";
    ASSERT_TRUE(WaitFor([&] { return !doc()->LiveWatchSetup(); }));
    EXPECT_EQ(watcher->WatchCount(), 4u);  // the root, Alpha, Alpha/Inner, Beta
}

TEST_F(LiveUpdatesWindowTest, AFolderATickChangedIsOutlinedInTheChartUntilTheNext)
{
    frame()->ProgressTimer().stop();  // every tick is this test's own
    doc()->m_makeWatcher = [] { return MakeInotifyWatcher(); };
    ScanRootAndWatch();
    EXPECT_TRUE(Checked(Cmd::ID_VIEW_SHOW_LIVE_CHANGES));  // on by default
    auto* chart = dynamic_cast<CChartView*>(doc()->GetChartView());
    ASSERT_NE(chart, nullptr);
    const size_t beta = RowOf(fixture / "Beta/");
    ASSERT_NE(beta, RowSource::kNoRow);
    const auto betaFiles = [&] {
        return doc()->FindFolderStats(fixture / "Beta/")->own.Snapshot().files;
    };
    const uint32_t before = betaFiles();
    EXPECT_FALSE(chart->IsOutlined(beta));

    fixture.DenseFile("Beta/log", 4000);
    ASSERT_TRUE(TickUntil([&] { return betaFiles() == before + 1; }));
    EXPECT_TRUE(chart->IsOutlined(beta));
    chart->grab();       // drawn with the outline
    frame()->OnTimer();  // nothing changed since
    EXPECT_FALSE(chart->IsOutlined(beta));

    // Off: a change is applied but never outlined, and the choice is kept.
    ASSERT_TRUE(frame()->Router().Execute(Cmd::ID_VIEW_SHOW_LIVE_CHANGES));
    EXPECT_FALSE(Checked(Cmd::ID_VIEW_SHOW_LIVE_CHANGES));
    fixture.DenseFile("Beta/more", 4000);
    ASSERT_TRUE(TickUntil([&] { return betaFiles() == before + 2; }));
    EXPECT_FALSE(chart->IsOutlined(beta));
    Restart({"-Embedding"});
    EXPECT_EQ(Stored("Scan Options", "Show Live Changes"), 0);
    EXPECT_FALSE(Checked(Cmd::ID_VIEW_SHOW_LIVE_CHANGES));
}

TEST_F(LiveUpdatesWindowTest, FoldersANewFolderBringsAreFoundOnAWorker)
{
    const ChangeWatcher* watcher = nullptr;
    doc()->m_makeWatcher = [&] {
        std::unique_ptr<ChangeWatcher> made = MakeInotifyWatcher();
        watcher = made.get();
        return made;
    };
    ScanRootAndWatch();
    ASSERT_NE(watcher, nullptr);
    ASSERT_EQ(watcher->WatchCount(), 4u);
    WorkerGate gate;
    doc()->m_beforeWatchSetup = [&] { gate.Pass(); };
    fixture.Folder("Gamma/Deep");  // scanned when seen; what the scan found is watched then
    ASSERT_TRUE(WaitFor([&] {
        frame()->OnTimer();
        return doc()->LiveWatchSetup();
    })) << "the folders the scan found were not handed to a worker";
    gate.WaitUntilHeld();
    EXPECT_EQ(watcher->WatchCount(), 4u);
    gate.Open();
    EXPECT_TRUE(WaitFor([&] {
        frame()->OnTimer();
        return !doc()->LiveWatchSetup() && watcher->WatchCount() == 6u;
    }));
}

// A folder renamed keeps its row (and the rows below it) under its new name; moved to another
// parent, its row leaves the old parent and comes under the new one, with its kept totals.
TEST_F(LiveUpdatesWindowTest, AMovedFolderRowFollowsItsFolder)
{
    doc()->m_makeWatcher = [] { return MakeInotifyWatcher(); };
    fixture.DenseFile("Alpha/Inner/log", 5000);
    ScanRootAndWatch();
    Expand(fixture / "Alpha/");
    Expand(fixture / "Beta/");
    ASSERT_TRUE(IndexOf(fixture / "Alpha/Inner/").isValid());

    ASSERT_EQ(std::rename((fixture / "Alpha/Inner").c_str(), (fixture / "Alpha/Renamed").c_str()),
              0);
    ASSERT_TRUE(TickUntil([&] { return doc()->FindFolderStats(fixture / "Alpha/Renamed/"); }));
    EXPECT_FALSE(IndexOf(fixture / "Alpha/Inner/").isValid());
    EXPECT_EQ(FilesAt(fixture / "Alpha/Renamed/"), 1u);

    ASSERT_EQ(std::rename((fixture / "Alpha/Renamed").c_str(), (fixture / "Beta/Moved").c_str()),
              0);
    ASSERT_TRUE(TickUntil([&] { return doc()->FindFolderStats(fixture / "Beta/Moved/"); }));
    EXPECT_FALSE(IndexOf(fixture / "Alpha/Renamed/").isValid());
    EXPECT_EQ(FilesAt(fixture / "Beta/Moved/"), 1u);
    EXPECT_EQ(FilesAt(fixture / "Beta/"), 1u);
    EXPECT_EQ(FilesAt(fixture / "Alpha/"), 0u);
    EXPECT_EQ(tree()->Tree().Model().Inconsistency(), "");
    const std::vector<KeptFile> largest =
        doc()->Session()->m_fileSummaries.LargestBelow(fixture / "Beta/", 10);
    ASSERT_EQ(largest.size(), 1u);
    EXPECT_EQ(largest[0].path, fixture / "Beta/Moved/log");
}

// All live work of a turn of the event loop shares one budget, and comes in pieces small
// enough to stop between: with the budget spent from the start, a listing that brings five new
// subfolders is applied in one turn and their scans are started one per turn.
TEST_F(LiveUpdatesWindowTest, ATurnWithItsBudgetSpentDoesOnePieceOfLiveWork)
{
    doc()->m_makeWatcher = [] { return MakeInotifyWatcher(); };
    ScanRootAndWatch();
    doc()->m_liveTurnBudget = std::chrono::nanoseconds(0);
    std::vector<size_t> turns;
    doc()->m_liveTurnEnded = [&](size_t pieces) { turns.push_back(pieces); };
    const uint32_t before = RootTotals().files;
    for (int i = 0; i < 5; ++i) fixture.DenseFile("Beta/n" + std::to_string(i) + "/x", 100);
    ASSERT_TRUE(WaitFor([&] {
        frame()->OnTimer();
        return RootTotals().files == before + 5 && !doc()->LiveListing() &&
               !doc()->AnyScanRunning();
    }));
    // The listing, then a scan each (a turn queued for scans still waiting may find nothing).
    EXPECT_GE(std::count(turns.begin(), turns.end(), size_t{1}), 6);
    EXPECT_EQ(std::count_if(turns.begin(), turns.end(), [](size_t n) { return n > 1; }), 0);
}

// A folder that comes or goes below a listed row gets or loses its row at the tick: created or
// moved in from outside the watched tree, it is listed with its totals once its scan ends;
// deleted or moved out, its row goes with its record. The rows beside it stay as they were.
struct FolderRowCase {
    const char* name;
    bool oldFirst;  // Alpha/Old/log is there when the tree is scanned
    void (*change)(TempTree& tree, TempTree& outside);
    const char* row;
    bool listed;
};

void PrintTo(const FolderRowCase& c, std::ostream* out)
{
    *out << c.name;
}

class LiveFolderRowTest : public LiveUpdatesWindowTest,
                          public ::testing::WithParamInterface<FolderRowCase> {};

TEST_P(LiveFolderRowTest, ARowFollowsAFolderThatComesOrGoes)
{
    const FolderRowCase& c = GetParam();
    if (c.oldFirst) fixture.DenseFile("Alpha/Old/log", 5000);
    config.DenseFile("Away/log", 5000);
    doc()->m_makeWatcher = [] { return MakeInotifyWatcher(); };
    ScanRootAndWatch();
    Expand(fixture / "Alpha/");
    ASSERT_EQ(IndexOf(fixture / "Alpha/Old/").isValid(), c.oldFirst);

    c.change(fixture, config);
    const std::string row = fixture / c.row;
    const auto alphaFiles = [&] {
        return doc()->FindFolderStats(fixture / "Alpha/")->total.Snapshot().files;
    };
    ASSERT_TRUE(TickUntil([&] {
        const FolderStatsRef record = doc()->FindFolderStats(row);
        return !doc()->AnyScanRunning() && (record != nullptr) == c.listed &&
               alphaFiles() == (c.listed ? 1u : 0u);
    }));
    EXPECT_EQ(IndexOf(row).isValid(), c.listed);
    EXPECT_EQ(FilesAt(row), c.listed ? 1u : 0u);
    EXPECT_EQ(FilesAt(fixture / "Alpha/"), c.listed ? 1u : 0u);
    EXPECT_TRUE(IndexOf(fixture / "Alpha/Inner/").isValid());
    FolderNode* alpha = Root();
    ASSERT_TRUE(tree()->FindItemByPath(alpha, fixture / "Alpha/"));
    EXPECT_TRUE(tree()->Tree().IsExpanded(alpha));
    EXPECT_EQ(tree()->Tree().Model().Inconsistency(), "");
}

void MoveTo(const std::string& from, const std::string& to)
{
    ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << from;
}

INSTANTIATE_TEST_SUITE_P(
    Live, LiveFolderRowTest,
    ::testing::Values(
        FolderRowCase{"Created", false,
                      [](TempTree& tree, TempTree&) { tree.DenseFile("Alpha/New/log", 5000); },
                      "Alpha/New/", true},
        FolderRowCase{"Deleted", true, [](TempTree& tree, TempTree&) { tree.Remove("Alpha/Old"); },
                      "Alpha/Old/", false},
        FolderRowCase{
            "MovedOut", true,
            [](TempTree& tree, TempTree& outside) { MoveTo(tree / "Alpha/Old", outside / "Gone"); },
            "Alpha/Old/", false},
        FolderRowCase{
            "MovedIn", false,
            [](TempTree& tree, TempTree& outside) { MoveTo(outside / "Away", tree / "Alpha/New"); },
            "Alpha/New/", true}),
    [](const ::testing::TestParamInfo<FolderRowCase>& info) { return info.param.name; });

}  // namespace
