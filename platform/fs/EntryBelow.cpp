// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fs/EntryBelow.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/fs/DirectoryReader.h"
#include "platform/fs/SubfolderListing.h"

namespace {

std::string WithFinalSlash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// True when every name of `relative` (names joined by "/") is one a listing could give.
bool HasOnlyNames(std::string_view relative)
{
    for (size_t start = 0; start <= relative.size();) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view name = relative.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return false;
        start = end + 1;
    }
    return true;
}

// The folder `relative` below the open folder `fd` in one call, no link followed on the way;
// -1 with errno set, ENOSYS when the kernel (or a sandbox) cannot do it this way.
int OpenBeneathAtOnce(int fd, const std::string& relative)
{
#ifdef SYS_openat2
    if (relative.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    return static_cast<int>(syscall(SYS_openat2, fd, relative.c_str(), &how, sizeof how));
#else
    (void)fd;
    (void)relative;
    errno = ENOSYS;
    return -1;
#endif
}

// Errors of openat2 that say nothing about the path, only that this way is not open to us: an
// old kernel, a sandbox's filter, a path too long for one call, a rename racing the lookup.
bool TryNameByName(int error)
{
    return error == ENOSYS || error == EPERM || error == E2BIG || error == EINVAL ||
           error == EAGAIN || error == ENAMETOOLONG;
}

// The same one name at a time; `fd` is closed. -1 with errno set.
int OpenBeneathByName(int fd, std::string_view relative)
{
    for (size_t start = 0; start <= relative.size();) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const std::string name(relative.substr(start, end - start));
        const int next = OpenFolderAt(fd, name.c_str());
        const int error = errno;
        close(fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
        start = end + 1;
    }
    return fd;
}

// The folder `relative` below the open folder `fd` (closed), no link followed; `fd` itself
// when `relative` is empty.
int OpenBeneath(int fd, const std::string& relative)
{
    if (relative.empty()) return fd;
    const int once = OpenBeneathAtOnce(fd, relative);
    if (once >= 0 || !TryNameByName(errno)) {
        const int error = errno;
        close(fd);
        errno = error;
        return once;
    }
    return OpenBeneathByName(fd, relative);
}

ReachFailure FailureOf(int error)
{
    switch (error) {
    case ENOENT: return ReachFailure::Gone;
    case ELOOP:
    case ENOTDIR: return ReachFailure::Changed;
    default: return ReachFailure::Failed;
    }
}

}  // namespace

ReachedEntry::ReachedEntry(ReachedEntry&& other) noexcept
    : m_parent(std::exchange(other.m_parent, -1)),
      m_name(std::move(other.m_name)),
      m_status(other.m_status),
      m_failure(other.m_failure),
      m_error(other.m_error)
{
}

ReachedEntry& ReachedEntry::operator=(ReachedEntry&& other) noexcept
{
    if (this != &other) {
        if (m_parent >= 0) close(m_parent);
        m_parent = std::exchange(other.m_parent, -1);
        m_name = std::move(other.m_name);
        m_status = other.m_status;
        m_failure = other.m_failure;
        m_error = other.m_error;
    }
    return *this;
}

ReachedEntry::~ReachedEntry()
{
    if (m_parent >= 0) close(m_parent);
}

ReachedEntry ReachedEntry::Failing(ReachFailure failure, int error)
{
    ReachedEntry entry;
    entry.m_failure = failure;
    entry.m_error = error;
    return entry;
}

ReachedEntry ReachEntryBelow(const std::string& root, const std::string& path)
{
    const std::string top = WithFinalSlash(root);
    std::string start, relative;
    if (path.size() + 1 == top.size() && top.starts_with(path) && path.size() > 1) {
        // The root's own entry: its parent is reached as the scan reached the root.
        start = path.substr(0, path.rfind('/') + 1);
        relative = path.substr(start.size());
    } else if (path.size() > top.size() && path.starts_with(top) && top.size() > 1) {
        start = top;
        relative = path.substr(top.size());
    } else if (top == "/" && path.size() > 1 && path[0] == '/') {
        start = top;
        relative = path.substr(1);
    } else {
        return ReachedEntry::Failing(ReachFailure::Failed, EINVAL);
    }
    if (!HasOnlyNames(relative)) return ReachedEntry::Failing(ReachFailure::Failed, EINVAL);
    const size_t slash = relative.rfind('/');
    const std::string folders =
        slash == std::string::npos ? std::string() : relative.substr(0, slash);
    ReachedEntry entry;
    entry.m_name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    // A final "/" makes the open follow a link that the root's own name is, as the scan did.
    const int rootFd = OpenFolderPath(start);
    if (rootFd < 0) return ReachedEntry::Failing(FailureOf(errno), errno);
    entry.m_parent = OpenBeneath(rootFd, folders);
    if (entry.m_parent < 0) return ReachedEntry::Failing(FailureOf(errno), errno);
    if (fstatat(entry.m_parent, entry.m_name.c_str(), &entry.m_status, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        return ReachedEntry::Failing(error == ENOENT ? ReachFailure::Gone : ReachFailure::Failed,
                                     error);
    }
    entry.m_failure = ReachFailure::None;
    return entry;
}
