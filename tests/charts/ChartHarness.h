// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The three charts beside a real folder tree in a shown window, over a small fixture folder whose
// statistics the test sets into the document directly (so every value, and every pixel, is
// known in advance). Pixels are read from the charts rendered into images.
//
//   root/ Big/  Half/  Third/  Tiny/  Unscanned/  Left/  Nest/Inner/

#include <gtest/gtest.h>

#include <QSplitter>
#include <QTest>
#include <string>

#include "EventWait.h"
#include "FakeDesktopServices.h"
#include "charts/BarLength.h"
#include "charts/CChartFileCount.h"
#include "charts/CChartLastDate.h"
#include "charts/CChartView.h"
#include "document/CDorvaneDoc.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

class ChartHarness : public ::testing::Test {
protected:
    static constexpr const char* kFolders[] = {"Big",       "Half", "Third",     "Tiny",
                                               "Unscanned", "Left", "Nest/Inner"};

    void SetUp() override
    {
        for (const char* folder : kFolders) fixture.Folder(folder);
        window.setHandleWidth(4);
        view = new CDorvaneView(&window);
        sizeChart = new CChartView(&window);
        fileChart = new CChartFileCount(&window);
        dateChart = new CChartLastDate(&window);
        doc.AddView(view);
        for (CChartView* chart : Charts()) doc.AddView(chart);
        view->m_bAutoAddDrives = false;
        QObject::connect(view, &CDorvaneView::ChildIndicatorsSettled, view,
                         [this](int count) { settled += count; });
        doc.OnNewDocument();
        doc.SendInitialUpdate();
        std::string path = fixture.Path();
        view->AddRootItem(path);
        window.resize(1000, 400);
        window.setSizes({200, 260, 260, 260});
    }

    void TearDown() override { doc.StopAndClear(); }

    std::vector<CChartView*> Charts() const { return {sizeChart, fileChart, dateChart}; }
    TreeControl& tree() { return view->Tree(); }
    FolderNode* Root() { return tree().FirstRootItem(); }
    TreeItemData* Data(FolderNode* item) { return view->ItemData(item); }
    // The item's number among the listed rows.
    size_t RowOf(const FolderNode* item) { return tree().Model().ListedRowOf(item); }
    FolderNode* Child(FolderNode* parent, const std::string& name)
    {
        for (size_t i = 0; parent && i < parent->ChildCount(); ++i)
            if (Data(parent->Child(i))->Name() == name) return parent->Child(i);
        return nullptr;
    }
    FolderNode* Folder(const std::string& name) { return Child(Root(), name); }
    std::string PathOf(const std::string& relative) { return fixture / relative; }

    void ShowWindow()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void ExpandRoot()
    {
        tree().SetExpanded(Root(), true);
        ASSERT_TRUE(WaitFor([&] { return settled >= static_cast<int>(Root()->ChildCount()); }));
    }
    // A record under `relative` (with "/" added), complete unless told otherwise.
    FolderStatsRef SetStats(const std::string& relative, const FolderTotals& total,
                            const FolderTotals& own, uint32_t state = SCAN_DONE)
    {
        FolderStatsRef stats = MakeRecord(total, own, state);
        doc.SetFolderStats(relative.empty() ? fixture.Path() : fixture / (relative + "/"), stats);
        return stats;
    }
    FolderStatsRef SetStats(const std::string& relative, const FolderTotals& total,
                            uint32_t state = SCAN_DONE)
    {
        return SetStats(relative, total, total, state);
    }
    void Exclude(const std::string& name) { Data(Folder(name))->flags |= ITEM_EXCLUDED; }

    // The item's tree row in the chart's coordinates (the panes share the splitter's row).
    QRect ChartRow(const CChartView* chart, FolderNode* item)
    {
        const QRect row = tree().RowRect(item);
        const QPoint topLeft = chart->mapFromGlobal(tree().viewport()->mapToGlobal(row.topLeft()));
        return QRect(0, topLeft.y(), chart->width(), row.height());
    }
    // Bar geometry of the chart's latest drawing: the axis (where bars start), the span a full
    // bar covers, and the length of a value's bar.
    int Axis(const CChartView* chart) const { return chart->m_labelWidth + 5; }
    int Span(const CChartView* chart) const { return chart->width() - chart->m_labelWidth - 6; }
    int Length(const CChartView* chart, int64_t value) const
    {
        return BarLength(CInt64::FromBits(value), chart->m_maxScale, Span(chart));
    }

    // The chart as the screen would show it after the tree's latest change.
    QImage Render(CChartView* chart)
    {
        doc.UpdateChartViews();
        return chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    TempTree fixture;
    std::shared_ptr<FakeDesktopServices> services = std::make_shared<FakeDesktopServices>();
    CDorvaneDoc doc{nullptr, services};
    QSplitter window;
    CDorvaneView* view = nullptr;
    CChartView* sizeChart = nullptr;
    CChartView* fileChart = nullptr;
    CChartView* dateChart = nullptr;
    int settled = 0;
};

// One letter per pixel, to compare runs of pixels as text: k black, w white (the pane's
// background), g green, y yellow, b blue, r red, . anything else (text shades).
inline char PixelLetter(QRgb p)
{
    switch (p & 0xFFFFFF) {
    case 0x000000: return 'k';
    case 0xFFFFFF: return 'w';
    case 0x00FF00: return 'g';
    case 0xFFFF00: return 'y';
    case 0x0000FF: return 'b';
    case 0xFF0000: return 'r';
    default: return '.';
    }
}

// Pixels x0 .. x1 - 1 of line y.
inline std::string Pixels(const QImage& image, int y, int x0, int x1)
{
    std::string letters;
    for (int x = x0; x < x1; ++x) letters += PixelLetter(image.pixel(x, y));
    return letters;
}

// Ink: anything but the background.
inline int LastInkX(const QImage& image, const QRect& box)
{
    for (int x = box.right(); x >= box.left(); --x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (PixelLetter(image.pixel(x, y)) != 'w') return x;
    return -1;
}

inline int FirstInkX(const QImage& image, const QRect& box)
{
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (PixelLetter(image.pixel(x, y)) != 'w') return x;
    return -1;
}
