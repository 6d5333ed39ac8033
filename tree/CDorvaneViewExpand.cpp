// The folder tree: first expansion, the listing of subfolders and the child probe.
#include "engine/FolderOrder.h"
#include "platform/fs/SubfolderListing.h"
#include "platform/threads/WorkerHandle.h"
#include "tree/CDorvaneDoc.h"
#include "tree/CDorvaneView.h"
#include "tree/ChildProbeWorker.h"
#include "tree/TreeItemData.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "platform/ui/OverrideCursor.h"

namespace {

// The same order as the name sort: a stable sort of the listing by the folded name.
void SortNamesAsListed(std::vector<std::string>& names)
{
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

}  // namespace

void CDorvaneView::OnItemExpanded(FolderNode* item)
{
    if (m_expandingAll) return;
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
    // A folder of a million subfolders takes a while: the wait cursor says so.
    OverrideCursor waitCursor(Qt::WaitCursor);
    // Listed in name order already when that is the order the expansion sorts them into: the
    // sort after the listing then finds nothing to move.
    const std::vector<FolderNode*> newItems =
        ListSubfolders(item, false, FirstExpansionOrder(item) == SORT_NAME);
    StartChildProbe(newItems);
    m_tree->SetExpandedOnce(item);
    m_sortingNewChildren = true;
    ApplySortOrder(item);
    m_sortingNewChildren = false;
}

void CDorvaneView::InsertListing(FolderNode* item, std::vector<std::string> names)
{
    if (FirstExpansionOrder(item) == SORT_NAME) SortNamesAsListed(names);
    std::vector<TreeControl::NewItem> items;
    items.reserve(names.size());
    for (std::string& name : names) items.push_back({std::move(name), true});
    m_tree->InsertItems(item, std::move(items));
    m_tree->SetExpandedOnce(item);
    m_sortingNewChildren = true;
    ApplySortOrder(item);
    m_sortingNewChildren = false;
}

namespace {

// The listings of many folders at once, on a few threads: each folder's names, or none.
std::vector<std::vector<std::string>> ListFolders(const std::vector<std::string>& paths,
                                                  bool includeDots)
{
    std::vector<std::vector<std::string>> listings(paths.size());
    const unsigned threads = std::min<unsigned>(
        std::max(1u, std::thread::hardware_concurrency()),
        static_cast<unsigned>(std::max<size_t>(1, paths.size() / 64)));
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < paths.size(); i = next++)
            listings[i] = ListSubfolderNames(paths[i], includeDots);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < std::min(threads, 8u); ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
    return listings;
}

}  // namespace

void CDorvaneView::ExpandAllBelow(FolderNode* item)
{
    if (!item) return;
    OverrideCursor waitCursor(Qt::WaitCursor);
    FolderTreeModel& model = m_tree->Model();
    const bool includeDots = IncludeDotFolders();
    model.BeginBulkChange();
    m_tree->BeginBulkExpansion();
    m_expandingAll = true;
    // Level by level: the folders of one level not listed before are listed together, then
    // every folder of the level is expanded and knows from its listing whether it has children.
    std::vector<FolderNode*> level{item};
    while (!level.empty()) {
        std::vector<FolderNode*> unlisted;
        std::vector<std::string> paths;
        for (FolderNode* node : level) {
            if (node->IsExpandedOnce()) continue;
            std::string path = node->Path();
            if (IsImported(path)) {
                ListOnFirstExpansion(node);  // from the import, at once
                continue;
            }
            unlisted.push_back(node);
            paths.push_back(std::move(path));
        }
        std::vector<std::vector<std::string>> listings = ListFolders(paths, includeDots);
        for (size_t i = 0; i < unlisted.size(); ++i) InsertListing(unlisted[i], std::move(listings[i]));
        std::vector<FolderNode*> below;
        for (FolderNode* node : level) {
            m_tree->SetExpanded(node, true);
            if (node != item || node->ChildCount() == 0) m_tree->SetHasChildren(node, node->ChildCount() > 0);
            for (size_t i = 0; i < node->ChildCount(); ++i) below.push_back(node->Child(i));
        }
        level = std::move(below);
    }
    m_expandingAll = false;
    m_tree->EndBulkExpansion();
    model.EndBulkChange();
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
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
    if (IsImported(parentPath)) {
        // Exact indicators from the import: nothing for a probe to settle.
        InsertImportedItems(item, parentPath);
        return {};
    }
    std::vector<std::string> names = ListSubfolderNames(parentPath, includeDots);
    if (byName) SortNamesAsListed(names);
    std::vector<TreeControl::NewItem> items;
    items.reserve(names.size());
    for (std::string& name : names) {
        // Without probing now, every child shows an expand button until the probe settles it.
        const bool hasChildren = probeNow ? HasSubfolder(parentPath + name + '/', includeDots) : true;
        items.push_back({std::move(name), hasChildren});
    }
    return m_tree->InsertItems(item, std::move(items));
}

// The subfolders of an imported folder come from the import, whose indicators are exact: no
// probe follows.
void CDorvaneView::InsertImportedItems(FolderNode* item, const std::string& parentPath)
{
    const ImportedScans& imported = GetDoc()->Imported();
    std::vector<TreeControl::NewItem> items;
    for (std::string& name : imported.SubfolderNames(parentPath)) {
        const bool hasChildren = imported.HasSubfolder(parentPath + name + '/');
        items.push_back({std::move(name), hasChildren});
    }
    m_tree->InsertItems(item, std::move(items));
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
