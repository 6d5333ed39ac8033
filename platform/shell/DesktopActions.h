// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the folder tree asks of the desktop: show a folder in the file manager, move a folder to
// the trash (the freedesktop.org trash).
//
// Paths are the bytes the file system gave. The file manager is given a file URL built from
// those bytes (percent-encoded), so names that are not valid text reach it unchanged.
// Threading: user-interface thread.

#include <QUrl>
#include <string>

#include "platform/fs/EntryBelow.h"

enum class TrashResult {
    Moved,
    Failed,   // the trash refused (no right, no trash on that file system, ...)
    Refused,  // a drive root or mount point
};

struct TrashOutcome {
    TrashResult result = TrashResult::Failed;
    std::string reason;  // for Failed and Refused, a sentence for the user
};

// `folder` without a final "/" (except the root itself).
TrashOutcome MoveFolderToTrash(const std::string& folder);
// An entry reached again below its scanned folder (ReachEntryBelow), moved through its parent
// descriptor only when it is still the file the reach found; `path` is where it stands. A
// folder on which a file system is mounted is refused.
TrashOutcome MoveReachedToTrash(const ReachedEntry& entry, const std::string& path);
// The file URL of an absolute folder path, every byte kept.
QUrl FolderUrl(const std::string& folder);
// Why the file manager cannot be asked to open `folder`, a sentence for the user; empty when it
// can. A path longer than the system's limit (PATH_MAX) reaches no other program whole.
std::string FileManagerRefusal(const std::string& folder);
// Starts the desktop's file manager on the folder, never this program (see FolderHandler.h).
// Returns why it could not, a sentence for the user ("No file manager is installed."), or empty
// when the file manager was asked; a folder FileManagerRefusal refuses is refused the same way.
std::string OpenFolderInFileManager(const std::string& folder);

// True for "/" and for folders on which a file system is mounted.
bool IsDriveRootOrMountPoint(const std::string& folder);
