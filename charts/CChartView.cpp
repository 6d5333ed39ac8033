// SPDX-License-Identifier: GPL-3.0-or-later

// The size chart's model: its values, labels and the cached scale.
#include "charts/CChartView.h"

#include <algorithm>
#include <vector>

#include "engine/ValueFormat.h"
#include "document/ChartDocument.h"
#include "engine/StatisticsDocument.h"
#include "platform/ui/Document.h"

CChartView::CChartView(QWidget* parent) : View(parent)
{
    // A click makes a chart pane the active view.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

const ChartDocument* CChartView::GetDoc() const
{
    // Asked several times per row: the cast is redone only when the view's document changes.
    Document* document = GetDocument();
    if (document != m_docCastFrom) {
        m_docCastFrom = document;
        m_doc = dynamic_cast<const ChartDocument*>(document);
    }
    return m_doc;
}

TreeRowPane* CChartView::GetPane() const
{
    const ChartDocument* doc = GetDoc();
    return doc ? doc->GetRowPane() : nullptr;
}

void CChartView::SetChartUnit(uint32_t unit)
{
    m_unit = unit;
    update();
}

bool CChartView::LookupStats(const std::string& path, FolderStatsRef& stats) const
{
    const ChartDocument* doc = GetDoc();
    stats = doc ? doc->Statistics().FindFolderStats(path) : nullptr;
    return stats != nullptr;
}

CChartView::RowStats CChartView::GetRowStats(const RowSource& rows, size_t index) const
{
    if (index >= rows.ListedRowCount()) return RowStats();
    RowSource::RowFacts facts;
    facts.excluded = rows.IsRowExcluded(index);
    // Held alive by the row's memo until a later generation replaces it, on this thread.
    facts.stats = rows.RowStats(index);
    if (facts.stats) facts.expanded = rows.IsRowExpanded(index);
    return StatsOf(facts);
}

CChartView::RowStats CChartView::StatsOf(const RowSource::RowFacts& facts) const
{
    RowStats row;
    row.excluded = facts.excluded;
    const FolderStats* stats = facts.stats;
    if (!stats) return row;
    // An expanded folder's subfolders have rows of their own below it.
    const FolderTotals totals = facts.expanded ? stats->own.Snapshot() : stats->total.Snapshot();
    row.series0 = GetSeriesValue(totals, 0);
    row.series1 = GetSeriesValue(totals, 1);
    const uint32_t state = stats->state.load(std::memory_order_relaxed);
    // A walk cut by Stop Scan stays drawn as unfinished until a scan completes it.
    row.complete = state == SCAN_DONE && !(stats->Marks() & FOLDER_CUT);
    row.hasLabel = state == SCAN_RUNNING || state == SCAN_DONE;
    return row;
}

bool CChartView::ScaleIsCurrent() const
{
    const ChartDocument* doc = GetDoc();
    return m_layoutValid && doc && doc->Statistics().LayoutGeneration() == m_scaleGeneration;
}

void CChartView::ComputeScale(const RowSource& rows, CInt64& maxScale, CInt64& maxLabel)
{
    if (!ScaleIsCurrent()) {
        // A tree too low for a single row has no layout to speak of; try again next time.
        const TreeRowPane* pane = GetPane();
        if (pane && pane->RowsThatFit() < 1) return;
        WalkScale(rows);
    }
    maxScale = m_maxScale;
    maxLabel = m_maxLabel;
}

void CChartView::WalkScale(const RowSource& rows)
{
    const ChartDocument* doc = GetDoc();
    // Read before the walk: a folder added meanwhile makes the next drawing walk again.
    const uint64_t generation = doc ? doc->Statistics().LayoutGeneration() : 0;
    // The other shown charts of the document whose scale is stale take part in the same pass:
    // each makes its own values of the same rows, and the rows' memory (what a pass over a
    // million rows waits on) is read once instead of once per chart.
    std::vector<CChartView*> charts{this};
    if (Document* document = GetDocument())
        for (View* view : document->Views()) {
            auto* chart = dynamic_cast<CChartView*>(view);
            if (chart && chart != this && chart->SharesScalePass() && chart->isVisible() &&
                chart->GetDoc() == doc && !chart->ScaleIsCurrent())
                charts.push_back(chart);
        }
    std::vector<CInt64> maxScale(charts.size());
    std::vector<CInt64> maxLabel(charts.size());
    std::vector<CInt64> maxRunning(charts.size());
    const size_t count = rows.ListedRowCount();
    // Rows read a run at a time: one call per run instead of several per row.
    constexpr size_t kRun = 256;
    RowSource::RowFacts facts[kRun];
    for (size_t first = 0; first < count; first += kRun) {
        const size_t n = std::min(kRun, count - first);
        rows.ReadRows(first, n, facts);
        for (size_t c = 0; c < charts.size(); ++c)
            for (size_t i = 0; i < n; ++i) {
                const RowStats row = charts[c]->StatsOf(facts[i]);
                const CInt64 sum = row.Sum();
                if (!row.excluded && sum > maxScale[c]) maxScale[c] = sum;
                if (sum > maxLabel[c]) maxLabel[c] = sum;
                if (row.hasLabel && !row.complete && sum > maxRunning[c]) maxRunning[c] = sum;
            }
    }
    for (size_t c = 0; c < charts.size(); ++c) {
        charts[c]->m_maxScale = maxScale[c];
        charts[c]->m_maxLabel = maxLabel[c];
        charts[c]->m_maxRunningLabel = maxRunning[c];
        charts[c]->m_scaleGeneration = generation;
        charts[c]->m_layoutValid = true;
    }
}

void CChartView::FormatValue(CInt64 value, std::string& text, uint32_t unit, bool complete) const
{
    std::string suffix;
    GetUnitSuffix(unit, suffix);
    text = ::FormatValue(value, unit, complete, suffix);
}

uint32_t CChartView::GetSeriesColor(int series) const
{
    switch (series) {
    case 0: return 0x0000FF00;  // green: the files' bytes
    case 1: return 0x0000FFFF;  // yellow: the cluster overhead
    default: return 0;
    }
}

CInt64 CChartView::GetSeriesValue(const FolderTotals& totals, int series) const
{
    const ChartDocument* doc = GetDoc();
    if (!doc) return CInt64();
    // Never below zero: a negative size would draw no bar but a huge unsigned label, and a
    // negative overhead (sparse files) a bar running backwards. Green is only the part of what
    // the files take that lies within their bytes: a sparse file charts what it takes.
    if (series == 0) return doc->Display().m_showFileSizes ? BytesWithinAllocation(totals) : CInt64();
    if (series != 1 || !doc->Display().m_showClusterOverhead) return CInt64();
    return ClusterOverhead(totals);
}

void CChartView::GetUnitSuffix(uint32_t unit, std::string& text) const
{
    switch (unit) {
    case 1: text = ""; break;
    case 1024: text = " K"; break;
    case 1048576: text = " M"; break;
    default: text = " ?"; break;
    }
}
