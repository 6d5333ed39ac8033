// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree: export of the listed rows as tab-delimited text.
#include <QFile>
#include <QSaveFile>

#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "engine/ExportFormat.h"
#include "platform/ui/ProgramMessageBox.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

namespace {

bool WriteLine(QIODevice& file, const std::string& line)
{
    return file.write(line.data(), static_cast<qint64>(line.size())) ==
           static_cast<qint64>(line.size());
}

}  // namespace

void CDorvaneView::OnExport()
{
    CDorvaneDoc* doc = GetDoc();
    if (!doc) return;
    if (const std::optional<std::string> fileName = doc->Services().ChooseExportFile(this))
        ExportToFile(*fileName);
}

void CDorvaneView::ExportToFile(const std::string& fileName)
{
    // Written beside the target and renamed over it only when complete: a failed export never
    // leaves a half-written file in place of what was there.
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(fileName)));
    const bool written = file.open(QIODevice::WriteOnly) && WriteExport(file) && file.commit();
    if (!written) {
        file.cancelWriting();
        ProgramMessageBox::Show(this, "Error Exporting to " + QFile::decodeName(QByteArray::fromStdString(fileName)));
    }
}

bool CDorvaneView::WriteExport(QIODevice& file) const
{
    const bool filesColumn = m_isFileCountShown && m_isFileCountShown();
    const auto columns = ExportColumns(filesColumn);
    if (!WriteLine(file, ExportHeading(columns)) ||
        !WriteLine(file, ExportUnderline(columns.size())))
        return false;
    // Every listed row (all its ancestors expanded), scrolled into view or not.
    const FolderTreeModel& rows = m_tree->Model();
    for (size_t row = 0; row < rows.ListedRowCount(); ++row) {
        const FolderNode* item = rows.ListedNode(row);
        const std::string path = item->Path();
        // The row's own record: a folder's from the table, a file row's its own.
        const FolderStats* stats = GetDoc() ? rows.NodeStats(item) : nullptr;
        if (!stats) continue;
        const FolderTotals totals = item->IsExpanded() ? stats->own.Snapshot() : stats->total.Snapshot();
        if (!WriteLine(file, ExportRow(path, totals, filesColumn))) return false;
    }
    return true;
}
