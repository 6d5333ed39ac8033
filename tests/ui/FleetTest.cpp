// SPDX-License-Identifier: GPL-3.0-or-later

// The window over a shared history of several machines, in a real PostgreSQL server: Open
// Snapshot groups by host, then folder; Compare With offers the selected folder's own host;
// the growth chart's own baseline is of the scanned folder's own machine; the Fleet view lists
// each host's folders with their latest size and change, and opens one.
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include "TreeHarness.h"
#include "document/DocumentDialogs.h"
#include "history/ScanSnapshot.h"
#include "history/SnapshotStore.h"
#include "options/FleetDialog.h"
#include "options/SnapshotChoiceDialog.h"
#include "tests/support/PostgresServer.h"

namespace {

// The LL keeps the arithmetic in 64 bits: an hour is 3,600,000 ms, and the day below is
// 86,400,000.
constexpr int64_t kHourMs = 3600 * 1000LL;
constexpr int64_t kDayMs = 24 * kHourMs;

// The dialogs, built as the window builds them and answered by the test.
class AnsweredDialogs : public DocumentDialogs {
public:
    void ShowOptionsSheet(CDorvaneDoc&, QWidget*) override {}
    int64_t ChooseSnapshot(const std::vector<SnapshotInfo>& listed, int64_t current, bool automatic,
                           QWidget*) override
    {
        // Comes before the dialog: while `chooseListed` is set, `chooseSnapshot` isn't asked. With
        // neither set the answer is -1, which chooses nothing.
        if (chooseListed) return chooseListed(listed);
        SnapshotChoiceDialog dialog(listed, current, nullptr, automatic);
        return chooseSnapshot ? chooseSnapshot(dialog) : -1;
    }
    int64_t ChooseFromFleet(const std::vector<SnapshotInfo>& all, QWidget*) override
    {
        // Gets the test's own time, so that the periods are measured from the same moment as the
        // snapshots' ages.
        FleetDialog dialog(all, nowMs, nullptr);
        return chooseFromFleet ? chooseFromFleet(dialog) : -1;
    }
    std::function<int64_t(SnapshotChoiceDialog&)> chooseSnapshot;
    // When set, answers from the snapshots offered without building the dialog.
    std::function<int64_t(const std::vector<SnapshotInfo>&)> chooseListed;
    std::function<int64_t(FleetDialog&)> chooseFromFleet;
    int64_t nowMs = 0;
};

// A snapshot of one folder without subfolders, `allocated` bytes in all.
SnapshotTree OneFolder(const std::string& host, const std::string& folder, int64_t timeMs,
                       int64_t allocated)
{
    // Used and allocated bytes are the same number and there is one file; the single folder entry
    // is the root and repeats the totals, so the tree agrees with its own summary.
    SnapshotTree tree;
    tree.info.host = host;
    tree.info.folder = folder;
    tree.info.timeMs = timeMs;
    tree.info.folders = 1;
    tree.info.total.bytes = CInt64::FromBits(allocated);
    tree.info.total.allocated = CInt64::FromBits(allocated);
    tree.info.total.files = 1;
    tree.folders.push_back({kNoParent, folder, tree.info.total, {}});
    return tree;
}

// Each test gets a database of its own on one server that the suite shares, filled with the same
// six snapshots of two hosts. The document reads it as its shared history, and the test answers
// the dialogs through `dialogs`.
class FleetTest : public TreeHarness {
protected:
    // Runs once after the last test of the suite, not after each one, as the tests share the
    // server.
    static void TearDownTestSuite() { PostgresServer::Stop(); }
    void SetUp() override
    {
        TreeHarness::SetUp();
        std::string why;
        bool missing = false;
        PostgresServer* server = PostgresServer::Get(why, missing);
        // A missing server skips the test; one that is there but can't be used fails it on the
        // next line.
        if (missing) GTEST_SKIP() << why;
        ASSERT_TRUE(server) << why;
        uri = server->NewDatabase();
        // The test keeps its own pointer to the same object, so it can change the answers while
        // the document is using it.
        doc.SetDialogs(dialogs);
        doc.SetSharedHistory(uri);
        dialogs->nowMs = now;
        // db1's /srv/ grew, web2's shrank; db1's /var/ has one snapshot.
        Save(OneFolder("db1", "/srv/", now - 10 * kDayMs, 1000));
        // The ages put one snapshot on each side of the periods: a week back the size was 1000 (10
        // days old), a day back it was 3000 (3 days old), so the growth to 8000 differs with the
        // period.
        Save(OneFolder("db1", "/srv/", now - 3 * kDayMs, 3000));
        Save(OneFolder("db1", "/srv/", now - kHourMs, 8000));
        Save(OneFolder("db1", "/var/", now - kHourMs, 500));
        // Older than a week, with nothing between it and the latest, so both periods measure web2
        // from 9000.
        Save(OneFolder("web2", "/srv/", now - 8 * kDayMs, 9000));
        Save(OneFolder("web2", "/srv/", now - kHourMs, 4000));
    }
    // Opens the store anew for each snapshot and closes it on return, so the test writes through a
    // connection apart from the document's.
    void Save(const SnapshotTree& tree)
    {
        std::unique_ptr<SnapshotStore> store;
        ASSERT_TRUE(SnapshotStore::Open(uri, store).Ok());
        int64_t id = 0;
        const StoreResult saved = store->Save(tree, 0, id);
        ASSERT_TRUE(saved.Ok()) << saved.message;
        ids[tree.info.host + tree.info.folder].push_back(id);
    }
    // Runs `command` and returns the top-level item it added.
    FolderNode* ItemAddedBy(void (CDorvaneDoc::*command)())
    {
        // Counted before the command runs, because the item may arrive only later, through the
        // event loop. Null means that none came within WaitFor's limit, so callers assert the
        // result.
        const size_t before = tree().TopLevelCount();
        (doc.*command)();
        if (!WaitFor([&] { return tree().TopLevelCount() > before; })) return nullptr;
        // A new item is taken to be the last at the top level.
        return tree().TopLevelItem(tree().TopLevelCount() - 1);
    }
    // The listed snapshots' hosts and folders, "host folder" each.
    static std::vector<std::string> Places(const std::vector<SnapshotInfo>& listed)
    {
        std::vector<std::string> places;
        for (const SnapshotInfo& info : listed) places.push_back(info.host + " " + info.folder);
        return places;
    }

