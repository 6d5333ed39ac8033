// SPDX-License-Identifier: GPL-3.0-or-later

// The History page of the Options sheet, and the snapshots the window saves as scans end.
#include <unistd.h>

#include <QLabel>
#include <QTabWidget>
#include <fstream>

#include "EventWait.h"
#include "OptionsHarness.h"
#include "history/SnapshotHistory.h"
#include "history/SnapshotStore.h"
#include "options/CHistoryPage.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerGate.h"

namespace {

// Position of the page's tab, following the three positions that OptionsHarness names; the first
// test checks that this tab is titled History.
constexpr int kPageHistory = 3;

// Keeps the scanned tree and the snapshot file in separate temporary folders, so that saving a
// snapshot adds nothing to the totals of the next scan.
class HistoryHarness : public OptionsHarness {
public:
    void SetUp() override
    {
        OptionsHarness::SetUp();
        doc.SetSnapshotFilePath(files / "snapshots.sqlite");
        doc.m_snapshotSaved = [this](const StoreResult& result, int64_t) {
            saved.push_back(result);
        };
        // With the fixture's root these make 3 folders, and 100 + 20 = 120 bytes, the figures the
        // tests expect in a snapshot.
        data.File("a/one", 100);
        data.File("b/two", 20);
    }
    void TearDown() override
    {
        // The callback writes to saved, which is destroyed before the base class's doc, so it must
        // be gone before the teardown goes on.
        doc.m_snapshotSaved = nullptr;
        OptionsHarness::TearDown();
    }

    // Scans the fixture and waits until the scan ended and what it saved is back.
    void ScanAndSettle()
    {
        doc.StartScan(data.Key()).Wait();
        // The outcome is queued to this thread, then the save runs on the history's worker.
        QCoreApplication::processEvents();
        // Waiting here works only after the first processEvents has queued the save; the second
        // one then delivers the result to m_snapshotSaved.
        doc.History().WaitIdle();
        QCoreApplication::processEvents();
    }
    // Reads the file through a store of its own. A file that can't be opened gives an empty list,
    // the same as one without snapshots.
    std::vector<SnapshotInfo> Stored()
    {
        std::unique_ptr<SnapshotStore> store;
        std::vector<SnapshotInfo> all;
        if (SnapshotStore::Open(files / "snapshots.sqlite", store).Ok()) store->List(all);
        return all;
    }

    TempTree data;
    TempTree files;
    std::vector<StoreResult> saved;
};

TEST_F(HistoryHarness, ThePageShowsTheOptionsAndTheFileAndOkTakesThem)
{
    QStringList tabs;
    QString file;
    bool saveChecked = false;
    int keep = 0;
    RunSheet([&](PropertySheet& sheet) {
        for (int i = 0; i < sheet.Tabs()->count(); ++i) tabs << sheet.Tabs()->tabText(i);
        ASSERT_TRUE(sheet.SetActivePage(kPageHistory));
        file = On<QLabel>(kPageHistory, Res::IDC_SNAPSHOT_FILE)->text();
        saveChecked = On<QCheckBox>(kPageHistory, Res::IDC_SAVE_SNAPSHOTS)->isChecked();
        keep = On<QSpinBox>(kPageHistory, Res::IDC_KEEP_SNAPSHOTS)->value();
        // The number is set while the box is still enabled. Clearing the save option disables it,
        // yet OK still takes the 5.
        On<QSpinBox>(kPageHistory, Res::IDC_KEEP_SNAPSHOTS)->setValue(5);
        Click(kPageHistory, Res::IDC_SAVE_SNAPSHOTS);
        EXPECT_FALSE(On<QSpinBox>(kPageHistory, Res::IDC_KEEP_SNAPSHOTS)->isEnabled());
        sheet.PressOk();
    });
    EXPECT_EQ(tabs.value(kPageHistory), "History");
    EXPECT_EQ(file.toStdString(), files / "snapshots.sqlite");
    EXPECT_TRUE(saveChecked);
    EXPECT_EQ(keep, 30);
    EXPECT_EQ(doc.m_historyOptions.m_bSaveSnapshots, 0);
    EXPECT_EQ(doc.m_historyOptions.m_keepSnapshots, 5);

    // Saving is off by now, so this click switches it on, and Cancel must drop that.
    RunSheet([&](PropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(kPageHistory));
        Click(kPageHistory, Res::IDC_SAVE_SNAPSHOTS);
        sheet.PressCancel();
    });
    EXPECT_EQ(doc.m_historyOptions.m_bSaveSnapshots, 0);
}

