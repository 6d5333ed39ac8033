#include "platform/fs/SubfolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/fs/DirectoryReader.h"

namespace {

constexpr size_t kBufferSize = 32 * 1024;

bool IsListedSubfolder(int fd, const DirectoryEntry& entry, bool includeDotFolders)
{
    if (IsDotOrDotDot(entry.name)) return false;
    if (entry.name[0] == '.' && !includeDotFolders) return false;
    if (entry.type != DT_UNKNOWN) return entry.type == DT_DIR;
    struct stat st;
    return fstatat(fd, entry.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Calls `found` for each subfolder until it returns false.
template <typename Found>
void ForEachSubfolder(int fd, bool includeDotFolders, Found found)
{
    auto buffer = std::make_unique<char[]>(kBufferSize);
    DirectoryReader reader(fd, buffer.get(), kBufferSize);
    DirectoryEntry entry;
    while (reader.Next(entry))
        if (IsListedSubfolder(fd, entry, includeDotFolders) && !found(entry.name)) return;
}

}  // namespace

std::vector<std::string> ListSubfolderNames(int fd, bool includeDotFolders)
{
    std::vector<std::string> names;
    ForEachSubfolder(fd, includeDotFolders, [&](const char* name) {
        names.emplace_back(name);
        return true;
    });
    return names;
}

std::vector<std::string> ListSubfolderNames(const std::string& path, bool includeDotFolders)
{
    const int fd = OpenFolderAt(AT_FDCWD, path.c_str());
    if (fd < 0) return {};
    auto names = ListSubfolderNames(fd, includeDotFolders);
    close(fd);
    return names;
}

bool HasSubfolder(const std::string& path, bool includeDotFolders)
{
    const int fd = OpenFolderAt(AT_FDCWD, path.c_str());
    if (fd < 0) return false;
    bool any = false;
    ForEachSubfolder(fd, includeDotFolders, [&](const char*) {
        any = true;
        return false;
    });
    close(fd);
    return any;
}

FolderEntries ListFolderEntries(const std::string& path, bool includeDotFolders)
{
    FolderEntries entries;
    const int fd = OpenFolderAt(AT_FDCWD, path.c_str());
    if (fd < 0) return entries;
    auto buffer = std::make_unique<char[]>(kBufferSize);
    DirectoryReader reader(fd, buffer.get(), kBufferSize);
    DirectoryEntry entry;
    struct stat st;
    while (reader.Next(entry)) {
        if (IsDotOrDotDot(entry.name)) continue;
        if (entry.type == DT_DIR) {
            if (entry.name[0] != '.' || includeDotFolders) entries.subfolders.emplace_back(entry.name);
            continue;
        }
        if (fstatat(fd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        if (S_ISDIR(st.st_mode)) {
            if (entry.name[0] != '.' || includeDotFolders) entries.subfolders.emplace_back(entry.name);
            continue;
        }
        entries.files.push_back({entry.name, st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0,
                                 static_cast<uint64_t>(st.st_blocks), st.st_mtim.tv_sec,
                                 st.st_mtim.tv_nsec});
    }
    close(fd);
    return entries;
}

bool HasListedEntry(const std::string& path, bool includeDotFolders)
{
    const int fd = OpenFolderAt(AT_FDCWD, path.c_str());
    if (fd < 0) return false;
    auto buffer = std::make_unique<char[]>(kBufferSize);
    DirectoryReader reader(fd, buffer.get(), kBufferSize);
    DirectoryEntry entry;
    bool found = false;
    while (!found && reader.Next(entry)) {
        if (IsDotOrDotDot(entry.name)) continue;
        // A folder named with a leading "." is the only entry that may not count.
        found = entry.name[0] != '.' || includeDotFolders || !IsListedSubfolder(fd, entry, true);
    }
    close(fd);
    return found;
}
