// SPDX-License-Identifier: GPL-3.0-or-later

// The growth chart over two real scans of a fixture: the first saved as a snapshot, the second
// compared with it (the newest snapshot before the scan started, or one chosen).
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QSplitter>
#include <QTest>

#include "EventWait.h"
#include "FakeDocumentDialogs.h"
#include "charts/CChartGrowth.h"
#include "charts/CChartView.h"
#include "document/CDorvaneDoc.h"
#include "history/SnapshotStore.h"
#include "tests/support/TempTree.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

namespace {

class GrowthChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.File("Big/a", 10000);
        fixture.File("Small/b", 100);
        fixture.File("Gone/c", 500);
        view = new CDorvaneView(&window);
        sizeChart = new CChartView(&window);
        growth = new CChartGrowth(&window);
        doc.AddView(view);
        doc.AddView(sizeChart);
        doc.AddView(growth);
        view->m_bAutoAddDrives = false;
        doc.OnNewDocument();
        doc.m_useDriveClusterSize = 0;
        doc.m_targetClusterSize = 0;  // sizes are bytes: every value is known
        doc.SetSnapshotFilePath(files / "snapshots.sqlite");
        doc.SetDialogs(dialogs);
        doc.m_snapshotSaved = [this](const StoreResult&, int64_t id) { savedIds.push_back(id); };
        doc.SendInitialUpdate();
        std::string path = fixture.Path();
        view->AddRootItem(path);
        sizeChart->SetChartUnit(1);
        window.resize(900, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { doc.StopAndClear(); }

    void ScanAndWaitForSave()
    {
        const size_t before = savedIds.size();
        doc.StartScan(fixture.Path()).Wait();
        ASSERT_TRUE(WaitFor([&] { return savedIds.size() > before; }));
    }
    // The second scan, after the tree changed: Big grew, Small shrank, Gone went, New came.
    void ChangeAndRescan()
    {
        fixture.File("Big/more", 5000);
        fixture.Remove("Small/b");
        fixture.Remove("Gone/c");
        fixture.Remove("Gone");
        fixture.File("New/d", 300);
        doc.PrepareRescan(fixture.Path());
        ScanAndWaitForSave();
        FolderNode* root = view->Tree().FirstRootItem();
        view->Tree().SetExpanded(root, true);
        doc.UpdateChartViews();
    }
    size_t RowNamed(const std::string& name)
    {
        const RowSource& rows = doc.GetRowPane()->Rows();
        for (size_t i = 0; i < rows.ListedRowCount(); ++i)
            if (rows.RowName(i) == name) return i;
        return RowSource::kNoRow;
    }
    std::string Label(const std::string& name)
    {
        const RowSource& rows = doc.GetRowPane()->Rows();
        return growth->FormatChange(growth->GetGrowthRow(rows, RowNamed(name)));
    }
    // The growth chart's tooltip over the row `name`; false when it has none.
    bool ToolTipOf(const std::string& name, QString& text)
    {
        const QRect row = doc.GetRowPane()->ListedRowRect(RowNamed(name));
        const QPoint inChart =
            growth->mapFromGlobal(doc.GetRowPane()->Viewport()->mapToGlobal(row.center()));
        QRect rect;
        return growth->OnGrowthToolHitTest(inChart, text, rect) == 1;
    }
    bool BaselineReady()
    {
        CDorvaneDoc::BaselineState state;
        doc.BaselineForRow(fixture.Path(), &state);
        return state == CDorvaneDoc::BaselineState::Ready;
    }

    TempTree fixture;
    TempTree files;
    std::shared_ptr<FakeDocumentDialogs> dialogs = std::make_shared<FakeDocumentDialogs>();
    CDorvaneDoc doc;
    QSplitter window;
    CDorvaneView* view = nullptr;
    CChartView* sizeChart = nullptr;
    CChartGrowth* growth = nullptr;
    std::vector<int64_t> savedIds;
};

TEST_F(GrowthChartTest, EachRowShowsItsChangeSinceTheSnapshotBeforeTheScan)
{
    ScanAndWaitForSave();
    ChangeAndRescan();
    ASSERT_TRUE(WaitFor([&] { return BaselineReady(); }));
    const std::string rootName(doc.GetRowPane()->Rows().RowName(0));
    EXPECT_EQ(Label("Big"), "+5,000");
    EXPECT_EQ(Label("Small"), "-100");
    EXPECT_EQ(Label("New"), "new");
    EXPECT_EQ(Label(rootName), "0");  // expanded: its own files, none either time
    const RowSource& rows = doc.GetRowPane()->Rows();
    // The scale is the largest change among the listed rows, whatever its sign: Big's 5,000
    // against 100 for Small and 300 for New.
    EXPECT_EQ(growth->ComputeGrowthScale(rows), 5000);
    // Collapsed, the root stands for everything: 15,300 now against 10,600.
    view->Tree().SetExpanded(view->Tree().FirstRootItem(), false);
    doc.UpdateChartViews();
    EXPECT_EQ(Label(rootName), "+4,700");
}

TEST_F(GrowthChartTest, TheTooltipSaysTheBaselineAndBothSizes)
{
    ScanAndWaitForSave();
    ChangeAndRescan();
    ASSERT_TRUE(WaitFor([&] { return BaselineReady(); }));
    QString text;
    ASSERT_TRUE(ToolTipOf("Big", text));
    EXPECT_TRUE(text.contains("\nsince 20")) << text.toStdString();
    EXPECT_TRUE(text.contains("now 15,000, then 10,000")) << text.toStdString();
}

TEST_F(GrowthChartTest, WithoutAnEarlierSnapshotTheTooltipSaysSoAndNothingIsDrawn)
{
    doc.m_historyOptions.m_bSaveSnapshots = 0;
    doc.StartScan(fixture.Path()).Wait();
    view->Tree().SetExpanded(view->Tree().FirstRootItem(), true);
    ASSERT_TRUE(WaitFor([&] {
        CDorvaneDoc::BaselineState state;
        doc.BaselineForRow(fixture.Path(), &state);
        return state == CDorvaneDoc::BaselineState::NoSnapshot;
    }));
    EXPECT_EQ(Label("Big"), "");
    QString text;
    ASSERT_TRUE(ToolTipOf("Big", text));
    EXPECT_TRUE(text.startsWith("No earlier snapshot")) << text.toStdString();
}

TEST_F(GrowthChartTest, ACompareWithChoiceHoldsUntilAnotherIsMade)
{
    ScanAndWaitForSave();
    const int64_t first = savedIds.back();
    ChangeAndRescan();
    ChangeAndRescan();  // the same change again: against the second scan, Big grew by nothing
    // The baseline of the earlier scan may still be the ready one until the new scan's own has
    // been chosen and loaded on the history's worker.
    WaitFor([&] { return BaselineReady() && Label("Big") == "0"; });
    EXPECT_EQ(Label("Big"), "0");

    std::vector<int64_t> offered;
    dialogs->chooseSnapshot = [&](const std::vector<SnapshotInfo>& listed) {
        for (const auto& info : listed) offered.push_back(info.id);
        return first;
    };
    view->Tree().SelectItem(view->Tree().FirstRootItem());
    doc.OnCompareWith();
    ASSERT_TRUE(WaitFor([&] { return doc.ChosenBaseline() != nullptr; }));
    WaitFor([&] { return BaselineReady() && Label("Big") == "+5,000"; });  // loads on a worker
    EXPECT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered.back(), first);  // newest first
    EXPECT_EQ(Label("Big"), "+5,000");

