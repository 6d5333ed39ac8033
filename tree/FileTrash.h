#pragma once
// What moving one file to the trash checks first: that the file is still the one the program
// counted, so that the totals it then corrects are the file's.
//
// Threading: user-interface thread (it reads the file system once).

#include <QString>
#include <cstdint>
#include <string>

#include "engine/FileTime.h"

// Empty when `path` is a regular file of `bytes` bytes written at `modified`; otherwise the
// message for the user (the file is gone, or it changed since it was counted).
QString CheckFileUnchanged(const std::string& path, uint64_t bytes, FileTime modified);
