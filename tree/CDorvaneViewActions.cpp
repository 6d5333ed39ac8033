// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree: the folder actions (file manager, trash).
#include <QFile>

#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "document/FileManagerCall.h"
#include "options/DriveUsageDialog.h"
#include "platform/fs/Volumes.h"
#include "platform/ui/NonInteractiveWait.h"
#include "platform/ui/OverrideCursor.h"
#include "platform/ui/ProgramMessageBox.h"
#include "resources/StringTable.h"
#include "tree/CDorvaneView.h"
#include "tree/FileTrash.h"
#include "tree/TreeItemData.h"

namespace {

constexpr int kDeleteCaption = 32773;
constexpr int kDeleteQuestion = 32776;

QString Shown(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The folder as the trash is given it: without the final "/".
std::string WithoutFinalSlash(const std::string& path)
{
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

}  // namespace

void CDorvaneView::OnExploreFolder()
{
    const TreeItemData* record = GetSelectedItemData();
    if (!record || IsImported(record->Path())) return;
    // A file manager that cannot be started says so itself, if at all; the tree stays as it is.
    // A file row opens the folder that holds it.
    const TreeItemData* shown = record->IsFile() ? record->Parent() : record;
    if (CDorvaneDoc* doc = GetDoc())
        ShowInFileManager(this, shown->Path(), "the folder " + Shown(std::string(shown->Name())),
                          doc->Services());
}

void CDorvaneView::RefreshFolderAt(const std::string& path)
{
    // The folder's own row, or the nearest folder above it that the tree lists.
    std::string at = path;
    FolderNode* item = Tree().FirstRootItem();
    while (item && !FindItemByPath(item, at)) {
        if (at.size() <= 1) return;
        at = at.substr(0, at.rfind('/', at.size() - 2) + 1);
        item = Tree().FirstRootItem();
    }
    if (!item) return;
    Tree().SelectItem(item);
    RefreshSelectedFolder();
}

std::string CDorvaneView::SelectedLocalFolder() const
{
    const TreeItemData* item = GetSelectedItemData();
    if (!item || item->IsFile() || IsImported(item->Path())) return {};
    std::string path = item->Path();
    // Told from the mount table, so that a network mount that does not answer cannot hold up
    // the menu.
    const std::vector<MountInfoEntry> mounts = ReadMountInfo();
    const MountInfoEntry* mount = MountShowing(mounts, path);
    return mount && IsLocalFileSystem(mount->type) ? path : std::string();
}

void CDorvaneView::OnDriveUsage()
{
    const std::string folder = SelectedLocalFolder();
    if (folder.empty()) return;
    // Measured on demand by a scan of its own: the tree need not have scanned the folder.
    auto* dialog = new DriveUsageDialog(folder, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (CDorvaneDoc* doc = GetDoc()) doc->Services().DialogOpened(*dialog);
    dialog->Start();
    dialog->show();
}

void CDorvaneView::OnUpdateDriveUsage(CommandUpdate& update)
{
    update.Enable(!SelectedLocalFolder().empty());
}

void CDorvaneView::OnDeleteFolder()
{
    TreeItemData* record = GetSelectedItemData();
    if (!record || IsImported(record->Path())) return;
    if (record->IsFile()) {
        DeleteFileItem(record);
        return;
    }
    const std::string path = record->Path();
    const std::string folder = WithoutFinalSlash(path);
    if (IsDriveRootOrMountPoint(folder)) {
        ProgramMessageBox::Show(this, Shown(std::string(record->Name())) +
                                          " is the root of a drive or a mount point; it is not "
                                          "moved to the Recycle Bin.");
        return;
    }
    const QString question = StringTable::Load(kDeleteQuestion).arg(Shown(std::string(record->Name())));
    if (ProgramMessageBox::Show(this, question, QMessageBox::Yes | QMessageBox::No,
                                StringTable::Load(kDeleteCaption)) != QMessageBox::Yes)
        return;
    OverrideCursor waitCursor(Qt::WaitCursor);
    // A scan inside the folder, below it or above it would go on inside the trash and add the
    // folder's totals to its ancestors after they were taken away: it ends first.
    if (CDorvaneDoc* doc = GetDoc()) NonInteractiveWait::UntilAll(doc->ScansAboveOrBelow(path));
    // Reached again from the scanned folder without following a link: a folder swapped for a
    // link since the scan would take the link's target's place in the trash.
    const TrashCandidate candidate = CheckFolderUnchanged(ScannedRootOf(record), folder);
    if (!candidate.problem.isEmpty()) {
        waitCursor.Restore();
        ProgramMessageBox::Show(this, candidate.problem);
        return;
    }
    const TrashOutcome outcome = GetDoc()->Services().MoveToTrash(candidate.entry, folder);
    waitCursor.Restore();
    if (outcome.result == TrashResult::Moved) {
        RemoveDeletedFolder(path);
        return;
    }
    // Nothing was moved: the tree and the statistics stay as they are, and the user learns why.
    ProgramMessageBox::Show(this, "Could not move " + Shown(folder) + " to the Recycle Bin. " +
                                      QString::fromStdString(outcome.reason));
}

void CDorvaneView::RemoveDeletedFolder(const std::string& path)
{
    FolderNode* item = m_tree->FirstRootItem();
    if (!FindItemByPath(item, path)) return;
    CDorvaneDoc* doc = GetDoc();
    if (FolderStatsRef stats = LookupItemStats(ItemData(item)); stats && doc)
        doc->RemoveFolderAndCorrect(path);
    m_tree->DeleteItem(item);
    if (doc) doc->UpdateChartViews();
}
