// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree: scan and refresh, row lookup for the charts, scroll coupling, the commands.
#include <optional>

#include "document/CDorvaneDoc.h"
#include "platform/ui/NonInteractiveWait.h"
#include "platform/ui/OverrideCursor.h"
#include "platform/ui/ProgramMessageBox.h"
#include "resources/CommandIds.h"
#include "tree/CDorvaneView.h"
#include "tree/FolderAttributes.h"
#include "tree/TreeItemData.h"

namespace {

// The chart panes are the document's second, third and fourth views.
constexpr size_t kFirstChartView = 1;
constexpr size_t kLastChartView = 3;

}  // namespace

const CommandTable<CDorvaneView>& CDorvaneView::Commands()
{
    using T = CommandTable<CDorvaneView>;
    static const T table{
        T::On(Cmd::ID_START_FOLDER_SCAN, &CDorvaneView::OnStartFolderScan),
        T::On(Cmd::ID_REFRESH, &CDorvaneView::OnRefresh),
        T::On(Cmd::ID_INCLUDE_IN_CHART, &CDorvaneView::OnIncludeInChart),
        T::On(Cmd::ID_EXCLUDE_FROM_CHART, &CDorvaneView::OnExcludeFromChart),
        T::On(Cmd::ID_SORT_NAME, &CDorvaneView::OnSortName),
        T::On(Cmd::ID_SORT_FILE_SIZE, &CDorvaneView::OnSortFileSize),
        T::On(Cmd::ID_SORT_TOTAL_SIZE, &CDorvaneView::OnSortTotalSize),
        T::On(Cmd::ID_SORT_FILE_COUNT, &CDorvaneView::OnSortFileCount),
        T::On(Cmd::ID_SORT_DAYS_OLD, &CDorvaneView::OnSortDaysOld),
        T::On(Cmd::ID_EXPORT, &CDorvaneView::OnExport),
        T::On(Cmd::ID_EXPLORE_FOLDER, &CDorvaneView::OnExploreFolder),
        T::On(Cmd::ID_DRIVE_USAGE, &CDorvaneView::OnDriveUsage),
        T::OnUpdate(Cmd::ID_DRIVE_USAGE, &CDorvaneView::OnUpdateDriveUsage),
        T::On(Cmd::ID_DELETE_FOLDER, &CDorvaneView::OnDeleteFolder),
        T::On(Cmd::ID_FILE_PRINT, &CDorvaneView::OnFilePrint),
        T::On(Cmd::ID_FILE_PRINT_DIRECT, &CDorvaneView::OnFilePrintDirect),
        T::On(Cmd::ID_FILE_PRINT_PREVIEW, &CDorvaneView::OnFilePrintPreview),
        // One rule for all the tree's commands: enabled whenever the tree is the active view.
        T::OnUpdate(Cmd::ID_INCLUDE_IN_CHART, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_EXCLUDE_FROM_CHART, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_START_FOLDER_SCAN, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_REFRESH, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_EXPLORE_FOLDER, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_DELETE_FOLDER, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_EXPORT, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_SORT_FILE_SIZE, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_SORT_FILE_COUNT, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_SORT_DAYS_OLD, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_SORT_NAME, &CDorvaneView::OnUpdateTreeCommand),
        T::OnUpdate(Cmd::ID_SORT_TOTAL_SIZE, &CDorvaneView::OnUpdateTreeCommand),
    };
    return table;
}

bool CDorvaneView::OnCommand(int id)
{
    return Commands().Execute(*this, id) || View::OnCommand(id);
}

bool CDorvaneView::OnUpdateCommand(CommandUpdate& update)
{
    return Commands().Update(*this, update) || View::OnUpdateCommand(update);
}

void CDorvaneView::OnUpdateTreeCommand(CommandUpdate& update)
{
    // An imported scan has no folders here to scan, open or delete. An opened snapshot is of a
    // folder of this machine: scanning it again turns the item into that folder (the disk is
    // looked at only then, not here).
    const int id = update.Id();
    const bool scans = id == Cmd::ID_START_FOLDER_SCAN || id == Cmd::ID_REFRESH;
    const bool onDisk = scans || id == Cmd::ID_EXPLORE_FOLDER || id == Cmd::ID_DELETE_FOLDER;
    const TreeItemData* record = onDisk ? GetSelectedItemData() : nullptr;
    if (!record || !IsImported(record->Path())) {
        update.Enable(true);
        return;
    }
    const CDorvaneDoc* doc = GetDoc();
    update.Enable(scans && doc && doc->Imported().SnapshotHolding(record->Path()));
}

void CDorvaneView::OnStartFolderScan()
{
    if (GetSelectedItemData() && LeaveOpenedSnapshot()) RefreshSelectedFolder();
}

void CDorvaneView::OnRefresh()
{
    if (LeaveOpenedSnapshot()) RefreshSelectedFolder();
}

