#include "platform/shell/DesktopActions.h"
#include "platform/shell/FreedesktopTrash.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

bool SurvivesAsFileName(const std::string& bytes)
{
    const QByteArray raw = QByteArray::fromStdString(bytes);
    return QFile::encodeName(QFile::decodeName(raw)) == raw;
}

bool IsDriveRootOrMountPoint(const std::string& folder)
{
    struct stat self {}, parent {};
    if (folder.empty() || folder == "/") return true;
    if (lstat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
    if (lstat((folder + "/..").c_str(), &parent) != 0) return false;
    // A mount point sits on another device than its parent (or is its own parent: "/").
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

TrashOutcome MoveFolderToTrash(const std::string& folder)
{
    if (IsDriveRootOrMountPoint(folder))
        return {TrashResult::Refused, "It is the root of a drive or a mount point."};
    const TrashMove move = MoveToFreedesktopTrash(folder);
    if (move.moved) return {TrashResult::Moved, {}};
    return {TrashResult::Failed, move.error};
}

bool OpenFolderInFileManager(const std::string& folder)
{
    if (!SurvivesAsFileName(folder)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(folder))));
}
