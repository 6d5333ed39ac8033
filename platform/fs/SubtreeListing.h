// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whole subtrees of folders listed at once, for expanding everything below a folder: every
// folder's subfolders as ListSubfolderNames gives them (listing order, links never, names
// beginning with "." only when asked for), below each root down to the leaves.
//
// Each folder is opened relative to its parent's open descriptor, so that the kernel looks one
// name up instead of the whole path. Descriptors: a thread keeps its current folder's ancestors
// open, up to a share of what the soft limit leaves (after those open now and a reserve); deeper
// folders are opened by path. A folder that cannot be opened or read lists nothing; so does one
// that vanished or became a link after its parent was listed.
//
// Threading: ListSubtrees runs on the caller's thread and a few helpers and returns when every
// listing is done; each listing is written by one thread only, and the result is the caller's.

#include <string>
#include <vector>

struct SubtreeListing {
    std::vector<std::string> names;  // the folder's subfolders, in listing order
    std::vector<SubtreeListing> below;  // below[i]: the listing of names[i] (as many as names)
    bool opened = false;  // false: the folder could not be opened (and lists nothing)
};

// Lists each root (an absolute path ending with "/") and every folder below it into
// listings[i] for roots[i]. At most `threads` threads (0: as many as the processors, up to 16).
// False when it ran short of memory: the listings are then incomplete.
bool ListSubtrees(const std::vector<std::string>& roots, bool includeDotFolders,
                  std::vector<SubtreeListing>& listings, unsigned threads = 0);
