// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Moving a file or folder to the desktop's trash, as freedesktop.org's trash standard
// lays it out: the home trash ($XDG_DATA_HOME/Trash) for items on the home trash's file
// system, else the trash at the top of the item's own file system ($topdir/.Trash/$uid or
// $topdir/.Trash-$uid). The item is renamed into the trash's "files" folder, never copied, so
// it leaves its place only if it arrives whole; a symbolic link moves as the link.
//
// Paths are bytes throughout (no text conversion), so every name the file system holds can go.
// Threading: any thread; no shared state.

#include <string>

#include "platform/fs/EntryBelow.h"

struct TrashMove {
    bool moved = false;
    std::string trashedAs;  // where the item now is
    std::string error;      // why it was not moved
};

// The item at `path`, found through its parent folder opened by path (links in it followed).
TrashMove MoveToFreedesktopTrash(const std::string& path);
// The item `name` of the open folder `parent`, moved through that descriptor, never through a
// path; `path` is where the caller reached it. The .trashinfo names the folder's real path, as
// the system gives it for the descriptor (`path` where it cannot). When `expected` is known,
// the item must still be that file (device and inode) at the move, or nothing moves.
TrashMove MoveToFreedesktopTrashAt(int parent, const std::string& name, const std::string& path,
                                   FileIdentity expected = {});
