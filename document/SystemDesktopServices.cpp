// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/SystemDesktopServices.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QString>
#include <QUrl>
#include <chrono>

#include "engine/ClusterSize.h"
#include "platform/fs/Volumes.h"
#include "platform/threads/WorkerHandle.h"
#include "platform/ui/DialogStartFolder.h"
#include "resources/StringTable.h"

namespace {

// Both constants are string-table ids: this string is split by StringTable::Fields, the next is
// loaded whole.
constexpr int kDocumentStrings = 128;  // its fourth field is the export's file type
constexpr int kAllFilesFilter = 61442;

}  // namespace

std::vector<std::string> SystemDesktopServices::ListDriveRoots()
{
    // The leading :: picks the free function; without it the call would find this member and
    // recurse without end.
    return ::ListDriveRoots();
}

// No answer within 500 ms leaves an empty optional, which value_or turns into "not removable". The
// lambda holds its own copy of root, so it does not depend on the caller's string.
bool SystemDesktopServices::IsRemovableDrive(const std::string& root)
{
    // A mount that does not answer (a dead network share) is listed, not waited for.
    return AskWithTimeout<bool>([root] { return ::IsRemovableDrive(root); },
                                std::chrono::milliseconds(500))
        .value_or(false);
}

// Unlike IsRemovableDrive, a timeout is passed on as an empty optional, so the caller can tell
// "unknown" from a size.
std::optional<uint32_t> SystemDesktopServices::DriveClusterSize(const std::string& root)
{
    // A drive that does not answer in time is shown without its cluster size.
    return AskWithTimeout<uint32_t>([root] { return GetClusterSize(root); },
                                    std::chrono::milliseconds(1000));
}

std::optional<uint32_t> SystemDesktopServices::CurrentFolderClusterSize()
{
    // Asked directly, with no time limit around it; "." is whatever the process's working
    // directory is at the time of the call.
    return QueryClusterSize(".");
}

std::string SystemDesktopServices::OpenFolder(const std::string& folder)
{
    return OpenFolderInFileManager(folder);
}

TrashOutcome SystemDesktopServices::MoveToTrash(const ReachedEntry& entry, const std::string& path)
{
    return MoveReachedToTrash(entry, path);
}

bool SystemDesktopServices::OpenDocument(const QUrl& url)
{
    // True means only that the request was handed over: the application that is started can still
    // fail to show the document.
    return QDesktopServices::openUrl(url);
}

QString SystemDesktopServices::ManualFile()
{
    // The installed manual, else the one this build configured (a build run from its own tree).
    for (const char* path : {KESTOVA_MANUAL_FILE, KESTOVA_BUILD_MANUAL_FILE})
        if (path[0] && QFileInfo(QString::fromUtf8(path)).isFile()) return QString::fromUtf8(path);
    // Reached when neither candidate is an existing file. This path is returned unchecked, so a
    // result is no proof that the manual exists.
    return QStringLiteral(KESTOVA_MANUAL_FILE);
}

namespace {

// The desktop's plain save dialog: the file's bytes, nothing when the user cancels.
std::optional<std::string> ChooseFileToSave(QWidget* parent, const QString& title,
                                            const QString& filter)
{
    const QString name = QFileDialog::getSaveFileName(parent, title, QString(), filter);
    if (name.isEmpty()) return std::nullopt;
    return QFile::encodeName(name).toStdString();
}

}  // namespace

// Built as a dialog object, not through ChooseFileToSave, because the default suffix and the
// remembered start folder are set on it before it runs.
std::optional<std::string> SystemDesktopServices::ChooseExportFile(QWidget* parent)
{
    QFileDialog dialog(parent, StringTable::AppTitle());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Completes a name typed without an extension: "report" comes back as "report.txt".
    dialog.setDefaultSuffix("txt");
    const QStringList fields = StringTable::Fields(kDocumentStrings);
    // The size test guards the index: with three fields or fewer, the built-in text serves as the
    // filter.
    const QString typeFilter = fields.size() > 3 ? fields[3] : "Tab-Delimitted Text File (*.txt)";
    dialog.setNameFilters({typeFilter, StringTable::Load(kAllFilesFilter)});
    if (const QString start = DialogStartFolder(DialogKind::WriteFile); !start.isEmpty())
        dialog.setDirectory(start);
    // Asking before an existing file is replaced is the dialog's own behaviour.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    // Reached only after the dialog was accepted, so cancelling leaves the remembered choice as it
    // was.
    RememberDialogChoice(DialogKind::WriteFile, chosen);
    return QFile::encodeName(chosen).toStdString();
}

std::optional<std::string> SystemDesktopServices::ChooseListExportFile(QWidget* parent)
{
    return ChooseFileToSave(parent, QStringLiteral("Export"),
                            QStringLiteral("Tab-Delimitted Text File (*.txt)"));
}

std::optional<std::string> SystemDesktopServices::ChooseTreemapFile(QWidget* parent)
{
    // Only the path is returned, not which of the two filters was selected, so a caller can tell
    // PNG from SVG by the name alone.
    return ChooseFileToSave(parent, QStringLiteral("Export Treemap"),
                            QStringLiteral("PNG Image (*.png);;SVG Drawing (*.svg)"));
}

std::optional<std::string> SystemDesktopServices::ChooseFolder(QWidget* parent)
{
    const QString folder = QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Select a Folder to Add at the Root Level"),
        DialogStartFolder(DialogKind::ChooseFolder), QFileDialog::ShowDirsOnly);
    // An empty string is how Qt reports a cancelled dialog.
    if (folder.isEmpty()) return std::nullopt;
    RememberDialogChoice(DialogKind::ChooseFolder, folder);
    return folder.toLocal8Bit().toStdString();
}

// Several files can be picked at once; cancelling gives an empty vector, not a separate result.
std::vector<std::string> SystemDesktopServices::ChooseScanFiles(QWidget* parent)
{
    const QStringList chosen = QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Import Scan"), QString(),
        QStringLiteral("Scan files (*.json *.json.gz *.json.zst *.gz *.zst);;All files (*)"));
    std::vector<std::string> files;
    for (const QString& file : chosen) files.push_back(QFile::encodeName(file).toStdString());
    return files;
}

void SystemDesktopServices::RunPopupMenu(QMenu& menu, const QPoint& globalPos)
{
    // Blocks until the menu closes. The chosen action is not returned, so each action has to do
    // its work through its own signal.
    menu.exec(globalPos);
}
