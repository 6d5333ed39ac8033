// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The volumes of the system: cluster sizes and the mount table.
//
// Parsing is kept apart from the system calls so that tests feed the mount table as text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Bytes per allocation unit of the file system that holds `path` (statvfs: f_frsize, else
// f_bsize); nothing when the query fails.
std::optional<uint32_t> QueryClusterSize(const std::string& path);

struct MountEntry {
    std::string device;      // first field, octal escapes (\040 ...) decoded
    std::string mountPoint;  // second field, decoded
    std::string type;        // file system type
};

// Parses /proc/self/mounts text; malformed lines are skipped.
std::vector<MountEntry> ParseMountTable(std::string_view text);

// True for the kernel's pseudo file systems (proc, sysfs, cgroup, devtmpfs, ...): a scan never
// enters them and they are never drives.
bool IsKernelPseudoFileSystem(std::string_view type);
// The same, told from statfs's f_type where the type's name is not at hand (devtmpfs is not
// told apart from tmpfs this way).
bool IsKernelPseudoMagic(long fsType);

// One line of /proc/self/mountinfo.
struct MountInfoEntry {
    uint64_t id = 0;         // the kernel's mount id (statx's stx_mnt_id)
    uint64_t device = 0;     // makedev(major, minor): the st_dev of the files on the mount
    std::string root;        // the folder of the file system that the mount shows, decoded
    std::string mountPoint;  // decoded
    std::string type;
    std::string superOptions;
};
std::vector<MountInfoEntry> ParseMountInfo(std::string_view text);
std::vector<MountInfoEntry> ReadMountInfo(const std::string& file = "/proc/self/mountinfo");

// The mount that shows the absolute path `path`: the one whose mount point is the longest
// leading folder of it, the later in the table when two are alike (mounted over the earlier);
// null when none is. By name only: nothing is asked of the file system, so that a mount that
// does not answer cannot block the caller.
const MountInfoEntry* MountShowing(const std::vector<MountInfoEntry>& mounts,
                                   std::string_view path);

// True for file systems whose files this machine stores itself: neither a network file system
// (nfs, cifs, sshfs ...) nor a kernel pseudo file system.
bool IsLocalFileSystem(std::string_view type);

// The space of the file system that holds `path` (statvfs): size, used (blocks not free) and
// free (what an unprivileged user may still write), in bytes; nothing when the query fails.
struct DriveSpace {
    uint64_t size = 0;
    uint64_t used = 0;
    uint64_t free = 0;
    uint64_t reserved = 0;  // free blocks only the superuser may use
};
std::optional<DriveSpace> QueryDriveSpace(const std::string& path);

// The top folder of the mount that holds the folder `key` (ending with "/"): the last folder
// on the way up to "/" still on the same device; `key` itself when it cannot be told.
std::string MountRootOf(const std::string& key);

// True for file systems that hold user data: backed by a block device (device path under
// /dev/), or a network file system. Pseudo and virtual file systems never are.
bool IsDriveMount(const MountEntry& entry);

// The drives of the system as folder paths ending in "/": "/" first, then every other drive
// mount point in the table's order, each once.
std::vector<std::string> DriveRootsFromMounts(const std::vector<MountEntry>& mounts);
std::vector<std::string> ListDriveRoots(const std::string& mountsFile = "/proc/self/mounts");

// True when the block device behind the mount that holds `root` is removable (sysfs
// `removable`, or a USB device). `sysRoot` is the sysfs mount point (a test seam).
bool IsRemovableDrive(const std::string& root, const std::string& sysRoot = "/sys");

// True when the block device behind `path` is a spinning disk (sysfs `queue/rotational` of the
// disk). False when it cannot be told: network storage, paravirtual disks (whose flag is only a
// default) and solid-state storage.
bool IsRotationalDrive(const std::string& path, const std::string& sysRoot = "/sys");
