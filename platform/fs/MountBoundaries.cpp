// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fs/MountBoundaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/fs/Volumes.h"

namespace {

// Works out which mounts lie below a walk's top and which of them the walk may go into. The
// constructor does the costly part once: it finds the top's mount, matches the mount table against
// the top's real path and fills the name, path, device and bind mount sets. Afterwards those sets
// are only read, and just the set of entered folders grows, under the lock. StatEntryAt supplies
// the mount ids that MountOf passes on and Enters judges.
void FromStatx(const struct statx& x, struct stat& st)
{
    st = {};
    st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    st.st_ino = x.stx_ino;
    st.st_mode = x.stx_mode;
    st.st_nlink = x.stx_nlink;
    st.st_uid = x.stx_uid;
    st.st_gid = x.stx_gid;
    st.st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
    st.st_size = static_cast<off_t>(x.stx_size);
    st.st_blksize = static_cast<blksize_t>(x.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
    st.st_atim = {x.stx_atime.tv_sec, x.stx_atime.tv_nsec};
    st.st_mtim = {x.stx_mtime.tv_sec, x.stx_mtime.tv_nsec};
    st.st_ctim = {x.stx_ctime.tv_sec, x.stx_ctime.tv_nsec};
}

// The mount id of the open folder `fd`, or of the folder `path` when `fd` < 0; 0 when the
// kernel has none.
uint64_t MountIdOf(int fd, const std::string& path)
{
    struct statx x {};
    const int done = fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &x)
                             : statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &x);
    if (done != 0) return 0;
    // The call can succeed on a kernel that does not fill in the id; the returned mask tells.
    return (x.stx_mask & STATX_MNT_ID) ? x.stx_mnt_id : 0;
}

std::string WithoutFinalSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// True when `path` is `folder` or below it (both without a final "/").
bool IsAtOrBelow(const std::string& path, const std::string& folder)
{
    if (folder == "/") return true;
    // With the folder "/home", "/home2" has the same first five characters but a "2" where a "/"
    // must stand, so it is not below.
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsBelow(const std::string& path, const std::string& folder)
{
    return path != folder && IsAtOrBelow(path, folder);
}

// `folder` joined with `rest` ("" or beginning with "/").
std::string Join(const std::string& folder, const std::string& rest)
{
    if (rest.empty()) return folder;
    return folder == "/" ? rest : folder + rest;
}

}  // namespace

int StatEntryAt(int dirFd, const char* name, unsigned char type, struct stat& st, uint64_t& mount)
{
    mount = 0;
    if (type != DT_DIR && type != DT_UNKNOWN) return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW);
    struct statx x;
    // AT_NO_AUTOMOUNT keeps a mere look at an automount point from mounting it.
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_MNT_ID,
              &x) != 0)
        return -1;
    FromStatx(x, st);
    if (x.stx_mask & STATX_MNT_ID) mount = x.stx_mnt_id;
    return 0;
}

MountBoundaries::MountBoundaries(const std::string& top, int topFd, bool cross,
                                 const std::string& table, bool askIds)
    : m_cross(cross), m_top(WithoutFinalSlash(top))
{
    m_topMount = askIds ? MountIdOf(topFd, top) : 0;
    m_haveIds = m_topMount != 0;
    // Mount ids alone tell the boundaries here. m_tableRead stays false, so MayBeMountPoint
    // answers true for every name.
    if (m_haveIds && !m_cross) return;
    char real[PATH_MAX];
    // The mount table holds resolved paths, so a top reached through a link is resolved before
    // comparing; if that fails, its own path is used.
    m_topReal = realpath(m_top.c_str(), real) ? std::string(real) : m_top;
    const std::vector<MountInfoEntry> mounts = ReadMountInfo(table);
    m_tableRead = true;
    const MountInfoEntry* topEntry = nullptr;
    for (const MountInfoEntry& m : mounts)
        if (m_haveIds ? m.id == m_topMount
                      : IsAtOrBelow(m_topReal, WithoutFinalSlash(m.mountPoint)))
            topEntry = &m;  // the later of two alike: mounted over the earlier
    if (!m_haveIds && topEntry) m_topMount = topEntry->id;
    // The mounts whose folders the walk reaches on a mount it enters anyway: its top's, and
    // whole file systems below the top.
    std::vector<const MountInfoEntry*> reached;
    if (topEntry) reached.push_back(topEntry);
    for (const MountInfoEntry& m : mounts) {
        const std::string point = WithoutFinalSlash(m.mountPoint);
        if (!IsBelow(point, m_topReal)) continue;
        m_mountNames.insert(point.substr(point.rfind('/') + 1));
        if (!m_haveIds) {
            // Turns the table's path back into the walk's: for a top "/link" that resolves to
            // "/data", the point "/data/x" is stored as "/link/x".
            const std::string walkPath =
                Join(m_top, point.substr(m_topReal == "/" ? 0 : m_topReal.size()));
            m_mountPoints[walkPath] = m.id;
        }
        if (!m_cross) continue;
        // A mount shows a folder the walk reaches anyway when the same folder is below the top
        // on a mount mounted before it, outside this mount itself.
        for (const MountInfoEntry* n : reached) {
            if (n == &m || n->device != m.device) continue;
            const std::string nRoot = WithoutFinalSlash(n->root);
            if (!IsAtOrBelow(m.root, nRoot)) continue;
            // Where `n` would show this mount's folder: for a top "/home" on a mount of "/", a
            // bind mount of "/home/a" at "/home/b" gives the source "/home/a". That is below the
            // top and outside "/home/b", so the mount is marked.
            const std::string rest = nRoot == "/" ? m.root : m.root.substr(nRoot.size());
            const std::string source =
                Join(WithoutFinalSlash(n->mountPoint), rest == "/" ? "" : rest);
            if (IsAtOrBelow(source, m_topReal) && !IsAtOrBelow(source, point)) {
                m_shownInside.insert(m.id);
                break;
            }
        }
        if (m.root == "/") reached.push_back(&m);
    }
    if (m_cross)
        for (const MountInfoEntry& m : mounts)
            if (IsKernelPseudoFileSystem(m.type)) m_kernelDevices.insert(m.device);
}

uint64_t MountBoundaries::MountAtPath(const std::string& path, uint64_t parentMount) const
{
    const auto it = m_mountPoints.find(WithoutFinalSlash(path));
    return it == m_mountPoints.end() ? parentMount : it->second;
}

bool MountBoundaries::Enters(uint64_t mount, uint64_t device, uint64_t inode)
{
    if (!m_cross || OnKernelDevice(device) || m_shownInside.count(mount)) return false;
    std::lock_guard guard(m_lock);
    // True just for the first arrival of a device and inode pair, so of two threads that reach the
    // same folder through different mounts one enters. Mounts refused above are not remembered.
    return m_entered.insert({device, inode}).second;
}
