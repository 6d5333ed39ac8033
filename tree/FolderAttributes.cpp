// SPDX-License-Identifier: GPL-3.0-or-later

#include "tree/FolderAttributes.h"

#include "platform/fs/SubfolderListing.h"

bool IsExistingFolder(const std::string& path)
{
    // Any depth: a folder below the system's path limit exists as much as one above it.
    return IsFolderPath(path);
}
