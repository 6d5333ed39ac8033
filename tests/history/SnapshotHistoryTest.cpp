// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "history/SnapshotHistory.h"
#include "tests/support/ReadFile.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerGate.h"

namespace {

// The owner's event loop: posted calls wait here until the test runs them.
class PostedCalls {
public:
    // The returned callable keeps a pointer to this object, so the PostedCalls must outlive every
    // SnapshotHistory given it. The tests meet this by holding it in the fixture and the history
    // in a local variable, which goes first.
    SnapshotHistory::Post Poster()
    {
        return [this](std::function<void()> call) {
            std::lock_guard guard(m_lock);
            m_calls.push_back(std::move(call));
        };
    }
    // Runs what was posted; how many calls that was.
    size_t Run()
    {
        std::vector<std::function<void()>> calls;
        {
            // The lock covers only the swap. The calls run after it is released, so one that posts
            // again neither deadlocks on the mutex nor changes the vector being walked; what it
            // posts waits for the next Run.
            std::lock_guard guard(m_lock);
            calls.swap(m_calls);
        }
        for (auto& call : calls) call();
        return calls.size();
    }

private:
    std::mutex m_lock;
    std::vector<std::function<void()>> m_calls;
};

class SnapshotHistoryTest : public ::testing::Test {
protected:
    // The store lives in a tree of its own, apart from the scanned one, so its files never add to
    // the totals the tests check.
    std::string File() const { return m_files / "Kestova/snapshots.sqlite"; }

    TempTree m_data;
    TempTree m_files;
    PostedCalls m_posted;
};

TEST_F(SnapshotHistoryTest, SavesAScanAndLoadsItAsTheBaselineOfALaterOne)
{
    m_data.File("a/one", 100);
    m_data.File("b/two", 20);
    auto session = NewSession();
    ScanAsRoot(*session, m_data.Key(), 0);

    SnapshotHistory history(File(), m_posted.Poster());
    // Starting as a failure with a known message lets the checks tell a callback that never ran
    // from one that reported success.
    StoreResult saved{StoreStatus::Failed, "not called"};
    int64_t savedId = 0;
    history.SaveScan(session, m_data.Key(), ScanSettings{}, 30,
                     [&](const StoreResult& r, int64_t id) {
                         saved = r;
                         savedId = id;
                     });
    BaselineRef found, none;
    StoreResult noneResult{StoreStatus::Failed, "not called"};
    // A minute ahead of now, so the snapshot being saved counts as earlier. The second lookup's
    // limit of 1000 ms after the epoch lies before it, so that one finds nothing.
    const int64_t later = CurrentTimeMs() + 60000;
    history.LoadNewestBefore(m_data.Key(), later,
                             [&](const StoreResult&, BaselineRef b) { found = b; });
    history.LoadNewestBefore(m_data.Key(), 1000, [&](const StoreResult& r, BaselineRef b) {
        noneResult = r;
        none = b;
    });
    // Waiting only gets the requests done; their results stay queued until Run, which then
    // delivers one call for each of the three requests.
    history.WaitIdle();
    EXPECT_EQ(saved.message, "not called");  // posted, not run on the worker
    EXPECT_EQ(m_posted.Run(), 3u);
    ASSERT_TRUE(saved.Ok()) << saved.message;
    EXPECT_GT(savedId, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Info().id, savedId);
    const FolderTotals* a = found->Find(m_data / "a/", false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->bytes.Signed(), 100);
    // With true, Find gives the folder's own share: both files lie in subfolders, so the root has
    // 0 of its own but 2 in total.
    EXPECT_EQ(found->Find(m_data.Key(), true)->files, 0u);
    EXPECT_EQ(found->Find(m_data.Key(), false)->files, 2u);
    EXPECT_EQ(found->Find(m_data / "c/", false), nullptr);
    // The window's snapshots keep the scanned folder's owners too.
    ASSERT_EQ(found->Tree().owners.size(), 1u);
    // One owner holds both files: 2 files and 100 + 20 = 120 bytes. The allocated size depends on
    // the file system, so it is compared with itself.
    EXPECT_EQ(found->Tree().owners[0],
              (SnapshotOwner{static_cast<uint32_t>(geteuid()), static_cast<uint32_t>(getegid()), 2,
                             120, found->Tree().owners[0].allocated}));
    // Finding no earlier snapshot is a success with a null baseline, not an error.
    EXPECT_TRUE(noneResult.Ok());
    EXPECT_FALSE(none);
    EXPECT_TRUE(history.IsOn());
}

TEST_F(SnapshotHistoryTest, ASaveMakesItsSnapshotAtOnceWhileEarlierRequestsRun)
{
    m_data.File("a/one", 100);
    m_data.File("b/two", 20);
    auto session = NewSession();
    ScanAsRoot(*session, m_data.Key(), 0);

    SnapshotHistory history(File(), m_posted.Poster());
    WorkerGate gate;
    history.m_beforeRequest = [&] { gate.Pass(); };
    history.List([](const StoreResult&, std::vector<SnapshotInfo>) {});
    // The worker must be held inside the List request before the save is queued, or the save could
    // run with nothing ahead of it.
    gate.WaitUntilHeld();
    StoreResult saved{StoreStatus::Failed, "not called"};
    int64_t savedId = 0;
    history.SaveScan(session, m_data.Key(), ScanSettings{}, 30,
                     [&](const StoreResult& r, int64_t id) {
                         saved = r;
                         savedId = id;
                     });
    history.FinishBuilds();  // returns with the worker still held
    // Emptying the table shows where the snapshot came from: had the save read the table only at
    // its turn, the 120 and 100 bytes below would be missing.
    session->m_folderStats.Clear();
    gate.Open();
    BaselineRef loaded;
    history.WaitIdle();
    // The save's callback sets savedId, so it has to run before Load is asked for that id.
    m_posted.Run();
    ASSERT_TRUE(saved.Ok()) << saved.message;
    history.Load(savedId, [&](const StoreResult&, BaselineRef b) { loaded = b; });
    history.WaitIdle();
    m_posted.Run();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Find(m_data.Key(), false)->bytes.Signed(), 120);
    EXPECT_EQ(loaded->Find(m_data / "a/", false)->bytes.Signed(), 100);
}

