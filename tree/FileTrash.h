// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What moving a file or folder of a scanned tree to the trash checks first: that the entry is
// reached again from the scanned folder without a symbolic link on the way (ReachEntryBelow)
// and, for a file, that it is still the one the program counted (type, size, time, device and
// inode), so that what goes to the trash is what the scan saw and the totals it then corrects
// are the entry's. The move then goes through the reached parent descriptor
// (MoveReachedToTrash), never through the path again.
//
// Threading: user-interface thread (it reads the file system once).

#include <QString>
#include <cstdint>
#include <string>

#include "engine/FileTime.h"
#include "platform/fs/EntryBelow.h"

// What the scan (or the listing of a file row) saw of a file.
struct ScannedFile {
    uint64_t bytes = 0;
    FileTime modified;
    FileIdentity identity;  // unknown: the file cannot be shown to be the same, and stays
};

// An entry reached again, and the message for the user when it must stay (empty when it may
// go).
struct TrashCandidate {
    ReachedEntry entry;
    QString problem;
};

// The file at `path` below the scanned folder `root` (a full path, a final "/" allowed).
TrashCandidate CheckFileUnchanged(const std::string& root, const std::string& path,
                                  const ScannedFile& seen);
// The folder `folder` (without a final "/") at or below `root`, reached the same way; below the
// root it must still be a folder itself. The root's own entry goes as whatever it is (a link
// given as the folder to scan goes as the link). Only a link or a file met on the way is a
// problem here: a folder that is gone or cannot be reached is the move's to report.
TrashCandidate CheckFolderUnchanged(const std::string& root, const std::string& folder);
