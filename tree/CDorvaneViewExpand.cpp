// The folder tree: first expansion, the listing of subfolders and the child probe.
#include "engine/FolderOrder.h"
#include "platform/fs/SubfolderListing.h"
#include "platform/threads/WorkerHandle.h"
#include "tree/CDorvaneDoc.h"
#include "tree/CDorvaneView.h"
#include "tree/ChildProbeWorker.h"
#include "tree/TreeItemData.h"

#include <algorithm>
#include <utility>

void CDorvaneView::OnItemExpanded(FolderNode* item)
{
    ListOnFirstExpansion(item);
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
}

void CDorvaneView::OnItemCollapsed(FolderNode*)
{
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
}

void CDorvaneView::ListOnFirstExpansion(FolderNode* item)
{
    if (!item || m_tree->IsExpandedOnce(item)) return;
    // Listed in name order already when that is the order the expansion sorts them into: the
    // sort after the listing then finds nothing to move.
    const std::vector<FolderNode*> newItems =
        ListSubfolders(item, false, FirstExpansionOrder(item) == SORT_NAME);
    StartChildProbe(newItems);
    m_tree->SetExpandedOnce(item);
    ApplySortOrder(item);
}

void CDorvaneView::InsertSubfolderItems(FolderNode* item, const TreeItemData&, bool probeNow,
                                        std::vector<FolderNode*>* newItems)
{
    std::vector<FolderNode*> made = ListSubfolders(item, probeNow, false);
    if (newItems) newItems->insert(newItems->end(), made.begin(), made.end());
}

std::vector<FolderNode*> CDorvaneView::ListSubfolders(FolderNode* item, bool probeNow, bool byName)
{
    const bool includeDots = IncludeDotFolders();
    const std::string parentPath = item->Path();
    std::vector<std::string> names = ListSubfolderNames(parentPath, includeDots);
    if (byName) {
        // The same order as the name sort: a stable sort of the listing by the folded name.
        std::vector<std::pair<std::string, size_t>> keyed;
        keyed.reserve(names.size());
        for (size_t i = 0; i < names.size(); ++i) keyed.emplace_back(FoldedName(names[i]), i);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> sorted;
        sorted.reserve(names.size());
        for (const auto& key : keyed) sorted.push_back(std::move(names[key.second]));
        names = std::move(sorted);
    }
    std::vector<TreeControl::NewItem> items;
    items.reserve(names.size());
    for (std::string& name : names) {
        // Without probing now, every child shows an expand button until the probe settles it.
        const bool hasChildren = probeNow ? HasSubfolder(parentPath + name + '/', includeDots) : true;
        items.push_back({std::move(name), hasChildren});
    }
    return m_tree->InsertItems(item, std::move(items));
}

void CDorvaneView::StartChildProbe(const std::vector<FolderNode*>& newItems)
{
    CDorvaneDoc* doc = GetDoc();
    if (!doc || newItems.empty()) return;
    ChildProbeRequest request;
    request.session = doc->Session();
    request.sink = m_probeSink;
    request.includeDotFolders = doc->m_includeDotFolders != 0;
    request.beforeItem = m_beforeProbeItem;
    request.items.reserve(newItems.size());
    for (FolderNode* item : newItems) request.items.push_back({m_tree->IdOf(item), item->Path()});
    WorkerHandle handle = StartWorker(
        [request = std::make_shared<ChildProbeRequest>(std::move(request))]() mutable {
            ChildProbeThreadProc(std::move(*request));
        });
    // A probe that cannot start leaves the children with their expand buttons.
    if (handle.IsValid()) doc->AddWorkerHandle(std::move(handle));
}

void CDorvaneView::ApplyProbeResults(const std::vector<ChildProbeResult>& results)
{
    for (const ChildProbeResult& result : results)
        if (FolderNode* item = m_tree->FindById(result.itemId))
            m_tree->SetHasChildren(item, result.hasSubfolder);
    emit ChildIndicatorsSettled(static_cast<int>(results.size()));
}

void CDorvaneView::UpdateChildIndicator(FolderNode* item)
{
    if (item) m_tree->SetHasChildren(item, HasSubfolder(item->Path(), IncludeDotFolders()));
}