bool CDorvaneView::LeaveOpenedSnapshot()
{
    CDorvaneDoc* doc = GetDoc();
    const TreeItemData* record = GetSelectedItemData();
    if (!doc || !record) return true;
    const std::string path = record->Path();
    const ImportedScans::Scan* scan = doc->Imported().SnapshotHolding(path);
    if (!scan) return true;
    const std::string real = doc->Imported().RealPath(path);
    if (!IsExistingFolder(real)) {
        const QString shown =
            QString::fromLocal8Bit(real.data(), static_cast<qsizetype>(real.size()));
        ProgramMessageBox::Show(window(),
                                QStringLiteral("The folder %1 is no longer on disk, so it "
                                               "cannot be scanned.\n\nThe snapshot stays "
                                               "open as it was.")
                                    .arg(shown));
        return false;
    }
    const std::string key = scan->key;
    const std::string folder = scan->scan->Info().folder;
    FolderNode* item = nullptr;
    for (size_t i = 0; i < m_tree->TopLevelCount() && !item; ++i)
        if (m_tree->TopLevelItem(i)->Name() == key) item = m_tree->TopLevelItem(i);
    if (!item) return false;
    // The item keeps its place and becomes the folder's, listed from the disk from now on.
    const bool listed = m_tree->IsExpandedOnce(item);
    DeleteChildItems(item);
    doc->ForgetImported(key);
    m_tree->Model().RenameNode(item, folder);
    if (listed)
        RelistSubfolders(item);
    else
        m_tree->SetHasChildren(item, true);
    m_tree->SelectItem(RevealFolder(item, real));
    doc->UpdateChartViews();
    return true;
}

FolderNode* CDorvaneView::RevealFolder(FolderNode* item, const std::string& path)
{
    while (item) {
        const std::string at = item->Path();
        if (at.size() >= path.size() || !path.starts_with(at)) break;
        const size_t end = path.find('/', at.size());
        const std::string_view name(path.data() + at.size(), end - at.size());
        if (!m_tree->IsExpanded(item)) m_tree->SetExpanded(item, true);
        FolderNode* next = nullptr;
        for (size_t i = 0; i < item->ChildCount() && !next; ++i) {
            FolderNode* child = item->Child(i);
            if (!child->IsFile() && child->Name() == name) next = child;
        }
        if (!next) break;  // not listed (a dot folder while they are left out): scan from here
        item = next;
    }
    return item;
}

bool CDorvaneView::SelectFolder(const std::string& path)
{
    for (size_t i = 0; i < m_tree->TopLevelCount(); ++i) {
        FolderNode* top = m_tree->TopLevelItem(i);
        if (!path.starts_with(top->Path())) continue;
        FolderNode* item = RevealFolder(top, path);
        m_tree->SelectItem(item);
        m_tree->scrollTo(m_tree->Model().IndexOf(item));
        return true;
    }
    return false;
}

std::string CDorvaneView::SelectedPath() const
{
    std::string path;
    GetSelectedPath(path);
    return path;
}

void CDorvaneView::RefreshSelectedFolder()
{
    OverrideCursor waitCursor(Qt::WaitCursor);
    CDorvaneDoc* doc = GetDoc();
    const TreeItemData* record = GetSelectedItemData();
    // A file row has no scan of its own.
    if (!doc || !record || record->IsFile() || IsImported(record->Path())) return;
    // Copies: the scan replaces the folder's record, and the item is found again by id after
    // the wait rather than trusted to have survived it.
    const std::string path = record->Path();
    const TreeControl::ItemId itemId = m_tree->IdOf(m_tree->SelectedItem());
    std::optional<FolderTotals> oldTotals;
    if (doc->FindFolderStats(path)) {
        // A scan still inside the folder, below it or above it changes its totals and will add
        // them to its ancestors when it is done: the old totals are taken once it has ended,
        // from the record it leaves (it may have replaced the one there was).
        NonInteractiveWait::UntilAll(doc->ScansAboveOrBelow(path));
        if (FolderStatsRef stats = doc->FindFolderStats(path)) oldTotals = stats->total.Snapshot();
    }

    doc->PrepareRescan(path);
    const WorkerHandle scan = doc->StartScan(path);
    if (!scan.IsValid() || !oldTotals) return;

    NonInteractiveWait::Until(scan);
    CorrectAncestors(path, *oldTotals);
    if (FolderNode* item = m_tree->FindById(itemId)) {
        UpdateChildIndicator(item);
        if (m_tree->IsExpandedOnce(item)) RelistSubfolders(item);
    }
}

void CDorvaneView::CorrectAncestors(const std::string& path, const FolderTotals& oldTotals)
{
    if (CDorvaneDoc* doc = GetDoc()) doc->CorrectAncestors(path, oldTotals);
}

void CDorvaneView::RelistSubfolders(FolderNode* item)
{
    DeleteChildItems(item);
    if (const TreeItemData* record = ItemData(item)) InsertSubfolderItems(item, *record, true, nullptr);
}

void CDorvaneView::ScanFirstRoot()
{
    m_tree->SelectItem(m_tree->FirstRootItem());
    OnStartFolderScan();
}

FolderNode* CDorvaneView::ItemAtRow(int y) const
{
    return m_tree->HitTest(QPoint(m_tree->viewport()->width(), y));
}

bool CDorvaneView::ToggleItemAtRow(int y)
{
    FolderNode* item = ItemAtRow(y);
    if (!item) return false;
    // Expanding lists a first-time item's subfolders through the expansion handler.
    m_tree->SetExpanded(item, !m_tree->IsExpanded(item));
    m_tree->SelectItem(item);
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
    return true;
}

int CDorvaneView::RowHeight() const
{
    return m_tree->RowHeight();
}

void CDorvaneView::ScrollChartViews(int before, int after)
{
    // Every way the tree scrolls moves the charts with it, so their rows never drift apart.
    CDorvaneDoc* doc = GetDoc();
    if (!doc) return;
    const int dy = RowHeight() * (before - after);
    for (size_t index = kFirstChartView; index <= kLastChartView; ++index)
        if (View* chart = doc->GetView(index)) chart->ScrollContents(0, dy);
}
