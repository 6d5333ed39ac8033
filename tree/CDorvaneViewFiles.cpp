// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree: file rows (View > Show Files) and moving a file to the trash from its row.
#include <QApplication>
#include <QFile>
#include <QStyle>

#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "engine/ClusterSize.h"
#include "engine/FolderOrder.h"
#include "engine/ScanRequest.h"
#include "platform/fs/SubfolderListing.h"
#include "platform/ui/OverrideCursor.h"
#include "platform/ui/ProgramMessageBox.h"
#include "tree/CDorvaneView.h"
#include "tree/FileTrash.h"

namespace {

// Decodes the bytes with Qt's file name decoding, so a message shows a name the way QFile itself
// reads it.
QString Shown(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The cluster size a scan of `path` started now would use.
uint32_t ClusterSizeFor(const CDorvaneDoc& doc, const std::string& path)
{
    // With the drive's size in use, a query that yields 0 falls back to the target size: drive 0
    // and target 4096 give 4096.
    uint32_t size = doc.m_useDriveClusterSize ? GetClusterSize(path) : doc.m_targetClusterSize;
    if (size == 0 && doc.m_useDriveClusterSize) size = doc.m_targetClusterSize;
    // A target size that was never chosen is no usable number, whichever branch it came from, so
    // the drive is asked after all.
    if (size == kClusterSizeNeverChosen) size = GetClusterSize(path);
    return size;
}

// Describes one file in the form used for folders, so file rows go through the same comparators
// and snapshots.
FolderTotals FileTotals(const ListedFile& file, uint32_t clusterSize, bool actualAllocation)
{
    FolderTotals totals;
    totals.bytes = CInt64::FromBits(file.size);
    totals.allocated = CInt64::FromBits(
        actualAllocation ? BlocksToBytes(file.blocks) : RoundUpToClusters(file.size, clusterSize));
    totals.files = 1;
    // DeleteFileItem later hands this time and the size to CheckFileUnchanged, so both must stay
    // as listed.
    totals.newest = FileTime::FromTicks(TicksFromTimespec(file.mtimeSec, file.mtimeNsec));
    return totals;
}

// A file has nothing below it, so its own and total figures are equal: sorting reads `total`,
// deletion reads `own`. The relaxed store is enough because no other thread can see the record
// yet.
std::shared_ptr<FileRowStats> FileRecord(const FolderTotals& totals, FileIdentity identity)
{
    auto record = std::make_shared<FileRowStats>();
    record->identity = identity;
    record->own.Add(totals);
    record->total.Add(totals);
    record->state.store(SCAN_DONE, std::memory_order_relaxed);
    return record;
}

using TotalsComparator = int (*)(const FolderTotals*, const FolderTotals*);

// Null stands for the name order and any unknown value; FileOrder then stops after its name sort.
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

// The files' places in `order`, as the tree's sort would give them after a sort by name: by
// name (ASCII letters folded, the tree's name order), then stably by the statistics.
std::vector<size_t> FileOrder(const std::vector<ListedFile>& files,
                              const std::vector<FolderTotals>& totals, uint32_t order)
{
    // Names are folded once per file instead of in every comparison; bytes outside A-Z stay as
    // they are.
    std::vector<std::string> keys(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        keys[i] = files[i].name;
        for (char& c : keys[i]) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Holds indexes into `files`, not ranks: files "b", "A" give places 1, 0, meaning the second
    // file comes first.
    std::vector<size_t> places(files.size());
    for (size_t i = 0; i < places.size(); ++i) places[i] = i;
    std::stable_sort(places.begin(), places.end(),
                     [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    // Being stable, this second sort leaves files with equal statistics in name order.
    if (const TotalsComparator compare = ComparatorFor(order))
        std::stable_sort(places.begin(), places.end(), [&](size_t a, size_t b) {
            return compare(&totals[a], &totals[b]) < 0;
        });
    return places;
}

}  // namespace

// Appends one row per file after the children already there. It does not look for existing file
// rows, so calling it twice without RemoveFileItems between would list the files twice.
void CDorvaneView::InsertFileItems(FolderNode* item, const std::vector<ListedFile>& files)
{
    const CDorvaneDoc* doc = GetDoc();
    if (!doc || files.empty()) return;
    const std::string path = item->Path();
    const uint32_t clusterSize = ClusterSizeFor(*doc, path);
    std::vector<FolderTotals> totals;
    totals.reserve(files.size());
    for (const ListedFile& file : files)
        totals.push_back(FileTotals(file, clusterSize, doc->m_actualAllocation != 0));
    // In the folder's order from the start: a sort of the whole folder would cost more than
    // listing it.
    const std::vector<size_t> places = FileOrder(files, totals, FirstExpansionOrder(item));
    std::vector<TreeControl::NewItem> items;
    items.reserve(files.size());
    // Row i is built from files[places[i]], and the records below must be matched through the same
    // index.
    for (size_t i : places) items.push_back({files[i].name, false});
    FolderTreeModel& model = m_tree->Model();
    model.SetFileIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    const std::vector<FolderNode*> made = model.AppendChildren(item, std::move(items), ITEM_FILE);
    // Indexing with plain i here would give a row another file's size and identity whenever
    // sorting moved anything.
    for (size_t i = 0; i < made.size(); ++i)
        model.SetFileStats(made[i], FileRecord(totals[places[i]], files[places[i]].identity));
    // A folder without subfolders can now be expanded for its files alone.
    m_tree->SetHasChildren(item, true);
}

// Walks back from the end to the first file row: two subfolders and three files take `first` from
// 5 to 2, and rows from 2 on go. Without file rows it stays at the child count.
void CDorvaneView::RemoveFileItems(FolderNode* item)
{
    // Sorts keep files after the subfolders: they are the children's last run.
    size_t first = item->ChildCount();
    while (first > 0 && item->Child(first - 1)->IsFile()) --first;
    m_tree->Model().RemoveChildrenFrom(item, first);
}

// Collects the folders expanded at least once, parents before children, with a stack instead of
// recursion. Pushing in reverse makes the first child pop first. A folder never expanded is
// skipped with everything below it.
std::vector<FolderNode*> CDorvaneView::ListedOnceNodes() const
{
    std::vector<FolderNode*> found, pending;
    for (size_t i = m_tree->TopLevelCount(); i-- > 0;) pending.push_back(m_tree->TopLevelItem(i));
    while (!pending.empty()) {
        FolderNode* node = pending.back();
        pending.pop_back();
        if (node->IsFile() || !m_tree->IsExpandedOnce(node)) continue;
        found.push_back(node);
        for (size_t i = node->ChildCount(); i-- > 0;) pending.push_back(node->Child(i));
    }
    return found;
}

void CDorvaneView::SetShowFiles(bool show)
{
    if (show == m_showFiles) return;
    m_showFiles = show;
    OverrideCursor waitCursor(Qt::WaitCursor);
    FolderTreeModel& model = m_tree->Model();
    // Folders not listed yet settle their expand buttons again: files now count, or no more.
    std::vector<FolderNode*> unlisted;
    model.BeginBulkChange();
    // The list is complete before any row changes, and only file rows come and go, so its folder
    // pointers stay valid.
    for (FolderNode* node : ListedOnceNodes()) {
        if (show) {
            InsertFileItems(node, ListFolderEntries(node->Path(), IncludeDotFolders()).files);
        } else {
            RemoveFileItems(node);
            // With its files gone and no subfolders, the folder has nothing left to expand.
            if (node->ChildCount() == 0) m_tree->SetHasChildren(node, false);
        }
        for (size_t i = 0; i < node->ChildCount(); ++i)
            if (!node->Child(i)->IsFile() && !m_tree->IsExpandedOnce(node->Child(i)))
                unlisted.push_back(node->Child(i));
    }
    model.EndBulkChange();
    StartChildProbe(unlisted);
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
}

// Path and totals are copied first because the row, and its record with it, goes at the end. Each
// early return leaves row and totals untouched.
void CDorvaneView::DeleteFileItem(FolderNode* item)
{
    const std::string path = item->Path();
    const FolderStats* stats = m_tree->Model().NodeStats(item);
    if (!stats) return;
    const FolderTotals totals = stats->own.Snapshot();
    const QString question = QStringLiteral("Move the file %1 to the trash?").arg(Shown(path));
    if (ProgramMessageBox::Show(this, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    const ScannedFile seen{totals.bytes.Bits(), totals.newest,
                           m_tree->Model().FileRowIdentity(item)};
    // Checked after the question, since the file may change while the dialog is open.
    const TrashCandidate candidate = CheckFileUnchanged(ScannedRootOf(item), path, seen);
    if (!candidate.problem.isEmpty()) {
        ProgramMessageBox::Show(this, candidate.problem);
        return;
    }
    OverrideCursor waitCursor(Qt::WaitCursor);
    const TrashOutcome outcome = GetDoc()->Services().MoveToTrash(candidate.entry, path);
    // Restored early so that a failure message does not appear under the wait cursor.
    waitCursor.Restore();
    if (outcome.result != TrashResult::Moved) {
        ProgramMessageBox::Show(this, "Could not move " + Shown(path) + " to the trash. " +
                                          QString::fromStdString(outcome.reason));
        return;
    }
    if (CDorvaneDoc* doc = GetDoc())
        doc->RemoveFileFromTotals(path, totals.bytes.Bits(), totals.allocated.Bits(),
                                  IsOldAt(totals.newest, CurrentFileTime()));
    // Must come last: `item` is not to be used after this.
    RemoveTrashedFile(item);
}

std::string CDorvaneView::ScannedRootOf(const FolderNode* item) const
{
    while (item && item->Parent()) item = item->Parent();
    return item ? item->Path() : std::string();
}

// The added slash keeps "/home/an" from matching "/home/anna/x". With "/a" and "/a/b" listed,
// "/a/b/c" gives "/a/b/"; the result keeps its slash, and is empty when no folder matches.
std::string CDorvaneView::ScannedRootOf(const std::string& path) const
{
    // The deepest top-level folder that holds the path: the folder the user gave, whose own path
    // the scan opened following links; below it the scan followed none.
    std::string root;
    for (size_t i = 0; i < m_tree->TopLevelCount(); ++i) {
        std::string top = m_tree->TopLevelItem(i)->Path();
        if (top.empty()) continue;
        if (top.back() != '/') top += '/';
        if (top.size() > root.size() && path.starts_with(top)) root = top;
    }
    return root;
}

void CDorvaneView::RemoveTrashedFile(FolderNode* item)
{
    m_tree->DeleteItem(item);
    // The charts follow the listed rows, so they are updated once the row is gone.
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
}
