// SPDX-License-Identifier: GPL-3.0-or-later

#include "history/SnapshotTree.h"

#include <algorithm>

// Derives what a snapshot doesn't store, each folder's own totals and its full path, and checks a
// tree's shape. All three functions lean on parents having smaller indexes than their children.
// ValidTree tests that rule, while the other two take the tree as given.
std::vector<FolderTotals> OwnTotals(const SnapshotTree& tree)
{
    const auto& folders = tree.folders;
    std::vector<FolderTotals> own(folders.size());
    for (size_t i = 0; i < folders.size(); ++i) own[i] = folders[i].total;
    for (size_t i = folders.size(); i-- > 1;) {
        const uint32_t p = folders[i].parent;
        // Skips a parent that isn't before its child, kNoParent included, which also keeps p
        // within the array.
        if (p >= i) continue;
        own[p].bytes = own[p].bytes - folders[i].total.bytes;
        own[p].allocated = own[p].allocated - folders[i].total.allocated;
        own[p].files -= folders[i].total.files;
    }
    for (size_t i = 0; i < folders.size(); ++i) {
        // A table corrected by hand (a deletion while a scan ran) may not add up exactly.
        if (CInt64() > own[i].bytes && !(CInt64() > folders[i].total.bytes))
            own[i].bytes = CInt64();
        if (CInt64() > own[i].allocated && !(CInt64() > folders[i].total.allocated))
            own[i].allocated = CInt64();
        // The count is unsigned, so taking 7 from 5 wraps to a huge number; a result above the
        // folder's total reveals this and becomes 0.
        if (own[i].files > folders[i].total.files) own[i].files = 0;
        own[i].newest = folders[i].ownNewest;
    }
    return own;
}

std::string FolderPath(const SnapshotTree& tree, uint32_t index)
{
    std::vector<uint32_t> chain;
    for (uint32_t i = index; i != kNoParent && i < tree.folders.size();
         i = tree.folders[i].parent) {
        chain.push_back(i);
        if (i == 0) break;
    }
    std::string path;
    // The chain runs from the folder up to the root, so it is read backwards: "/home/", "a", "b"
    // gives "/home/a/b/". The root's name already has its slash.
    for (size_t k = chain.size(); k-- > 0;) {
        path += tree.folders[chain[k]].name;
        if (chain[k] != 0) path += '/';
    }
    return path;
}

bool ValidTree(const SnapshotTree& tree)
{
    const auto& f = tree.folders;
    if (f.empty() || f[0].parent != kNoParent || !f[0].name.ends_with('/')) return false;
    if (tree.info.folder != f[0].name) return false;
    // The parent test also refuses a second root, as kNoParent is larger than any index here, and
    // it rules out cycles.
    for (size_t i = 1; i < f.size(); ++i)
        if (f[i].parent >= i || f[i].name.empty() || f[i].name.find('/') != std::string::npos)
            return false;
    return true;
}
