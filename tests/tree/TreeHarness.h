// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The folder tree in a test window: a frame with the tree and a chart pane side by side, over a
// small fixture folder added as a top-level item.
//
//   root/ Alpha/Inner/Deep/   Beta/.svn/   Gamma/   .git/objects/   file.txt
//         alias -> Alpha (a link to a folder)   fileAlias -> file.txt

#include <gtest/gtest.h>

#include <QSplitter>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "EventWait.h"
#include "FakeDesktopServices.h"
#include "PrinterDialogStub.h"
#include "charts/CChartView.h"
#include "document/CDorvaneDoc.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ProgramMessageBox.h"
#include "tests/support/TempTree.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

// The size chart, counting what the tree asks of it.
class CountingChartView : public CChartView {
public:
    using CChartView::CChartView;

    void OnUpdate(View* sender, int hint, QObject* hintObject) override
    {
        ++m_updateCount;
        CChartView::OnUpdate(sender, hint, hintObject);
    }
    void ScrollContents(int dx, int dy) override
    {
        m_scrolledPixels += dy;
        CChartView::ScrollContents(dx, dy);
    }
    int UpdateCount() const { return m_updateCount; }
    int ScrolledPixels() const { return m_scrolledPixels; }

private:
    int m_updateCount = 0;
    int m_scrolledPixels = 0;
};

class TreeHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.Folder("Alpha/Inner/Deep");
        fixture.Folder("Beta/.svn");
        fixture.Folder("Gamma");
        fixture.Folder(".git/objects");
        fixture.DenseFile("file.txt", 100);
        fixture.TrySymlink("alias", fixture / "Alpha");
        fixture.TrySymlink("fileAlias", fixture / "file.txt");

        services->answerMessage = [this](const QString& text, const QString&, auto) {
            messages.push_back(text.toStdString());
            return QMessageBox::Ok;
        };
        splitter = new QSplitter(&frame);
        view = MakeView(splitter);
        chart = new CountingChartView(splitter);
        frame.setCentralWidget(splitter);
        frame.SetDocument(&doc);
        frame.Router().SetIdleInterval(0);
        doc.AddView(view);
        doc.AddView(chart);
        view->m_bAutoAddDrives = false;
        view->m_beforeProbeItem = [this](const std::string&) { ++probed; };
        QObject::connect(view, &CDorvaneView::ChildIndicatorsSettled, view,
                         [this](int count) { settled += count; });
        // As at program start: a new session, then the views' initial update.
        doc.OnNewDocument();
        doc.SendInitialUpdate();
        std::string root = fixture.Path();
        view->AddRootItem(root);
        frame.SetActiveView(view);
        frame.resize(500, 400);
    }

    void TearDown() override
    {
        // Workers hold the seams, which point into this fixture: they end before it goes.
        doc.StopAndClear();
        services->answerMessage = nullptr;
    }

    // The tree view under test; a test may bring a view with update rules of its own.
    virtual CDorvaneView* MakeView(QWidget* parent) { return new CDorvaneView(parent); }

    TreeControl& tree() { return view->Tree(); }
    FolderNode* Root() { return tree().FirstRootItem(); }
    const TreeItemData* Data(FolderNode* item) { return view->ItemData(item); }

    FolderNode* Child(FolderNode* parent, const std::string& name)
    {
        for (size_t i = 0; i < parent->ChildCount(); ++i)
            if (Data(parent->Child(i))->Name() == name) return parent->Child(i);
        return nullptr;
    }
    std::set<std::string> ChildNames(FolderNode* parent)
    {
        std::set<std::string> names;
        for (size_t i = 0; i < parent->ChildCount(); ++i) names.insert(std::string(Data(parent->Child(i))->Name()));
        return names;
    }
    // Expands and waits until the probe has answered for every new child.
    void ExpandAndSettle(FolderNode* item)
    {
        const int before = settled;
        tree().SetExpanded(item, true);
        const int children = item->ChildCount();
        ASSERT_TRUE(WaitFor([&] { return settled - before >= children; }));
    }
    // Runs a command through the frame's router, which must know it.
    void Run(int command) { ASSERT_TRUE(frame.Router().Execute(command)); }
    void ScanAndWait(const std::string& path)
    {
        WorkerHandle handle = doc.StartScan(path);
        ASSERT_TRUE(handle.IsValid());
        handle.Wait();
        QCoreApplication::processEvents();
    }
    FolderTotals Totals(const std::string& path)
    {
        FolderStatsRef stats = doc.FindFolderStats(path);
        return stats ? stats->total.Snapshot() : FolderTotals{};
    }
    void ShowWindow()
    {
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    TempTree fixture;
    // The machine and the desktop as the document sees them.
    std::shared_ptr<FakeDesktopServices> services = std::make_shared<FakeDesktopServices>();
    PrinterDialogStub& printDialogs = services->printer;  // print commands ask it
    CDorvaneDoc doc{nullptr, services};
    Frame frame;
    QSplitter* splitter = nullptr;
    CDorvaneView* view = nullptr;
    CountingChartView* chart = nullptr;
    std::vector<std::string> messages;
    std::atomic<int> probed{0};
    int settled = 0;
};
