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