    std::shared_ptr<AnsweredDialogs> dialogs = std::make_shared<AnsweredDialogs>();
    // Read once per test, so that all ages count from the same instant however long the test runs.
    const int64_t now = CurrentTimeMs();
    std::string uri;
    std::map<std::string, std::vector<int64_t>> ids;  // by host and folder, oldest first
};

TEST_F(FleetTest, OpenSnapshotListsHostsThenFoldersThenSnapshots)
{
    std::map<std::string, std::vector<std::string>> folders;  // by host
    std::vector<int> srvSnapshots;
    // Starts true, so that the check below fails if the dialog is never asked.
    bool okOnAHost = true;
    dialogs->chooseSnapshot = [&](SnapshotChoiceDialog& dialog) -> int64_t {
        QTreeWidget* list = dialog.List();
        QTreeWidgetItem* chosen = nullptr;
        // The list has three levels: hosts, their folders, and the snapshots of each folder. The
        // walk notes the folders in the order shown and remembers the first snapshot of web2's
        // /srv/.
        for (int h = 0; h < list->topLevelItemCount(); ++h) {
            QTreeWidgetItem* host = list->topLevelItem(h);
            for (int f = 0; f < host->childCount(); ++f) {
                QTreeWidgetItem* folder = host->child(f);
                folders[host->text(0).toStdString()].push_back(folder->text(0).toStdString());
                if (folder->text(0) == "/srv/") srvSnapshots.push_back(folder->childCount());
                if (host->text(0) == "web2" && folder->text(0) == "/srv/")
                    chosen = folder->child(0);
            }
        }
        // A host row stands for no snapshot, so selecting it must not leave both an enabled button
        // and a valid id.
        list->setCurrentItem(list->topLevelItem(0));
        okOnAHost = dialog.findChild<QPushButton*>()->isEnabled() && dialog.ChosenId() >= 0;
        if (!chosen) return -1;
        list->setCurrentItem(chosen);
        return dialog.ChosenId();
    };
    FolderNode* item = ItemAddedBy(&CDorvaneDoc::OnOpenSnapshot);
    ASSERT_TRUE(item);
    EXPECT_EQ(folders, (std::map<std::string, std::vector<std::string>>{{"db1", {"/srv/", "/var/"}},
                                                                        {"web2", {"/srv/"}}}));
    // Sorted, so that only the counts matter and not which host comes first: three snapshots for
    // db1, two for web2.
    std::sort(srvSnapshots.begin(), srvSnapshots.end());
    EXPECT_EQ(srvSnapshots, (std::vector<int>{2, 3}));
    EXPECT_FALSE(okOnAHost);
    // The newest of web2's /srv/ opened.
    const std::string key(item->Name());
    // Only the start is compared; the rest of the name is left open.
    EXPECT_TRUE(key.starts_with("/srv on web2 (snapshot, ")) << key;
    // 4000 is the size of an hour ago; 9000 would mean that the older snapshot was opened.
    EXPECT_EQ(Totals(key).allocated.Signed(), 4000);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FleetTest, CompareWithOffersTheSelectedFoldersOwnHost)
{
    // This machine's scan of the fixture, and another machine's snapshot of the same path.
    std::vector<int64_t> saved;
    doc.m_snapshotSaved = [&](const StoreResult&, int64_t id) { saved.push_back(id); };
    ScanAndWait(fixture.Path());
    // The snapshot is saved after the scan through a callback of its own; Compare With can offer
    // it only once it is stored.
    ASSERT_TRUE(WaitFor([&] { return !saved.empty(); }));
    // The callback refers to a local of this test, so it is taken away as soon as it has served.
    doc.m_snapshotSaved = nullptr;
    // Same path, other host: a choice made by path alone would offer this one too.
    Save(OneFolder("db1", fixture.Path(), now, 70));

    std::vector<std::string> listed;
    dialogs->chooseListed = [&](const std::vector<SnapshotInfo>& offered) {
        listed = Places(offered);
        // Choosing nothing ends the command here; only what was offered matters.
        return int64_t{-1};
    };
    tree().SelectItem(Root());
    doc.OnCompareWith();
    ASSERT_TRUE(WaitFor([&] { return !listed.empty(); }));
    EXPECT_EQ(listed, std::vector<std::string>{HostName() + " " + fixture.Path()});

    // An opened snapshot of web2 is compared with web2's snapshots of its folder.
    dialogs->chooseListed = [&](const std::vector<SnapshotInfo>& offered) {
        // Either of web2's two snapshots will do, as both are of /srv/.
        for (const SnapshotInfo& info : offered)
            if (info.host == "web2") return info.id;
        return int64_t{-1};
    };
    FolderNode* opened = ItemAddedBy(&CDorvaneDoc::OnOpenSnapshot);
    ASSERT_TRUE(opened);
    // Still holds the first comparison's list; left filled, it would end the wait below at once.
    listed.clear();
    dialogs->chooseListed = [&](const std::vector<SnapshotInfo>& offered) {
        listed = Places(offered);
        return int64_t{-1};
    };
    tree().SelectItem(opened);
    doc.OnCompareWith();
    ASSERT_TRUE(WaitFor([&] { return !listed.empty(); }));
    // Both of web2's snapshots and none of db1's three of the same path.
    EXPECT_EQ(listed, (std::vector<std::string>{"web2 /srv/", "web2 /srv/"}));
}

TEST_F(FleetTest, TheGrowthChartMeasuresAScanAgainstItsOwnMachinesPast)
{
    Save(OneFolder(HostName(), fixture.Path(), now - 2 * kDayMs, 111));
    // The other machine's snapshot is the newer one, one day old against two, so picking the
    // latest by path alone would give 222 instead of 111.
    Save(OneFolder("db1", fixture.Path(), now - kDayMs, 222));
    ScanAndWait(fixture.Path());
    using State = ChartDocument::BaselineState;
    State state = State::Loading;
    BaselineRef baseline;
    ASSERT_TRUE(WaitFor([&] {
        // Asked again on each turn of the wait until the state is no longer Loading. That alone
        // doesn't promise a baseline, hence the assertion after it.
        baseline = doc.BaselineForRow(fixture.Path(), &state);
        return state != State::Loading;
    }));
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->Info().host, HostName());
    EXPECT_EQ(baseline->Info().total.allocated.Signed(), 111);
}

