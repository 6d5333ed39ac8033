// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whole subtrees of folders listed at once, for expanding everything below a folder: every
// folder's subfolders as ListSubfolderNames gives them (listing order, links never, names
// beginning with "." only when asked for), below each root down to the leaves.
//
// Each root is walked by FolderWalk (its descriptors, threads and memory shortage), crossing
// mounts; a subfolder the walk does not enter (on a kernel's pseudo file system, a mount it
// reaches another way) is named and marked so, for the caller to list by its path. A bind mount
// of an ancestor is named and lists nothing (below it the walk would never end), as does a
// folder that cannot be opened or read, or one that vanished or became a link after its parent
// was listed.
//
// Threading: ListSubtrees runs on the caller's thread and a few helpers and returns when every
// listing is done; the result is the caller's.

#include <string>
#include <vector>

struct SubtreeListing {
    std::vector<std::string> names;  // the folder's subfolders, in listing order
    std::vector<SubtreeListing> below;  // below[i]: the listing of names[i] (as many as names)
    bool opened = false;  // false: the folder could not be opened (and lists nothing)
    bool entered = true;  // false: the walk did not go in (nor opened it)
};

// Lists each root (an absolute path ending with "/") and every folder below it into
// listings[i] for roots[i]. At most `threads` threads (0: as many as the processors, up to 16).
// False when it ran short of memory: the listings are then incomplete.
bool ListSubtrees(const std::vector<std::string>& roots, bool includeDotFolders,
                  std::vector<SubtreeListing>& listings, unsigned threads = 0);
