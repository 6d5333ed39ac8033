// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whether a path names an existing folder, as the tree sees folders: a symbolic link is never
// one, even when it points at a folder.

#include <string>

bool IsExistingFolder(const std::string& path);