TEST_F(FleetTest, TheFleetListsEachHostsFoldersWithLatestSizeAndChangeAndOpensOne)
{
    struct Shown {
        std::vector<std::string> rows;  // "host folder size change", in the order shown
    };
    const auto rowsOf = [](FleetDialog& dialog) {
        std::vector<std::string> rows;
        QTreeWidget* list = dialog.List();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            // A folder without a change leaves a space at the end, which trimmed() takes off: "db1
            // /var/ 500 " becomes "db1 /var/ 500".
            rows.push_back((row->text(FleetDialog::kHost) + " " + row->text(FleetDialog::kFolder) +
                            " " + row->text(FleetDialog::kTotalSize) + " " +
                            row->text(FleetDialog::kChange))
                               .trimmed()
                               .toStdString());
        }
        return rows;
    };
    std::vector<std::string> week, day, bySize;
    dialogs->chooseFromFleet = [&](FleetDialog& dialog) -> int64_t {
        // Read before the period is touched, so this is also the check that the dialog starts with
        // the week.
        week = rowsOf(dialog);
        dialog.Period()->setCurrentIndex(0);  // the last day
        day = rowsOf(dialog);
        // Must sort by number: as text "4,000" would come before "500", but 500 is expected first.
        dialog.List()->sortByColumn(FleetDialog::kTotalSize, Qt::AscendingOrder);
        bySize = rowsOf(dialog);
        // Taken after the sort, so row 1 is web2's /srv/, between 500 and 8,000.
        dialog.List()->setCurrentItem(dialog.List()->topLevelItem(1));
        return dialog.ChosenId();
    };
    FolderNode* item = ItemAddedBy(&CDorvaneDoc::OnFleet);
    // The largest growth first; a folder with one snapshot has no change.
    EXPECT_EQ(week, (std::vector<std::string>{"db1 /srv/ 8,000 +7,000", "web2 /srv/ 4,000 -5,000",
                                              "db1 /var/ 500"}));
    // Over the day db1 starts from the snapshot of 3 days ago, 8000 - 3000 = +5,000; web2 still
    // starts from 9000.
    EXPECT_EQ(day, (std::vector<std::string>{"db1 /srv/ 8,000 +5,000", "web2 /srv/ 4,000 -5,000",
                                             "db1 /var/ 500"}));
    EXPECT_EQ(bySize, (std::vector<std::string>{"db1 /var/ 500", "web2 /srv/ 4,000 -5,000",
                                                "db1 /srv/ 8,000 +5,000"}));
    ASSERT_TRUE(item);
    const std::string key(item->Name());
    EXPECT_TRUE(key.starts_with("/srv on web2 (snapshot, ")) << key;
    // The row opens the folder's latest snapshot, the one whose size it shows.
    EXPECT_EQ(Totals(key).allocated.Signed(), 4000);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
