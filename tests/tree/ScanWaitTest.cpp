// SPDX-License-Identifier: GPL-3.0-or-later

// Refresh and Delete Folder on a folder that another scan is still inside: they wait for that
// scan, so that its totals are counted once in the ancestors (Refresh) or taken away whole
// (Delete).
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <QTimer>

#include "TreeHarness.h"
#include "resources/CommandIds.h"

namespace {

class ScanWait : public TreeHarness {
protected:
    void SetUp() override
    {
        TreeHarness::SetUp();
        fixture.DenseFile("Alpha/a.bin", 1000);
        fixture.DenseFile("Alpha/Inner/i.bin", 20000);
        fixture.DenseFile("Gamma/g.bin", 300);
        ScanAndWait(fixture.Path());
        ExpandAndSettle(Root());
        rootBefore = Totals(fixture.Path());
        alphaBefore = Totals(fixture / "Alpha/");
        services->answerMessage = [this](const QString& text, const QString&, auto) {
            messages.push_back(text.toStdString());
            return QMessageBox::Yes;
        };
    }
    void TearDown() override
    {
        Release();
        TreeHarness::TearDown();
    }

    // Starts a new scan of the whole fixture (as Start Folder Scan of a folder without
    // statistics would) and holds it just before it lists Alpha/Inner: Alpha's new record then
    // has only part of Alpha's bytes, and the root's none of them.
    void StartRootScanHeldInsideAlpha()
    {
        doc.m_beforeListing = [this](const std::string& key) {
            if (key != fixture / "Alpha/Inner/") return;
            std::unique_lock lock(m_holdLock);
            m_held = true;
            m_holdChanged.notify_all();
            m_holdChanged.wait(lock, [this] { return m_released; });
        };
        rootScan = doc.StartScan(fixture.Path());
        ASSERT_TRUE(rootScan.IsValid());
        std::unique_lock lock(m_holdLock);
        m_holdChanged.wait(lock, [this] { return m_held; });
        ASSERT_GT(alphaBefore.bytes, Totals(fixture / "Alpha/").bytes) << "a partial total";
    }
    // The held scan goes on as soon as the event loop runs, which only a wait that keeps it
    // running lets happen before the command ends.
    void ReleaseFromTheEventLoop()
    {
        QTimer::singleShot(0, view, [this] { Release(); });
    }
    void Release()
    {
        std::lock_guard lock(m_holdLock);
        m_released = true;
        m_holdChanged.notify_all();
    }
    void SelectAlpha()
    {
        tree().SelectItem(Child(Root(), "Alpha"));
        ASSERT_EQ(view->GetSelectedItemData()->Path(), fixture / "Alpha/");
    }
    void FinishScans()
    {
        Release();
        rootScan.Wait();
        doc.m_beforeListing = nullptr;
        for (const WorkerHandle& scan : doc.ScansAboveOrBelow(fixture.Path())) scan.Wait();
        QCoreApplication::processEvents();
    }

    WorkerHandle rootScan;
    FolderTotals rootBefore, alphaBefore;

private:
    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    bool m_held = false;
    bool m_released = false;
};

TEST_F(ScanWait, RefreshOfAFolderAScanIsStillInsideCountsItOnce)
{
    StartRootScanHeldInsideAlpha();
    SelectAlpha();
    ReleaseFromTheEventLoop();
    Run(Cmd::ID_REFRESH);
    FinishScans();
    EXPECT_EQ(Totals(fixture / "Alpha/").bytes, alphaBefore.bytes);
    EXPECT_EQ(Totals(fixture.Path()).bytes.Bits(), rootBefore.bytes.Bits()) << "Alpha counted once";
    EXPECT_EQ(Totals(fixture.Path()).files, rootBefore.files);
}

TEST_F(ScanWait, DeletingAFolderAScanIsStillInsideTakesAllOfItAway)
{
    // The trash keeps the folder's descriptors valid, as a move to the real trash does: the
    // scan would go on inside it.
    TempTree trash;
    services->moveToTrash = [&](const std::string& folder) {
        std::filesystem::rename(folder, trash / "Alpha");
        return TrashOutcome{TrashResult::Moved, {}};
    };
    StartRootScanHeldInsideAlpha();
    SelectAlpha();
    ReleaseFromTheEventLoop();
    Run(Cmd::ID_DELETE_FOLDER);
    ASSERT_EQ(messages.size(), 1u) << "the confirmation";
    FinishScans();
    EXPECT_FALSE(std::filesystem::exists(fixture / "Alpha"));
    EXPECT_EQ(Child(Root(), "Alpha"), nullptr);
    EXPECT_EQ(Totals(fixture.Path()).bytes.Bits(),
              rootBefore.bytes.Bits() - alphaBefore.bytes.Bits());
    EXPECT_EQ(Totals(fixture.Path()).files, rootBefore.files - alphaBefore.files);
}

}  // namespace
