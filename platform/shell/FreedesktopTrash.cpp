// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/shell/FreedesktopTrash.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/fs/SubfolderListing.h"

namespace {

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder at `path` opened, following links as open does; a path longer than the system takes
// (PATH_MAX) is opened piece by piece. A descriptor to close, or -1.
int OpenFolder(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    return OpenFolderPath(path);
}

// stat of a folder, at any length of its path.
int StatFolder(const std::string& path, struct stat* st)
{
    if (stat(path.c_str(), st) == 0) return 0;
    if (errno != ENAMETOOLONG) return -1;
    const int fd = OpenFolderPath(path);
    if (fd < 0) return -1;
    const int result = fstat(fd, st);
    close(fd);
    return result;
}

// The device of the nearest existing folder at or above `path`.
std::optional<dev_t> DeviceOfNearest(std::string path)
{
    struct stat st {};
    while (stat(path.c_str(), &st) != 0) {
        if (path == "/" || path.empty()) return std::nullopt;
        path = ParentOf(path);
    }
    return st.st_dev;
}

bool MakeFolders(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (path != "/" && !MakeFolders(ParentOf(path))) return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool MakeTrashFolders(const std::string& trash)
{
    return MakeFolders(trash + "/files") && MakeFolders(trash + "/info");
}

std::string HomeTrash()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/") + "/.local/share/Trash";
}

// The mount point that holds `path`: the highest folder above it on the same device.
std::string TopDirectory(const std::string& path, dev_t device)
{
    std::string top = ParentOf(path);
    struct stat st {};
    while (top != "/" && StatFolder(ParentOf(top), &st) == 0 && st.st_dev == device)
        top = ParentOf(top);
    return top;
}

std::string TopDirectoryTrash(const std::string& top)
{
    const std::string base = top == "/" ? "" : top;
    const std::string uid = std::to_string(getuid());
    // An administrator-made, sticky, real folder is shared by all users.
    struct stat st {};
    const std::string shared = base + "/.Trash";
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        if (MakeTrashFolders(shared + "/" + uid)) return shared + "/" + uid;
    }
    const std::string own = base + "/.Trash-" + uid;
    if (MakeTrashFolders(own) && lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == getuid())
        return own;
    return {};
}

std::string PercentEncoded(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || std::strchr("/-_.~", c);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string InfoText(const std::string& path)
{
    char date[32];
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + PercentEncoded(path) + "\nDeletionDate=" + date + "\n";
}

// Claims a name in the trash by creating its info file; the name, or "" on failure.
std::string ClaimName(const std::string& trash, const std::string& name, const std::string& path)
{
    const std::string text = InfoText(path);
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        const std::string info = trash + "/info/" + candidate + ".trashinfo";
        const int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (close(fd) != 0 || !written) {
            unlink(info.c_str());
            return {};
        }
        return candidate;
    }
    return {};
}

// The real path of the open folder `fd` as the system keeps it (/proc/self/fd), links
// resolved; `fallback` when the system does not say (no /proc, a path longer than it gives).
std::string RealFolderPath(int fd, const std::string& fallback)
{
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer || buffer[0] != '/')
        return fallback;
    const std::string path(buffer, static_cast<size_t>(length));
    return path.ends_with(" (deleted)") ? fallback : path;
}

std::string Joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

TrashMove MoveToFreedesktopTrashAt(int parent, const std::string& itemName,
                                   const std::string& given, FileIdentity expected)
{
    struct stat item {};
    if (fstatat(parent, itemName.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return {false, {}, std::strerror(errno)};
    if (expected.Known() && IdentityOf(item) != expected)
        return {false, {}, "It is no longer the item that was checked."};
    // Restore puts the item back where the info file says: where it really is.
    const std::string path = Joined(RealFolderPath(parent, ParentOf(given)), itemName);
    std::string trash = HomeTrash();
    const std::optional<dev_t> homeDevice = DeviceOfNearest(ParentOf(trash));
    if (!homeDevice || *homeDevice != item.st_dev || !MakeTrashFolders(trash))
        trash = TopDirectoryTrash(TopDirectory(path, item.st_dev));
    if (trash.empty()) return {false, {}, "There is no trash on the file system that holds it."};
    const std::string name = ClaimName(trash, itemName, path);
    if (name.empty()) return {false, {}, "The trash cannot be written: " + std::string(std::strerror(errno))};
    const std::string target = trash + "/files/" + name;
    if (renameat(parent, itemName.c_str(), AT_FDCWD, target.c_str()) != 0) {
        const std::string error = std::strerror(errno);
        unlink((trash + "/info/" + name + ".trashinfo").c_str());
        return {false, {}, error};
    }
    return {true, target, {}};
}

TrashMove MoveToFreedesktopTrash(const std::string& path)
{
    if (path.empty() || path[0] != '/') return {false, {}, "The path is not absolute."};
    // The item is found and moved through its open parent, so that its path may be longer than
    // the system takes in one call.
    const int parent = OpenFolder(ParentOf(path));
    if (parent < 0) return {false, {}, std::strerror(errno)};
    TrashMove move = MoveToFreedesktopTrashAt(parent, NameOf(path), path);
    close(parent);
    return move;
}
