// The folder tree: first expansion, the listing of subfolders and the child probe.
#include "platform/fs/SubfolderListing.h"
#include "platform/threads/WorkerHandle.h"
#include "tree/CDorvaneDoc.h"
#include "tree/CDorvaneView.h"
#include "tree/ChildProbeWorker.h"
#include "tree/TreeItemData.h"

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
    const TreeItemData* record = ItemData(item);
    if (!record || m_tree->IsExpandedOnce(item)) return;
    std::vector<FolderNode*> newItems;
    std::vector<ListedFile> files;
    InsertSubfolderItems(item, *record, false, &newItems, &files);
    StartChildProbe(newItems);
    m_tree->SetExpandedOnce(item);
    ApplySortOrder(item);
    // After the sort of the subfolders: the files arrive in the folder's order already.
    InsertFileItems(item, files);
}

void CDorvaneView::InsertSubfolderItems(FolderNode* item, const TreeItemData& record,
                                        bool probeNow, std::vector<FolderNode*>* newItems,
                                        std::vector<ListedFile>* files)
{
    const bool includeDots = IncludeDotFolders();
    const std::string parentPath = record.Path();
    if (IsImported(parentPath)) {
        InsertImportedItems(item, parentPath);
        return;
    }
    std::vector<TreeControl::NewItem> items;
    // With files shown, the one listing gives both.
    FolderEntries entries;
    if (m_showFiles)
        entries = ListFolderEntries(parentPath, includeDots);
    else
        entries.subfolders = ListSubfolderNames(parentPath, includeDots);
    std::vector<std::string>& names = entries.subfolders;
    items.reserve(names.size());
    for (std::string& name : names) {
        // Without probing now, every child shows an expand button until the probe settles it.
        const bool hasChildren = probeNow ? HasChildRows(parentPath + name + '/') : true;
        items.push_back({std::move(name), hasChildren});
    }
    std::vector<FolderNode*> made = m_tree->InsertItems(item, std::move(items));
    if (newItems) newItems->insert(newItems->end(), made.begin(), made.end());
    if (!m_showFiles) return;
    if (files)
        *files = std::move(entries.files);
    else
        InsertFileItems(item, entries.files);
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
    request.withFiles = m_showFiles;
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

bool CDorvaneView::HasChildRows(const std::string& path) const
{
    return m_showFiles ? HasListedEntry(path, IncludeDotFolders())
                       : HasSubfolder(path, IncludeDotFolders());
}

void CDorvaneView::UpdateChildIndicator(FolderNode* item)
{
    if (item) m_tree->SetHasChildren(item, HasChildRows(item->Path()));
}
