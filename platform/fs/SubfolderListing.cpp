#include "platform/fs/SubfolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// The longest piece of `path` from `start` that the system takes in one call: up to a "/" (the
// "/" itself left out), or the rest when it is short enough. 0 when a single name is too long.
size_t PieceEnd(const std::string& path, size_t start)
{
    const size_t limit = PATH_MAX - 1;  // room for the terminating NUL
    if (path.size() - start <= limit) return path.size();
    const size_t slash = path.rfind('/', start + limit);
    return slash != std::string::npos && slash > start ? slash : 0;
}

}  // namespace

int OpenFolderPath(const std::string& path)
{
    const int fd = OpenFolderAt(AT_FDCWD, path.c_str());
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    int dir = AT_FDCWD;
    for (size_t start = 0; start < path.size();) {
        const size_t end = PieceEnd(path, start);
        if (end == 0) {
            if (dir != AT_FDCWD) close(dir);
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string piece = path.substr(start, end - start);
        // Only the last name is opened without following a link, as a short path would be.
        const int next = end == path.size()
                             ? OpenFolderAt(dir, piece.c_str())
                             : openat(dir, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (dir != AT_FDCWD) close(dir);
        if (next < 0) {
            errno = error;
            return -1;
        }
        dir = next;
        start = end + 1;  // past the "/"
    }
    return dir;
}

bool IsFolderPath(const std::string& path)
{
    // A final "/" would make lstat follow a link, so it is dropped (except for the root).
    std::string target = path;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    if (target.empty()) return false;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno != ENAMETOOLONG) return false;
    // Too long for one call: the folder's own entry, looked up in its parent.
    const size_t slash = target.rfind('/');
    const int parent = OpenFolderPath(target.substr(0, slash + 1));
    if (parent < 0) return false;
    const bool folder = fstatat(parent, target.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(st.st_mode);
    close(parent);
    return folder;
}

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
    const int fd = OpenFolderPath(path);
    if (fd < 0) return {};
    auto names = ListSubfolderNames(fd, includeDotFolders);
    close(fd);
    return names;
}

bool HasSubfolder(const std::string& path, bool includeDotFolders)
{
    const int fd = OpenFolderPath(path);
    if (fd < 0) return false;
    bool any = false;
    ForEachSubfolder(fd, includeDotFolders, [&](const char*) {
        any = true;
        return false;
    });
    close(fd);
    return any;
}