    dialogs->chooseSnapshot = [](const std::vector<SnapshotInfo>&) { return int64_t{0}; };
    doc.OnCompareWith();
    ASSERT_TRUE(WaitFor([&] { return doc.ChosenBaseline() == nullptr; }));
    WaitFor([&] { return BaselineReady() && Label("Big") == "0"; });
    EXPECT_EQ(Label("Big"), "0");
}

// A snapshot keeps no files: a file row, old or new, says nothing rather than "new", and its
// size is no change on the chart's scale.
TEST_F(GrowthChartTest, AFileRowShowsNoChangeForTheSnapshotKeepsNoFiles)
{
    ScanAndWaitForSave();
    ChangeAndRescan();
    ASSERT_TRUE(WaitFor([&] { return BaselineReady(); }));
    FolderNode* root = view->Tree().FirstRootItem();
    FolderNode* big = nullptr;
    for (size_t i = 0; i < root->ChildCount(); ++i)
        if (root->Child(i)->Name() == "Big") big = root->Child(i);
    ASSERT_NE(big, nullptr);
    view->Tree().SetExpanded(big, true);
    view->SetShowFiles(true);
    const RowSource& rows = doc.GetRowPane()->Rows();
    for (const char* file : {"a", "more"}) {  // "a" is older than the snapshot
        const size_t row = RowNamed(file);
        ASSERT_NE(row, RowSource::kNoRow) << file;
        EXPECT_TRUE(rows.IsFileRow(row)) << file;
        EXPECT_EQ(Label(file), "") << file;
    }
    EXPECT_FALSE(rows.IsFileRow(RowNamed("Big")));
    EXPECT_EQ(Label("Big"), "+5,000");
    EXPECT_EQ(growth->ComputeGrowthScale(rows), 5000);

    QString text;
    ASSERT_TRUE(ToolTipOf("a", text));
    EXPECT_TRUE(text.startsWith("A snapshot keeps folders, not files")) << text.toStdString();
}

TEST_F(GrowthChartTest, AnOpenedSnapshotIsATopLevelItemWithItsStatistics)
{
    ScanAndWaitForSave();
    fixture.File("Big/more", 5000);  // the disk moves on; the snapshot item does not
    dialogs->chooseSnapshot = [&](const std::vector<SnapshotInfo>& listed) {
        return listed.empty() ? int64_t{-1} : listed.front().id;
    };
    const size_t before = view->Tree().Model().ListedRowCount();
    doc.OnOpenSnapshot();
    ASSERT_TRUE(WaitFor([&] { return view->Tree().Model().ListedRowCount() > before; }));
    const RowSource& rows = doc.GetRowPane()->Rows();
    const size_t item = rows.ListedRowCount() - 1;
    const std::string name(rows.RowName(item));
    EXPECT_NE(name.find(" (snapshot, 20"), std::string::npos) << name;
    const FolderStats* stats = rows.RowStats(item);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->total.Snapshot().bytes.Signed(), 10600);
}

}  // namespace
