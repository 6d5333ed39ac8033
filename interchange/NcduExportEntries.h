// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the ncdu exports write of one entry, shared by the single-threaded and the parallel walk.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "interchange/NcduExport.h"
#include "interchange/NcduWriter.h"

// What an info object needs of an entry's status.
struct ExportMeta {
    std::string name;
    uint64_t size = 0;
    uint64_t blocks = 0;
    uint64_t ino = 0;
    uint64_t nlink = 0;
    uint64_t dev = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint32_t mode = 0;
    int64_t mtime = 0;
};

ExportMeta MetaOf(std::string name, const struct stat& st);
NcduRecord RecordOf(const ExportMeta& meta, std::string_view name);

// Appends ",\n" and the entry of a non-folder, or of a folder on another file system (written
// empty, not entered). True for a file (what the export counts as one).
bool AppendHeldEntry(std::string& held, const char* name, const struct stat& st);
// Appends ",\n" and a folder written empty and not entered, marked excluded `why`.
void AppendExcludedFolder(std::string& held, const char* name, const struct stat& st,
                          const char* why);
// The info object of a folder, from its own status; its device is written for the top and for
// a folder on another device than its parent's.
NcduRecord FolderRecord(const ExportMeta& self, bool top, bool readError, bool otherDevice = false);