TEST_F(SnapshotHistoryTest, ASaveAskedForJustBeforeTheEndIsStoredAll)
{
    m_data.File("a/one", 100);
    auto session = NewSession();
    ScanAsRoot(*session, m_data.Key(), 0);
    {
        SnapshotHistory history(File(), m_posted.Poster());
        for (int i = 0; i < 3; ++i) history.SaveScan(session, m_data.Key(), {}, 30, [](auto&&...) {});
    }  // as the window closes
    // Opened directly once the history is destroyed, so the count comes from what reached the
    // file. No posted call was run, so storing does not depend on the owner's loop.
    std::unique_ptr<SnapshotStore> store;
    ASSERT_TRUE(SnapshotStore::Open(File(), store).Ok());
    std::vector<SnapshotInfo> all;
    ASSERT_TRUE(store->List(all).Ok());
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(SnapshotHistoryTest, AForeignFileIsReportedOnceAndTurnsHistoryOff)
{
    // Creates the folder, which ofstream would not do by itself.
    m_files.File("Kestova/placeholder", 0);
    std::ofstream(File(), std::ios::binary) << "someone else's file";
    auto session = NewSession();
    session->m_folderStats.Set("/x/", MakeRecord(Totals(1, 1)));

    SnapshotHistory history(File(), m_posted.Poster());
    std::vector<StoreResult> results;
    auto keep = [&](const StoreResult& r, int64_t) { results.push_back(r); };
    history.SaveScan(session, "/x/", {}, 30, keep);
    history.SaveScan(session, "/x/", {}, 30, keep);
    history.List([&](const StoreResult& r, std::vector<SnapshotInfo>) { results.push_back(r); });
    history.WaitIdle();
    m_posted.Run();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].status, StoreStatus::Foreign);
    EXPECT_NE(results[0].message.find(File()), std::string::npos);
    // Later requests still get an answer and still fail, but with an empty message, so an owner
    // that shows messages reports the problem once.
    for (size_t i = 1; i < results.size(); ++i) {
        EXPECT_FALSE(results[i].Ok());
        EXPECT_TRUE(results[i].message.empty()) << results[i].message;
    }
    EXPECT_FALSE(history.IsOn());
    EXPECT_EQ(ReadFile(File()), "someone else's file");
}

}  // namespace