TEST_F(HistoryHarness, AFinishedScanIsSavedAStoppedOneIsNot)
{
    ScanAndSettle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].Ok()) << saved[0].message;
    auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].folder, data.Key());
    EXPECT_EQ(stored[0].folders, 3u);
    EXPECT_EQ(stored[0].total.bytes.Signed(), 120);

    // The stop is requested from inside the scan, before a folder is listed, so the scan ends as
    // stopped and saved keeps its one entry.
    doc.m_beforeListing = [this](const std::string&) { doc.Session()->RequestStop(); };
    ScanAndSettle();
    doc.m_beforeListing = nullptr;
    EXPECT_EQ(saved.size(), 1u);

    // With saving off even a finished scan adds nothing to the file, and no message box tells the
    // user so.
    doc.m_historyOptions.m_bSaveSnapshots = 0;
    doc.OnNewDocument();
    ScanAndSettle();
    EXPECT_EQ(Stored().size(), 1u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(HistoryHarness, AResetRightAfterAScanLeavesItsSnapshotWhole)
{
    // The history's worker is held on its first request, so the save is still queued when the
    // table is emptied.
    WorkerGate gate;
    doc.History().m_beforeRequest = [&] { gate.Pass(); };
    // This request only gives the worker something to be held on; its answer is ignored.
    doc.History().List([](const StoreResult&, std::vector<SnapshotInfo>) {});
    gate.WaitUntilHeld();
    doc.StartScan(data.Key()).Wait();
    QCoreApplication::processEvents();  // the outcome asks for the save
    doc.OnNewDocument();
    // The gate has to open before WaitIdle, which would otherwise wait for a worker that is still
    // held.
    gate.Open();
    doc.History().WaitIdle();
    QCoreApplication::processEvents();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].Ok()) << saved[0].message;
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].folders, 3u);
    EXPECT_EQ(stored[0].total.bytes.Signed(), 120);
}

TEST_F(HistoryHarness, KeepsAtMostTheChosenNumberOfEachFolder)
{
    doc.m_historyOptions.m_keepSnapshots = 2;
    // Each of the three scans reports a save, but only two snapshots remain in the file.
    for (int i = 0; i < 3; ++i) ScanAndSettle();
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_EQ(Stored().size(), 2u);
}

// A snapshot file damaged between two runs: the first save says so once, and scans go on
// without saving.
TEST_F(HistoryHarness, ADamagedFileIsReportedOnceAndScansGoOnWithoutSaving)
{
    const std::string file = files / "snapshots.sqlite";
    for (int i = 0; i < 6; ++i) ScanAndSettle();
    ASSERT_EQ(Stored().size(), 6u);
    doc.SetSnapshotFilePath(file);  // the run ends: its store closes, folding the log in
    // Cut short: the pages a save reads are all there, the last half page is not.
    ASSERT_EQ(truncate(file.c_str(), ReadFile(file).size() - 2048), 0);
    const std::string before = ReadFile(file);
    saved.clear();

    ScanAndSettle();
    ScanAndSettle();
    EXPECT_TRUE(doc.FindFolderStats(data.Key())) << "the scans ran";
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].status, StoreStatus::Damaged);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(file + " is damaged"), std::string::npos) << messages[0].text;
    EXPECT_NE(messages[0].text.find("not saved for the rest of this run"), std::string::npos);
    EXPECT_FALSE(doc.History().IsOn());
    EXPECT_TRUE(ReadFile(file) == before) << "the file changed";
}

TEST_F(HistoryHarness, AForeignFileIsReportedOnceAndKept)
{
    std::ofstream(files / "snapshots.sqlite", std::ios::binary) << "my own notes";
    // Both scans try to save, but only the first may bring up a message.
    ScanAndSettle();
    ScanAndSettle();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("is not a Kestova snapshot file"), std::string::npos);
    EXPECT_NE(messages[0].text.find("not saved for the rest of this run"), std::string::npos);
    EXPECT_EQ(ReadFile(files / "snapshots.sqlite"), "my own notes");
}

}  // namespace

// A skipped save's note names the store it was skipped in: the file's texts as they always were,
// a server by its host.
TEST(SkippedSaveNoteTest, TheNoteNamesTheFileOrTheServer)
{
    const std::string file = "/home/someone/.local/share/Kestova/snapshots.sqlite";
    const std::string server = "postgresql://kestova@db1/kestova";
    const struct {
        StoreStatus status;
        const std::string& location;
        const char* note;
    } cases[] = {
        {StoreStatus::Busy, file, "Not saved: the snapshot file is in use by another program."},
        {StoreStatus::Full, file, "Not saved: the disk of the snapshot file is full."},
        {StoreStatus::Busy, server,
         "Not saved: the shared history on db1 is in use by another save."},
        {StoreStatus::Full, server, "Not saved: the disk of the shared history on db1 is full."},
        {StoreStatus::Unavailable, server, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDorvaneDoc::SkippedSaveNote(c.status, c.location).toStdString(), c.note);
}
