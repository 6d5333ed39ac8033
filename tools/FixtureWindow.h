// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The folder tree over one fixture folder with chart panes beside it in a splitter, shown at a
// window's size: what the screenshot and printing tools scan, expand and draw.
//
// Threading: user-interface thread only.

#include <QApplication>
#include <QSplitter>
#include <string>
#include <vector>

#include "charts/CChartFileCount.h"
#include "charts/CChartLastDate.h"
#include "charts/CChartView.h"
#include "document/CDorvaneDoc.h"
#include "tree/CDorvaneView.h"

class FixtureWindow {
public:
    enum class Charts { SizeOnly, All };

    // The window is as wide as the panes together and `height` pixels high.
    FixtureWindow(const std::string& root, Charts kind, const QList<int>& paneWidths,
                  int height = 700)
    {
        view = new CDorvaneView(&splitter);
        charts.push_back(new CChartView(&splitter));
        if (kind == Charts::All) {
            charts.push_back(new CChartFileCount(&splitter));
            charts.push_back(new CChartLastDate(&splitter));
        }
        doc.AddView(view);
        for (CChartView* chart : charts) doc.AddView(chart);
        view->m_bAutoAddDrives = false;
        QObject::connect(view, &CDorvaneView::ChildIndicatorsSettled, view,
                         [this](int count) { settled += count; });
        doc.OnNewDocument();
        doc.SendInitialUpdate();
        std::string path = root;
        view->AddRootItem(path);
        int width = 0;
        for (int pane : paneWidths) width += pane;
        splitter.resize(width, height);
        splitter.setSizes(paneWidths);
        splitter.show();
    }

    // Scans `root` and waits for the scan to end.
    void Scan(const std::string& root)
    {
        WorkerHandle handle = doc.StartScan(root);
        if (handle.IsValid()) handle.Wait();
    }

    // Expands the item and waits until its children know whether they have children.
    void Expand(FolderNode* item)
    {
        if (!item) return;
        const int before = settled;
        view->Tree().SetExpanded(item, true);
        while (settled - before < static_cast<int>(item->ChildCount()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    void ExpandAll(FolderNode* item)
    {
        Expand(item);
        for (size_t i = 0; item && i < item->ChildCount(); ++i) ExpandAll(item->Child(i));
    }

    FolderNode* Find(const std::string& path) const
    {
        FolderNode* item = view->Tree().FirstRootItem();
        return view->FindItemByPath(item, path) ? item : nullptr;
    }

    CDorvaneDoc doc;
    QSplitter splitter;
    CDorvaneView* view;
    std::vector<CChartView*> charts;
    int settled = 0;
};
