// The folder tree: export of the listed rows as tab-delimited text.
#include <QFileDialog>
#include <QSaveFile>

#include "engine/ExportFormat.h"
#include "platform/ui/DialogStartFolder.h"
#include "platform/ui/ProgramMessageBox.h"
#include "resources/StringTable.h"
#include "document/CDorvaneDoc.h"
#include "tree/CDorvaneView.h"
#include "tree/TreeItemData.h"

namespace {

constexpr int kDocumentStrings = 128;  // its fourth field is the export's file type
constexpr int kAllFilesFilter = 61442;

std::optional<std::string> AskForExportFile(QWidget* parent)
{
    QFileDialog dialog(parent, StringTable::AppTitle());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix("txt");
    const QStringList fields = StringTable::Fields(kDocumentStrings);
    const QString typeFilter = fields.size() > 3 ? fields[3] : "Tab-Delimitted Text File (*.txt)";
    dialog.setNameFilters({typeFilter, StringTable::Load(kAllFilesFilter)});
    if (const QString start = DialogStartFolder(DialogKind::WriteFile); !start.isEmpty())
        dialog.setDirectory(start);
    // Asking before an existing file is replaced is the dialog's own behaviour.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    RememberDialogChoice(DialogKind::WriteFile, chosen);
    return QFile::encodeName(chosen).toStdString();
}

bool WriteLine(QIODevice& file, const std::string& line)
{
    return file.write(line.data(), static_cast<qint64>(line.size())) ==
           static_cast<qint64>(line.size());
}

}  // namespace

void CDorvaneView::OnExport()
{
    const std::optional<std::string> fileName =
        m_askExportFileName ? m_askExportFileName() : AskForExportFile(this);
    if (fileName) ExportToFile(*fileName);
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
