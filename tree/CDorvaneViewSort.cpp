// The folder tree: include and exclude, and the orders of a folder's subfolders.
#include <unordered_map>

#include "engine/FolderOrder.h"
#include "tree/CDorvaneDoc.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

namespace {

using TotalsComparator = int (*)(const FolderTotals*, const FolderTotals*);

TotalsComparator ComparatorFor(uint32_t order)
{
    switch (order) {
    case SORT_FILE_SIZE: return CompareFileSize;
    case SORT_TOTAL_SIZE: return CompareTotalSize;
    case SORT_FILE_COUNT: return CompareFileCount;
    case SORT_DAYS_OLD: return CompareDaysOld;
    default: return nullptr;
    }
}

// File rows always follow their folder's subfolders, in the folder's order among themselves.
int FoldersFirst(const FolderNode* a, const FolderNode* b)
{
    return a->IsFile() == b->IsFile() ? 0 : a->IsFile() ? 1 : -1;
}

}  // namespace

void CDorvaneView::SetExcluded(FolderNode* item, bool excluded)
{
    TreeItemData* record = ItemData(item);
    if (!record) return;
    record->flags = static_cast<uint16_t>(excluded ? (record->flags | ITEM_EXCLUDED)
                                                   : (record->flags & ~ITEM_EXCLUDED));
    m_tree->Model().NodeChanged(item);
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
    // Every listed descendant follows, depth first in display order; siblings and ancestors not.
    for (size_t i = 0; i < item->ChildCount(); ++i) SetExcluded(item->Child(i), excluded);
}

void CDorvaneView::SetSortOrder(FolderNode* item, uint32_t order)
{
    if (TreeItemData* record = ItemData(item)) record->SetSortOrder(order);
}

bool CDorvaneView::SortChildren(FolderNode* item, uint32_t order)
{
    if (!item) item = m_tree->SelectedItem();
    if (!item) return false;
    SetSortOrder(item, order);
    if (order == SORT_NAME) {
        m_tree->SortChildren(item, [](const FolderNode* a, const FolderNode* b) {
            if (const int kind = FoldersFirst(a, b)) return kind;
            return CompareNamesNoCase(a->Name(), b->Name());
        });
        return true;
    }
    // The other orders compare statistics, which the size chart looks up: without it the order
    // is stored but nothing moves.
    CDorvaneDoc* doc = GetDoc();
    const TotalsComparator compare = ComparatorFor(order);
    if (!doc || !doc->GetChartView() || !compare) return false;
    // One look-up and one snapshot per child, not two per comparison: the sort then costs
    // N log N comparisons of plain values, and a folder still being scanned compares with the
    // same totals throughout. Children are looked up below the parent's path, made once.
    const std::string parentPath = item->Path();
    std::unordered_map<const FolderNode*, FolderTotals> totals;
    totals.reserve(item->ChildCount());
    std::string childPath;
    for (size_t i = 0; i < item->ChildCount(); ++i) {
        const FolderNode* child = item->Child(i);
        if (child->IsFile()) {
            if (const FolderStats* stats = m_tree->Model().NodeStats(child))
                totals.emplace(child, stats->total.Snapshot());
            continue;
        }
        childPath.assign(parentPath).append(child->Name()).push_back('/');
        if (FolderStatsRef stats = doc->FindFolderStats(childPath))
            totals.emplace(child, stats->total.Snapshot());
    }
    m_tree->SortChildren(item, [&totals, compare](const FolderNode* a, const FolderNode* b) {
        if (const int kind = FoldersFirst(a, b)) return kind;
        const auto x = totals.find(a);
        const auto y = totals.find(b);
        // A folder without statistics equals every other.
        if (x == totals.end() || y == totals.end()) return 0;
        return compare(&x->second, &y->second);
    });
    return true;
}

uint32_t CDorvaneView::EffectiveSortOrder(const FolderNode* item) const
{
    uint32_t order = item->SortOrder();
    if (order == SORT_NONE) {
        // Only the parent is asked, never a grandparent; a top-level item asks itself again.
        const FolderNode* parent = item->Parent();
        order = (parent ? parent : item)->SortOrder();
    }
    switch (order) {
    case SORT_FILE_SIZE:
    case SORT_FILE_COUNT:
    case SORT_DAYS_OLD:
    case SORT_TOTAL_SIZE: return order;
    default: return SORT_NAME;
    }
}

void CDorvaneView::ApplySortOrder(FolderNode* item)
{
    const TreeItemData* record = ItemData(item);
    if (!record) return;
    const uint32_t order = EffectiveSortOrder(item);
    switch (order) {
    case SORT_FILE_SIZE:
    case SORT_FILE_COUNT:
    case SORT_DAYS_OLD:
    case SORT_TOTAL_SIZE: SortChildren(item, order); break;
    default: SortChildren(item, SORT_NAME); break;
    }
}

void CDorvaneView::SortSelected(uint32_t order)
{
    if (!m_tree->SelectedItem()) return;
    SortChildren(m_tree->SelectedItem(), order);
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
}

void CDorvaneView::OnIncludeInChart()
{
    if (FolderNode* item = m_tree->SelectedItem()) SetExcluded(item, false);
}

void CDorvaneView::OnExcludeFromChart()
{
    if (FolderNode* item = m_tree->SelectedItem()) SetExcluded(item, true);
}

void CDorvaneView::OnSortName() { SortSelected(SORT_NAME); }
void CDorvaneView::OnSortFileSize() { SortSelected(SORT_FILE_SIZE); }
void CDorvaneView::OnSortTotalSize() { SortSelected(SORT_TOTAL_SIZE); }
void CDorvaneView::OnSortFileCount() { SortSelected(SORT_FILE_COUNT); }
void CDorvaneView::OnSortDaysOld() { SortSelected(SORT_DAYS_OLD); }
