#include "platform/shell/DesktopActions.h"
#include "platform/shell/FreedesktopTrash.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QUrl>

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

QUrl FolderUrl(const std::string& folder)
{
    // Built from the bytes, never from decoded text: every byte outside the unreserved
    // characters and "/" is percent-encoded, so a name that is not valid text still reaches
    // the file manager as the bytes the file system holds.
    const QByteArray encoded = QByteArray::fromStdString(folder).toPercentEncoding("/");
    return QUrl::fromEncoded("file://" + encoded, QUrl::StrictMode);
}

bool OpenFolderInFileManager(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/') return false;
    return QDesktopServices::openUrl(FolderUrl(folder));
}
