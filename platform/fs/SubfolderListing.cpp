// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fs/SubfolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#include "platform/fs/DirectoryReader.h"
#include "platform/threads/SharedWork.h"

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
void ForEachSubfolder(int fd, bool includeDotFolders, char* buffer, size_t size, Found found)
{
    DirectoryReader reader(fd, buffer, size);
    DirectoryEntry entry;
    while (reader.Next(entry))
        if (IsListedSubfolder(fd, entry, includeDotFolders) && !found(entry.name)) return;
}

template <typename Found>
void ForEachSubfolder(int fd, bool includeDotFolders, Found found)
{
    // Not zeroed: the reader writes before it reads.
    auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    ForEachSubfolder(fd, includeDotFolders, buffer.get(), kBufferSize, found);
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

void ListSubfolderNames(int fd, bool includeDotFolders, std::vector<std::string>& names,
                        char* buffer, size_t bufferSize)
{
    names.clear();
    ForEachSubfolder(fd, includeDotFolders, buffer, bufferSize, [&](const char* name) {
        names.emplace_back(name);
        return true;
    });
}

std::vector<std::string> ListSubfolderNames(const std::string& path, bool includeDotFolders)
{
    const int fd = OpenFolderPath(path);
    if (fd < 0) return {};
    auto names = ListSubfolderNames(fd, includeDotFolders);
    close(fd);
    return names;
}

NameList ListSubfolderNamesPacked(const std::string& path, bool includeDotFolders)
{
    NameList names;
    const int fd = OpenFolderPath(path);
    if (fd < 0) return names;
    ForEachSubfolder(fd, includeDotFolders, [&](const char* name) {
        names.Append(name);
        return true;
    });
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

namespace {

// Status calls of a large folder's entries are shared among a few threads (each call is one
// system call whatever thread makes it): a folder of 100,000 files then shows in a fraction of
// the time one thread needs.
constexpr size_t kEntriesPerStatThread = 16384;
constexpr unsigned kMaxStatThreads = 4;

struct RawEntry {
    std::string name;
    unsigned char type;
    bool statted = false;
    struct stat st {};
};

void StatEntries(int fd, std::vector<RawEntry>& raw)
{
    auto statRange = [&](size_t first, size_t step) {
        for (size_t i = first; i < raw.size(); i += step)
            if (raw[i].type != DT_DIR)
                raw[i].statted =
                    fstatat(fd, raw[i].name.c_str(), &raw[i].st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const size_t wanted = raw.size() / kEntriesPerStatThread + 1;
    const unsigned threads = static_cast<unsigned>(
        std::min<size_t>({wanted, kMaxStatThreads, hardware}));
    RunShares(threads, [&](size_t share) { statRange(share, threads); });
}

}  // namespace

FolderEntries ListFolderEntries(const std::string& path, bool includeDotFolders)
{
    FolderEntries entries;
    const int fd = OpenFolderPath(path);
    if (fd < 0) return entries;
    std::vector<RawEntry> raw;
    {
        auto buffer = std::make_unique<char[]>(kBufferSize);
        DirectoryReader reader(fd, buffer.get(), kBufferSize);
        DirectoryEntry entry;
        while (reader.Next(entry)) {
            if (IsDotOrDotDot(entry.name)) continue;
            raw.push_back({entry.name, entry.type});
        }
    }
    StatEntries(fd, raw);
    close(fd);
    for (RawEntry& e : raw) {
        const bool folder = e.type == DT_DIR || (e.statted && S_ISDIR(e.st.st_mode));
        if (folder) {
            if (e.name[0] != '.' || includeDotFolders) entries.subfolders.push_back(std::move(e.name));
            continue;
        }
        if (!e.statted) continue;  // gone meanwhile
        entries.files.push_back({std::move(e.name),
                                 e.st.st_size > 0 ? static_cast<uint64_t>(e.st.st_size) : 0,
                                 static_cast<uint64_t>(e.st.st_blocks), e.st.st_mtim.tv_sec,
                                 e.st.st_mtim.tv_nsec, IdentityOf(e.st)});
    }
    return entries;
}

bool HasListedEntry(const std::string& path, bool includeDotFolders)
{
    const int fd = OpenFolderPath(path);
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
