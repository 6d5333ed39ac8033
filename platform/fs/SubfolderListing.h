#pragma once
// The subfolders of a folder as the folder tree lists them: entries that are folders themselves
// (never symbolic links), "." and ".." never, names beginning with "." only when asked for.
// Names are the bytes the file system gave, in listing order.

#include <string>
#include <vector>

// Lists the open folder `fd`; an empty list when it cannot be read.
std::vector<std::string> ListSubfolderNames(int fd, bool includeDotFolders);
std::vector<std::string> ListSubfolderNames(const std::string& path, bool includeDotFolders);

// True at the first subfolder met; reads no further.
bool HasSubfolder(const std::string& path, bool includeDotFolders);
