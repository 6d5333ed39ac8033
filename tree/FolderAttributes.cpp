#include "tree/FolderAttributes.h"

#include <sys/stat.h>

bool IsExistingFolder(const std::string& path)
{
    // A trailing "/" would make lstat follow a link, so it is dropped (except for the root).
    std::string target = path;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    if (target.empty()) return false;
    struct stat st;
    return lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
