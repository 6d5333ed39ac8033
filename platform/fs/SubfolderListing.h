#pragma once
// The subfolders of a folder as the folder tree lists them: entries that are folders themselves
// (never symbolic links), "." and ".." never, names beginning with "." only when asked for.
// Names are the bytes the file system gave, in listing order.

#include <string>
#include <vector>

// Opens the folder at an absolute path of any length: one longer than the system takes (PATH_MAX)
// is opened piece by piece, each piece relative to the folder the one before reached (openat).
// A descriptor to close, or -1 with errno set.
int OpenFolderPath(const std::string& path);
// True when `path` (of any length, a final "/" allowed) names a folder itself, not a link.
bool IsFolderPath(const std::string& path);

// Lists the open folder `fd`; an empty list when it cannot be read.
std::vector<std::string> ListSubfolderNames(int fd, bool includeDotFolders);
std::vector<std::string> ListSubfolderNames(const std::string& path, bool includeDotFolders);

// True at the first subfolder met; reads no further.
bool HasSubfolder(const std::string& path, bool includeDotFolders);
