// SPDX-License-Identifier: GPL-3.0-or-later

// Scans, readers and resets on several threads at once; meant to run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

#include "platform/threads/WorkerHandle.h"
#include <thread>

#include "engine/StatisticsDocument.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"

namespace {

// A few thousand folders in a few levels.
void MakeWideTree(TempTree& tree, int top, int below)
{
    for (int i = 0; i < top; ++i)
        for (int j = 0; j < below; ++j)
            tree.File("t" + std::to_string(i) + "/s" + std::to_string(j) + "/file", 100);
}

// Remembers the messages the document shows.
class RecordingHost : public DocumentHost {
public:
    void ShowMessage(std::string_view text) override
    {
        std::lock_guard guard(m_lock);
        m_messages.emplace_back(text);
    }
    void BeginBusyCursor() override { ++m_busy; }
    void EndBusyCursor() override { --m_busy; }
    std::vector<std::string> Messages()
    {
        std::lock_guard guard(m_lock);
        return m_messages;
    }
    std::atomic<int> m_busy{0};

private:
    std::mutex m_lock;
    std::vector<std::string> m_messages;
};

// Holds every scan that reaches a given folder until released.
class Gate {
public:
    void Hold()
    {
        std::unique_lock guard(m_lock);
        m_arrived = true;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return m_open; });
    }
    void WaitForArrival()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_arrived; });
    }
    void Open()
    {
        std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_arrived = false;
    bool m_open = false;
};

TEST(ConcurrencyTest, ReadersSnapshotRecordsWhileAScanGrowsThem)
{
    TempTree tree;
    MakeWideTree(tree, 40, 50);
    StatisticsDocument doc;
    doc.m_scanThreads = 4;
    WorkerHandle scan = doc.StartScan(tree.Key());
    uint64_t lookups = 0;
    uint64_t lastRoot = 0;
    while (!scan.IsDone()) {
        // What a chart does while it paints: look rows up and read their totals.
        for (int i = 0; i < 40; ++i) {
            FolderStatsRef r = doc.FindFolderStats(tree.Key() + "t" + std::to_string(i) + "/");
            if (r) lookups += r->total.Snapshot().files;
        }
        if (FolderStatsRef root = doc.FindFolderStats(tree.Key())) {
            const uint64_t files = root->total.Snapshot().files;
            EXPECT_GE(files, lastRoot);  // totals only grow during a scan
            lastRoot = files;
        }
        doc.GetFolderCount();
    }
    scan.Wait();
    EXPECT_EQ(doc.FindFolderStats(tree.Key())->total.Snapshot().files, 2000u);
    EXPECT_EQ(FindInconsistentFolder(SnapshotTable(doc.Session()->m_folderStats)), "");
    (void)lookups;
}

TEST(ConcurrencyTest, ResetWhileAScanRunsStopsItAndEmptiesTheTable)
{
    TempTree tree;
    MakeWideTree(tree, 30, 30);
    auto host = std::make_shared<RecordingHost>();
    StatisticsDocument doc(host);
    doc.m_scanThreads = 3;
    Gate started;
    doc.m_beforeListing = [&](const std::string&) {};
    WorkerHandle scan = doc.StartScan(tree.Key());
    while (doc.GetFolderCount() < 10 && !scan.IsDone()) std::this_thread::yield();
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(scan.IsDone());
    EXPECT_EQ(doc.GetFolderCount(), 0u);
    EXPECT_TRUE(host->Messages().empty());
    EXPECT_EQ(host->m_busy.load(), 0);
    doc.StartScan(tree.Key()).Wait();  // the stop flag is clear again
    EXPECT_EQ(doc.FindFolderStats(tree.Key())->total.Snapshot().files, 900u);
}

TEST(ConcurrencyTest, ResetWhoseWorkerIsStuckReturnsAfterItsWaitAndLeavesTheNewSessionClean)
{
    TempTree stuckTree, freshTree;
    MakeWideTree(stuckTree, 3, 3);
    freshTree.File("f", 42);
    auto host = std::make_shared<RecordingHost>();
    StatisticsDocument doc(host);
    doc.m_resetWait = std::chrono::milliseconds(200);
    Gate gate;
    const std::string stuckFolder = stuckTree.Key() + "t1/";
    doc.m_beforeListing = [&](const std::string& key) {
        if (key == stuckFolder) gate.Hold();  // as if the listing hung on a dead network drive
    };
    WorkerHandle stuck = doc.StartScan(stuckTree.Key());
    gate.WaitForArrival();

    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(stuck.IsDone());
    EXPECT_EQ(host->Messages(), std::vector<std::string>{"Could not end all currently running threads"});

    // The new session is empty, and its scans do not wait for the stuck one's lock.
    EXPECT_EQ(doc.GetFolderCount(), 0u);
    doc.m_beforeListing = nullptr;
    doc.StartScan(freshTree.Key()).Wait();
    EXPECT_EQ(doc.FindFolderStats(freshTree.Key())->total.Snapshot().bytes.Bits(), 42u);

    // When the stuck worker wakes it stays stopped and writes nothing into the new session.
    gate.Open();
    stuck.Wait();
    EXPECT_FALSE(doc.FindFolderStats(stuckTree.Key()));
    EXPECT_EQ(doc.GetFolderCount(), 1u);
}

TEST(ConcurrencyTest, WaitCoversAnyNumberOfWorkers)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<WorkerHandle> handles;
    for (int i = 0; i < 100; ++i) handles.push_back(StartWorker([released] { released.wait(); }));
    EXPECT_FALSE(WaitForWorkers(handles, std::chrono::milliseconds(20)));
    release.set_value();
    EXPECT_TRUE(WaitForWorkers(handles, std::chrono::seconds(30)));
    for (const WorkerHandle& h : handles) EXPECT_TRUE(h.IsDone());
}

TEST(ConcurrencyTest, TableSurvivesWritersAndReadersOnManyThreads)
{
    FolderStatsTable table;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&table, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string key = "/k" + std::to_string(i % 300) + "/";
                if ((i + t) % 3 == 0) {
                    table.Set(key, std::make_shared<FolderStats>());
                } else if ((i + t) % 3 == 1) {
                    if (FolderStatsRef r = table.Find(key)) r->total.FoldNewest(FileTime::FromTicks(i));
                } else {
                    table.Remove(key);
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    size_t visited = 0;
    table.Visit([&](const std::string&, const FolderStatsRef& r) { visited += r != nullptr; });
    EXPECT_EQ(visited, table.Count());
}

}  // namespace

namespace {

// A mount that does not answer: the question blocks until the test lets it go.
TEST(AskWithTimeoutTest, AnAnswerThatDoesNotComeInTimeIsNothingAndTheCallerGoesOn)
{
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    const auto answer = AskWithTimeout<int>([open] {
        open.wait();
        return 7;
    }, std::chrono::milliseconds(50));
    EXPECT_FALSE(answer.has_value());
    gate->set_value();  // the blocked worker ends on its own
    EXPECT_EQ(AskWithTimeout<int>([] { return 42; }, std::chrono::seconds(30)), 42);
}

}  // namespace
