// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The subfolders of a folder as the folder tree lists them: entries that are folders themselves
// (never symbolic links), "." and ".." never, names beginning with "." only when asked for.
// Names are the bytes the file system gave, in listing order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/EntryBelow.h"

// Opens the folder at an absolute path of any length: one longer than the system takes (PATH_MAX)
// is opened piece by piece, each piece relative to the folder the one before reached (openat).
// A descriptor to close, or -1 with errno set.
int OpenFolderPath(const std::string& path);
// True when `path` (of any length, a final "/" allowed) names a folder itself, not a link.
bool IsFolderPath(const std::string& path);

// Lists the open folder `fd`; an empty list when it cannot be read.
std::vector<std::string> ListSubfolderNames(int fd, bool includeDotFolders);
std::vector<std::string> ListSubfolderNames(const std::string& path, bool includeDotFolders);
// The same into `names` with the caller's buffer for the listing (at least 1 kB), so that
// listing many folders allocates no buffer for each.
void ListSubfolderNames(int fd, bool includeDotFolders, std::vector<std::string>& names,
                        char* buffer, size_t bufferSize);

// Names packed in one buffer, in listing order: name i is bytes[Start(i), ends[i]). A listing of
// a million names takes two allocations instead of a million strings.
struct NameList {
    std::string bytes;
    std::vector<uint32_t> ends;

    size_t Size() const { return ends.size(); }
    uint32_t Start(size_t i) const { return i ? ends[i - 1] : 0; }
    std::string_view operator[](size_t i) const
    {
        return std::string_view(bytes).substr(Start(i), ends[i] - Start(i));
    }
    void Append(std::string_view name)
    {
        bytes.append(name);
        ends.push_back(static_cast<uint32_t>(bytes.size()));
    }
};
// The same as ListSubfolderNames, packed; an empty list when the folder cannot be read.
NameList ListSubfolderNamesPacked(const std::string& path, bool includeDotFolders);

// A file of a folder as one status call (not following links) gave it.
struct ListedFile {
    std::string name;
    uint64_t size = 0;
    uint64_t blocks = 0;  // 512-byte blocks the file system allocated
    int64_t mtimeSec = 0;
    long mtimeNsec = 0;
    FileIdentity identity;
};
// The subfolders (as above) and every other entry (files, links, devices, in listing order) of
// a folder, in one listing with one status call per entry whose type the listing does not say.
struct FolderEntries {
    std::vector<std::string> subfolders;
    std::vector<ListedFile> files;
};
FolderEntries ListFolderEntries(const std::string& path, bool includeDotFolders);

// True at the first entry met that ListFolderEntries would give (a file or a listed subfolder).
bool HasListedEntry(const std::string& path, bool includeDotFolders);

// True at the first subfolder met; reads no further.
bool HasSubfolder(const std::string& path, bool includeDotFolders);
