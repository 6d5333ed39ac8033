// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The record behind each item of the folder tree: its name, its flags (ITEM_ROOT, ITEM_EXCLUDED
// and the sort order of its children) and a way to make its path, the item's key into the
// statistics table and the only link between a row and its statistics. The record is the tree's
// node itself (FolderNode), owned by the tree's model and released with the item.
//
// Threading: user-interface thread only; workers get copies of paths.

#include "tree/FolderNode.h"

using TreeItemData = FolderNode;
