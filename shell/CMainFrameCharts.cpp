// SPDX-License-Identifier: GPL-3.0-or-later

// The main frame's extra chart columns: the file-count, days-old and growth charts, switched on
// and off.
#include "charts/CChartFileCount.h"
#include "charts/CChartGrowth.h"
#include "charts/CChartLastDate.h"
#include "charts/CDorvaneSplitter.h"
#include "platform/ui/CommandUpdate.h"
#include "platform/ui/View.h"
#include "shell/CMainFrame.h"

namespace {

const QString kFileCountClass = QStringLiteral("CChartFileCount");
const QString kLastDateClass = QStringLiteral("CChartLastDate");
const QString kGrowthClass = QStringLiteral("CChartGrowth");
// A chart switched on asks for this width; as the right-most column it gets the rest anyway.
constexpr QSize kNewChartSize{20, 0};

}  // namespace

int CMainFrame::FindChartPane(const QString& className) const
{
    if (!m_splitter) return -1;
    for (int column = 0; column < m_splitter->GetColumnCount(); ++column) {
        const View* pane = m_splitter->GetPane(0, column);
        if (pane && ViewClass::NameOf(pane) == className) return column;
    }
    return -1;
}

bool CMainFrame::IsFileCountShown() const
{
    return FindChartPane(kFileCountClass) != -1;
}

void CMainFrame::ToggleChart(const QString& className, const ViewClass& viewClass)
{
    const int column = FindChartPane(className);
    if (column == -1)
        m_splitter->AppendColumn(0, m_splitter->GetColumnCount(), viewClass, kNewChartSize,
                                 nullptr);
    else
        m_splitter->RemoveColumn(column);
}

void CMainFrame::OnShowFileCount()
{
    ToggleChart(kFileCountClass, ViewClass::Of<CChartFileCount>());
}

void CMainFrame::OnShowLatestFileDate()
{
    ToggleChart(kLastDateClass, ViewClass::Of<CChartLastDate>());
}

void CMainFrame::OnUpdateShowFileCount(CommandUpdate& update)
{
    // Column 0 always holds the tree: a chart found beyond it is present.
    update.SetCheck(FindChartPane(kFileCountClass) > 0);
}

void CMainFrame::OnUpdateShowLatestFileDate(CommandUpdate& update)
{
    update.SetCheck(FindChartPane(kLastDateClass) > 0);
}

void CMainFrame::OnShowGrowth()
{
    ToggleChart(kGrowthClass, ViewClass::Of<CChartGrowth>());
}

void CMainFrame::OnUpdateShowGrowth(CommandUpdate& update)
{
    update.SetCheck(FindChartPane(kGrowthClass) > 0);
}
