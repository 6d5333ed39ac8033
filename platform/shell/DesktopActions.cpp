// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/shell/DesktopActions.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <cstring>

#include "platform/fs/SubfolderListing.h"
#include "platform/shell/FolderHandler.h"
#include "platform/shell/FreedesktopTrash.h"

bool IsDriveRootOrMountPoint(const std::string& folder)
{
    struct stat self {}, parent {};
    if (folder.empty() || folder == "/") return true;
    if (lstat(folder.c_str(), &self) != 0) {
        if (errno != ENAMETOOLONG) return false;
        // Too long for one call: the folder opened piece by piece, its parent through "..".
        const int fd = OpenFolderPath(folder);
        if (fd < 0) return false;
        const bool known = fstat(fd, &self) == 0 && fstatat(fd, "..", &parent, 0) == 0;
        close(fd);
        return known && (self.st_dev != parent.st_dev || self.st_ino == parent.st_ino);
    }
    if (!S_ISDIR(self.st_mode)) return false;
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

TrashOutcome MoveReachedToTrash(const ReachedEntry& entry, const std::string& path)
{
    if (!entry.Reached()) return {TrashResult::Failed, std::strerror(entry.Error())};
    struct stat parent {};
    // A mount point sits on another device than the folder that holds it.
    if (S_ISDIR(entry.Status().st_mode) &&
        (fstat(entry.Parent(), &parent) != 0 || parent.st_dev != entry.Status().st_dev))
        return {TrashResult::Refused, "It is the root of a drive or a mount point."};
    const TrashMove move =
        MoveToFreedesktopTrashAt(entry.Parent(), entry.Name(), path, IdentityOf(entry.Status()));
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

std::string FileManagerRefusal(const std::string& folder)
{
    if (folder.size() < PATH_MAX) return {};
    return "Its path is " + std::to_string(folder.size()) + " bytes long, longer than the " +
           std::to_string(PATH_MAX) + " bytes the system lets one program hand to another, so no " +
           "file manager can open it.";
}

std::string OpenFolderInFileManager(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/') return "It is not an absolute path.";
    if (std::string refusal = FileManagerRefusal(folder); !refusal.empty()) return refusal;
    const QUrl url = FolderUrl(folder);
    const FolderHandlers handlers = QueryFolderHandlers();
    // Without gio the default is unknown: the desktop's own opener decides.
    if (!DefaultHandlerIsOurs(handlers))
        return QDesktopServices::openUrl(url) ? std::string() : "The desktop could not start it.";
    const std::string desktopFile = DesktopFilePath(OtherFolderHandler(handlers));
    if (desktopFile.empty()) return "No file manager is installed.";
    // gio starts the program the way its desktop file says and returns at once.
    QProcess gio;
    gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), QString::fromStdString(desktopFile),
                                      QString::fromLatin1(url.toEncoded())});
    if (gio.waitForFinished(10000) && gio.exitStatus() == QProcess::NormalExit &&
        gio.exitCode() == 0)
        return {};
    return "The file manager " + desktopFile + " could not be started.";
}
