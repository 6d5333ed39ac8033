// The size chart's model: its values, labels and the cached scale.
#include "charts/CChartView.h"

#include "engine/ValueFormat.h"
#include "tree/CDorvaneDoc.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

CChartView::CChartView(QWidget* parent) : View(parent)
{
    // A click makes a chart pane the active view.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

CDorvaneDoc* CChartView::GetDoc() const
{
    // Asked several times per row: the cast is redone only when the view's document changes.
    Document* document = GetDocument();
    if (document != m_docCastFrom) {
        m_docCastFrom = document;
        m_doc = dynamic_cast<CDorvaneDoc*>(document);
    }
    return m_doc;
}

CDorvaneView* CChartView::GetTree() const
{
    const CDorvaneDoc* doc = GetDoc();
    return doc ? doc->GetTreeView() : nullptr;
}

void CChartView::SetChartUnit(uint32_t unit)
{
    m_unit = unit;
    update();
}

bool CChartView::LookupStats(const std::string& path, FolderStatsRef& stats) const
{
    const CDorvaneDoc* doc = GetDoc();
    stats = doc ? doc->FindFolderStats(path) : nullptr;
    return stats != nullptr;
}

const FolderStats* CChartView::RowRecord(const TreeItemData& record) const
{
    const CDorvaneDoc* doc = GetDoc();
    if (!doc) return nullptr;
    // The generation is read before the lookup: an entry stored meanwhile moves it on and
    // makes the next walk look again.
    const uint64_t generation = doc->LayoutGeneration();
    TreeItemData::StatsMemo& memo = record.statsMemo;
    // A record the table still holds stands for the row whatever else was added meanwhile (a
    // scan adds folders all the time); "no record" holds only until the table changes.
    const bool current = memo.stats ? !memo.stats->IsDetached() : memo.generation == generation;
    if (!memo.valid || !current) {
        LookupStats(record.path, memo.stats);
        memo.generation = generation;
        memo.valid = true;
    }
    return memo.stats.get();
}

CChartView::RowStats CChartView::GetRowStats(const CDorvaneView& tree, QTreeWidgetItem* item) const
{
    RowStats row;
    const TreeItemData* record = tree.ItemData(item);
    if (!record) return row;
    row.excluded = record->IsExcluded();
    // Held alive by the row's memo until a later generation replaces it, on this thread.
    const FolderStats* stats = RowRecord(*record);
    if (!stats) return row;
    // An expanded folder's subfolders have rows of their own below it.
    const FolderTotals totals =
        item->isExpanded() ? stats->own.Snapshot() : stats->total.Snapshot();
    row.series0 = GetSeriesValue(totals, 0);
    row.series1 = GetSeriesValue(totals, 1);
    const uint32_t state = stats->state.load(std::memory_order_relaxed);
    row.complete = state == SCAN_DONE;
    row.hasLabel = state == SCAN_RUNNING || state == SCAN_DONE;
    return row;
}

bool CChartView::ScaleIsCurrent() const
{
    const CDorvaneDoc* doc = GetDoc();
    return m_layoutValid && doc && doc->LayoutGeneration() == m_scaleGeneration;
}

int CChartView::RowsThatFit(const CDorvaneView& tree)
{
    const TreeControl& control = tree.Tree();
    QTreeWidgetItem* sample = control.FirstVisibleItem();
    if (!sample) sample = control.FirstRootItem();
    const int rowHeight =
        sample ? control.RowRect(sample).height() : control.fontMetrics().height();
    return rowHeight > 0 ? control.viewport()->height() / rowHeight : 0;
}

void CChartView::ComputeScale(CDorvaneView& tree, CInt64& maxScale, CInt64& maxLabel)
{
    if (!ScaleIsCurrent()) {
        // A tree too low for a single row has no layout to speak of; try again next time.
        if (RowsThatFit(tree) < 1) return;
        WalkScale(tree);
    }
    maxScale = m_maxScale;
    maxLabel = m_maxLabel;
}

void CChartView::WalkScale(const CDorvaneView& tree)
{
    const CDorvaneDoc* doc = GetDoc();
    // Read before the walk: a folder added meanwhile makes the next drawing walk again.
    const uint64_t generation = doc ? doc->LayoutGeneration() : 0;
    CInt64 maxScale;
    CInt64 maxLabel;
    const TreeControl& control = tree.Tree();
    for (QTreeWidgetItem* item = control.FirstRootItem(); item;
         item = control.NextVisibleItem(item)) {
        const RowStats row = GetRowStats(tree, item);
        const CInt64 sum = row.Sum();
        if (!row.excluded && sum > maxScale) maxScale = sum;
        if (sum > maxLabel) maxLabel = sum;
    }
    m_maxScale = maxScale;
    m_maxLabel = maxLabel;
    m_scaleGeneration = generation;
    m_layoutValid = true;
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
    const CDorvaneDoc* doc = GetDoc();
    if (!doc) return CInt64();
    // Never below zero: a negative size would draw no bar but a huge unsigned label, and a
    // negative overhead (sparse files) a bar running backwards. Green is only the part of what
    // the files take that lies within their bytes: a sparse file charts what it takes.
    if (series == 0) return doc->m_showFileSizes ? BytesWithinAllocation(totals) : CInt64();
    if (series != 1 || !doc->m_showClusterOverhead) return CInt64();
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
