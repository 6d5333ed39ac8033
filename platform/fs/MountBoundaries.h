// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where a walk meets another mount, and which of them it enters.
//
// A subfolder is on another mount when its device differs from its parent's, and also when the
// device is the same but the mount is not: a bind mount of the same file system shows folders
// the walk may count already. The mount is told by statx's mount id; on kernels without one,
// by the mount table (the subfolder's path against the mount points below the walk's top).
//
// What a walk does there: without crossing mounts it never enters another mount (it is marked
// as another file system is). Crossing, it enters every mount but the kernel's pseudo file
// systems, a bind mount of a folder the walk reaches anyway (a folder below the top on the
// top's own mount, or on a whole file system mounted below the top), and a mount whose top
// folder (device and inode) the walk entered already through another mount: nothing is ever
// counted twice.
//
// Threading: one object serves every thread of one walk; MountOf is const, Enters locks.

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// lstat of `name` in the open folder `dirFd` (fstatat, AT_SYMLINK_NOFOLLOW). For an entry the
// listing calls a folder (DT_DIR) or does not type (DT_UNKNOWN), by statx in the same call,
// with the id of the mount it is on in `mount`; 0 there otherwise, or when the kernel has no
// mount ids. 0 or -1 with errno, as fstatat.
int StatEntryAt(int dirFd, const char* name, unsigned char type, struct stat& st, uint64_t& mount);

class MountBoundaries {
public:
    // For a walk of `top` (its path as the walk opens it), open as `topFd` (or -1: looked at by
    // its path); `cross`: the walk crosses mounts. Reads the mount table when crossing or when the
    // kernel has no mount ids. `table` and `askIds` are test seams: the mount table to read, and
    // whether to ask the kernel for mount ids at all.
    MountBoundaries(const std::string& top, int topFd, bool cross,
                    const std::string& table = "/proc/self/mountinfo", bool askIds = true);

    // The mount the top folder is on.
    uint64_t TopMount() const { return m_topMount; }

    // The mount of a subfolder below a folder on `parentMount`, whose status gave `mount`
    // (StatEntryAt). `path()` gives the subfolder's path; it is asked only on kernels without
    // mount ids, and only for a subfolder whose name is that of a mount point below the top.
    template <class Path>
    uint64_t MountOf(uint64_t mount, uint64_t parentMount, const char* name, Path&& path) const
    {
        if (m_haveIds || m_mountPoints.empty() || !m_mountNames.count(name)) {
            return m_haveIds ? mount : parentMount;
        }
        return MountAtPath(path(), parentMount);
    }

    // True for a subfolder that is another mount than its parent's (another device, or another
    // mount id).
    static bool Differs(uint64_t device, uint64_t mount, uint64_t parentDevice,
                        uint64_t parentMount)
    {
        return device != parentDevice || mount != parentMount;
    }

    // Whether the walk enters the folder `(device, inode)`, the top of the mount `mount` below
    // its parent's (see the file's comment). Entering it is remembered.
    bool Enters(uint64_t mount, uint64_t device, uint64_t inode);

    // False only for a name that no mount point below the top had as its last name when the
    // walk began (known when the mount table was read: crossing, or without mount ids).
    bool MayBeMountPoint(const char* name) const
    {
        return !m_tableRead || m_mountNames.count(name) != 0;
    }

    // True for a device of the kernel's pseudo file systems (known when crossing mounts).
    bool OnKernelDevice(uint64_t device) const { return m_kernelDevices.count(device) != 0; }

private:
    uint64_t MountAtPath(const std::string& path, uint64_t parentMount) const;

    bool m_cross;
    bool m_tableRead = false;
    bool m_haveIds = false;
    uint64_t m_topMount = 0;
    std::string m_top;      // as the walk names it
    std::string m_topReal;  // as the mount table names it
    // Without mount ids: the mount points below the top (as the walk would name them) and their
    // mounts. Their last names (also with ids), looked at first.
    std::unordered_map<std::string, uint64_t> m_mountPoints;
    std::unordered_set<std::string> m_mountNames;
    std::unordered_set<uint64_t> m_kernelDevices;  // when crossing
    std::unordered_set<uint64_t> m_shownInside;    // bind mounts of folders the walk reaches
    std::mutex m_lock;
    std::set<std::pair<uint64_t, uint64_t>> m_entered;  // tops of the mounts entered
};
