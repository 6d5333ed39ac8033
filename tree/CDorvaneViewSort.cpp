// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree: include and exclude, and the orders of a folder's subfolders.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/CDorvaneDoc.h"
#include "document/ViewHints.h"
#include "engine/FolderOrder.h"
#include "platform/ui/OverrideCursor.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

namespace {

using TotalsComparator = int (*)(const FolderTotals*, const FolderTotals*);

struct TotalsOrder {
    TotalsComparator compare = nullptr;
    TotalsKeyMaker key = nullptr;
};

TotalsOrder OrderFor(uint32_t order)
{
    switch (order) {
    case SORT_FILE_SIZE: return {CompareFileSize, FileSizeKey};
    case SORT_TOTAL_SIZE: return {CompareTotalSize, TotalSizeKey};
    case SORT_FILE_COUNT: return {CompareFileCount, FileCountKey};
    case SORT_DAYS_OLD: return {CompareDaysOld, DaysOldKey};
    default: return {};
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

// A child's place in a sort: its key, then its index, so that equal keys keep their current
// order and the result is the stable sort's whichever algorithm sorts.
struct TotalsPlace {
    uint64_t group;  // file rows after the subfolders, then the key's own group
    uint64_t value;
    uint32_t index;
    bool operator<(const TotalsPlace& b) const
    {
        if (group != b.group) return group < b.group;
        if (value != b.value) return value < b.value;
        return index < b.index;
    }
};

// A child's place in the name order: the first 16 bytes of its folded name as two numbers
// (compared as the bytes are), the rest of the name in the sort's buffer.
struct NamePlace {
    uint64_t head[2];
    uint32_t offset;  // of the folded name in the sort's buffer
    uint32_t length;
    uint32_t index;
    bool isFile;  // file rows after the subfolders
};

constexpr size_t kHeadBytes = sizeof(NamePlace::head);

// Big-endian, padded with zero bytes: the numbers order as the bytes do. A name holds no zero
// byte, so two heads are equal only when both names are that short and equal, or both longer
// with the same first 16 bytes.
void FillHead(NamePlace& place, std::string_view folded)
{
    for (size_t word = 0; word < 2; ++word) {
        uint64_t value = 0;
        for (size_t i = 0; i < 8; ++i) {
            const size_t at = word * 8 + i;
            value = (value << 8) | (at < folded.size() ? static_cast<unsigned char>(folded[at]) : 0u);
        }
        place.head[word] = value;
    }
}

// `children` in the order of `places` (sorted here), or untouched when that is their order.
template <typename Place, typename Less>
void Permute(std::vector<FolderNode*>& children, std::vector<Place>& places, Less less)
{
    if (std::is_sorted(places.begin(), places.end(), less)) return;
    std::sort(places.begin(), places.end(), less);
    std::vector<FolderNode*> sorted(children.size());
    for (size_t i = 0; i < places.size(); ++i) sorted[i] = children[places[i].index];
    children.swap(sorted);
}

void SortByName(std::vector<FolderNode*>& children)
{
    // Every name folded once, into one buffer.
    std::string folded;
    size_t bytes = 0;
    for (const FolderNode* child : children) bytes += child->Name().size();
    folded.resize(bytes);
    std::vector<NamePlace> places(children.size());
    size_t offset = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const std::string_view name = children[i]->Name();
        char* out = folded.data() + offset;
        for (size_t c = 0; c < name.size(); ++c) out[c] = FoldedChar(name[c]);
        NamePlace& place = places[i];
        place.offset = static_cast<uint32_t>(offset);
        place.length = static_cast<uint32_t>(name.size());
        place.index = static_cast<uint32_t>(i);
        place.isFile = children[i]->IsFile();
        FillHead(place, std::string_view(out, name.size()));
        offset += name.size();
    }
    const char* text = folded.data();
    Permute(children, places, [text](const NamePlace& a, const NamePlace& b) {
        if (a.isFile != b.isFile) return b.isFile;
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        if (a.length > kHeadBytes || b.length > kHeadBytes) {
            const std::string_view restA(text + a.offset + kHeadBytes, a.length - kHeadBytes);
            const std::string_view restB(text + b.offset + kHeadBytes, b.length - kHeadBytes);
            if (const int rest = restA.compare(restB); rest != 0) return rest < 0;
        }
        return a.index < b.index;
    });
}

}  // namespace

bool CDorvaneView::SortChildren(FolderNode* item, uint32_t order)
{
    if (!item) item = m_tree->SelectedItem();
    if (!item) return false;
    SetSortOrder(item, order);
    if (order == SORT_NAME) {
        m_tree->ReorderChildren(item, SortByName, m_sortingNewChildren);
        return true;
    }
    // The other orders compare statistics, which the size chart looks up: without it the order
    // is stored but nothing moves.
    CDorvaneDoc* doc = GetDoc();
    const TotalsOrder by = OrderFor(order);
    if (!doc || !doc->GetChartView() || !by.compare) return false;
    // One look-up and one snapshot per child (the record the charts found under the child's
    // path); a folder still being scanned compares with the same totals throughout.
    const FolderTreeModel& model = m_tree->Model();
    m_tree->ReorderChildren(item, [&](std::vector<FolderNode*>& children) {
        std::vector<std::optional<FolderTotals>> totals(children.size());
        bool everyChildHasTotals = true;
        for (size_t i = 0; i < children.size(); ++i) {
            if (const FolderStats* stats = model.NodeStats(children[i]))
                totals[i] = stats->total.Snapshot();
            else
                everyChildHasTotals = false;
        }
        if (everyChildHasTotals) {
            std::vector<TotalsPlace> places;
            places.reserve(children.size());
            for (size_t i = 0; i < children.size(); ++i) {
                const TotalsKey key = by.key(*totals[i]);
                places.push_back({(children[i]->IsFile() ? 2u : 0u) | key.group, key.value,
                                  static_cast<uint32_t>(i)});
            }
            Permute(children, places, std::less<TotalsPlace>());
            return;
        }
        // A folder without statistics equals every other (a null key): no order of keys stands
        // for that, so the comparison itself sorts, as it always has.
        using Key = std::pair<bool, std::optional<FolderTotals>>;
        std::vector<std::pair<Key, FolderNode*>> keyed;
        keyed.reserve(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            keyed.emplace_back(Key(children[i]->IsFile(), totals[i]), children[i]);
        SortByKey(children, keyed, [compare = by.compare](const Key& a, const Key& b) {
            if (a.first != b.first) return !a.first;
            return a.second && b.second && compare(&*a.second, &*b.second) < 0;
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
    // A folder of a million subfolders sorts for a moment.
    OverrideCursor waitCursor(Qt::WaitCursor);
    SortChildren(m_tree->SelectedItem(), order);
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews(HINT_ROWS_REORDERED);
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
