// The folder tree: include and exclude, and the orders of a folder's subfolders.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// Sorts by a key made once per child: the sort then compares plain values, N log N times,
// instead of looking names or statistics up twice per comparison.
template <typename Key, typename Less>
void SortByKey(std::vector<FolderNode*>& children, std::vector<std::pair<Key, FolderNode*>>& keyed,
               Less less)
{
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&less](const auto& a, const auto& b) { return less(a.first, b.first); });
    for (size_t i = 0; i < keyed.size(); ++i) children[i] = keyed[i].second;
}

}  // namespace

bool CDorvaneView::SortChildren(FolderNode* item, uint32_t order)
{
    if (!item) item = m_tree->SelectedItem();
    if (!item) return false;
    SetSortOrder(item, order);
    if (order == SORT_NAME) {
        m_tree->ReorderChildren(item, [](std::vector<FolderNode*>& children) {
            std::vector<std::pair<std::string, FolderNode*>> keyed;
            keyed.reserve(children.size());
            for (FolderNode* child : children) keyed.emplace_back(FoldedName(child->Name()), child);
            // A listing sorted before its insertion (a first expansion) is left as it is.
            if (std::is_sorted(keyed.begin(), keyed.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }))
                return;
            SortByKey(children, keyed, std::less<std::string>());
        }, m_sortingNewChildren);
        return true;
    }
    // The other orders compare statistics, which the size chart looks up: without it the order
    // is stored but nothing moves.
    CDorvaneDoc* doc = GetDoc();
    const TotalsComparator compare = ComparatorFor(order);
    if (!doc || !doc->GetChartView() || !compare) return false;
    // One look-up and one snapshot per child, below the parent's path made once; a folder still
    // being scanned compares with the same totals throughout. A folder without statistics
    // equals every other (a null key).
    const std::string parentPath = item->Path();
    m_tree->ReorderChildren(item, [&](std::vector<FolderNode*>& children) {
        std::vector<std::pair<std::optional<FolderTotals>, FolderNode*>> keyed;
        keyed.reserve(children.size());
        std::string childPath;
        for (FolderNode* child : children) {
            childPath.assign(parentPath).append(child->Name()).push_back('/');
            std::optional<FolderTotals> totals;
            if (FolderStatsRef stats = doc->FindFolderStats(childPath)) totals = stats->total.Snapshot();
            keyed.emplace_back(totals, child);
        }
        SortByKey(children, keyed,
                  [compare](const std::optional<FolderTotals>& a, const std::optional<FolderTotals>& b) {
                      return a && b && compare(&*a, &*b) < 0;
                  });
    }, m_sortingNewChildren);
    return true;
}

uint32_t CDorvaneView::FirstExpansionOrder(const FolderNode* item) const
{
    if (!item) return SORT_NAME;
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
    if (item) SortChildren(item, FirstExpansionOrder(item));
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
