// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fs/Volumes.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Turns the system's mount tables into lists of mounts and drives, and answers questions about the
// space and the device behind a path. Table text goes through one field splitter into entries,
// which the type tests and DriveRootsFromMounts then filter. The order of the table is kept, since
// a later mount hides an earlier one on the same point. The drive questions go from a path to its
// device number and from there to the device's sysfs folder. No state is kept between calls, and a
// failed read gives an empty or default answer.
std::optional<uint32_t> QueryClusterSize(const std::string& path)
{
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
    const unsigned long size = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (size > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(size);
}

namespace {

// Mount tables write blanks in paths as a backslash and three octal digits: "\040" becomes 0 * 64
// + 4 * 8 + 0 = 32, a space. Anything that is not a whole escape is copied as it stands.
std::string DecodeMountField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The fields are views into `line`, so the text must outlive them. Runs of blanks count as one
// separator and give no empty fields.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool IsNetworkType(std::string_view type)
{
    static constexpr std::array<std::string_view, 8> kTypes = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph"};
    for (std::string_view t : kTypes)
        if (type == t) return true;
    return type.starts_with("fuse.sshfs");
}

}  // namespace

std::vector<MountEntry> ParseMountTable(std::string_view text)
{
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto fields = SplitFields(line);
        if (fields.size() < 3) continue;
        // Decoding comes after splitting, or a decoded space would cut a path in two.
        entries.push_back({DecodeMountField(fields[0]), DecodeMountField(fields[1]),
                           std::string(fields[2])});
    }
    return entries;
}

bool IsKernelPseudoFileSystem(std::string_view type)
{
    static constexpr std::array<std::string_view, 17> kTypes = {
        "proc",     "sysfs",      "cgroup",  "cgroup2", "devtmpfs",  "devpts",
        "debugfs",  "tracefs",    "securityfs", "pstore", "bpf",     "configfs",
        "fusectl",  "mqueue",     "hugetlbfs", "binfmt_misc", "autofs"};
    for (std::string_view t : kTypes)
        if (type == t) return true;
    return false;
}

// The same test by the magic number of a file system. devtmpfs has no entry here: it reports the
// magic of an ordinary memory file system, so its name is needed to tell it apart.
bool IsKernelPseudoMagic(long fsType)
{
    static constexpr std::array<long, 16> kMagics = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC,     CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
        DEVPTS_SUPER_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC,      SECURITYFS_MAGIC,
        PSTOREFS_MAGIC,   BPF_FS_MAGIC,    0x62656570 /* configfs */, 0x65735543 /* fusectl */,
        0x19800202 /* mqueue */, HUGETLBFS_MAGIC, BINFMTFS_MAGIC, AUTOFS_SUPER_MAGIC};
    for (long m : kMagics)
        if (fsType == m) return true;
    return false;
}

std::vector<MountInfoEntry> ParseMountInfo(std::string_view text)
{
    // id parent major:minor root mount-point options [optional fields...] - type source super
    std::vector<MountInfoEntry> entries;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto fields = SplitFields(line);
        // The first six fields are fixed, but the number of optional ones varies, so the "-" is
        // searched from index 6. In "50 20 8:3 / /data rw shared:4 - ext4 /dev/sda3 rw" it is at
        // 7, the type at 8 and the super options at 10.
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (fields.size() < 7 || dash + 2 >= fields.size()) continue;
        unsigned long long maj = 0, min = 0;
        const std::string device(fields[2]);
        if (std::sscanf(device.c_str(), "%llu:%llu", &maj, &min) != 2) continue;
        MountInfoEntry e;
        e.id = std::strtoull(std::string(fields[0]).c_str(), nullptr, 10);
        // Packed as st_dev is, so it can be compared with the device of a status call.
        e.device = makedev(maj, min);
        e.root = DecodeMountField(fields[3]);
        e.mountPoint = DecodeMountField(fields[4]);
        e.type = std::string(fields[dash + 1]);
        if (dash + 3 < fields.size()) e.superOptions = std::string(fields[dash + 3]);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<MountInfoEntry> ReadMountInfo(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return ParseMountInfo(text.str());
}

std::optional<DriveSpace> QueryDriveSpace(const std::string& path)
{
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    DriveSpace space;
    space.size = static_cast<uint64_t>(vfs.f_blocks) * unit;
    // The counts are unsigned, so min keeps a free count above the total from wrapping round. With
    // 1000 blocks, 300 free and 250 available, 700 are used, 250 free and 50 reserved, which add
    // up to the total.
    space.used = static_cast<uint64_t>(vfs.f_blocks - std::min(vfs.f_bfree, vfs.f_blocks)) * unit;
    space.free = static_cast<uint64_t>(vfs.f_bavail) * unit;
    space.reserved = static_cast<uint64_t>(vfs.f_bfree - std::min(vfs.f_bavail, vfs.f_bfree)) * unit;
    return space;
}

// Climbs from `key` one folder at a time while the parent is on the same device, and returns the
// last folder that was. When `key` itself has no status it is returned unchanged.
std::string MountRootOf(const std::string& key)
{
    struct stat st {};
    if (stat(key.c_str(), &st) != 0) return key;
    std::string root = key;
    while (root.size() > 1) {
        const size_t slash = root.rfind('/', root.size() - 2);
        if (slash == std::string::npos) break;
        const std::string parent = root.substr(0, slash + 1);
        struct stat up {};
        if (stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
        root = parent;
    }
    return root;
}

namespace {

// True when `folder` (a mount point, with or without a final "/") is `path` or a folder above it.
bool LeadsTo(std::string_view folder, std::string_view path)
{
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (folder == "/") return path.starts_with('/');
    if (!path.starts_with(folder)) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

}  // namespace

// The longest mount point leading to `path` wins, and of equal ones the later, which was mounted
// over the earlier. Null when none leads there; the pointer is into `mounts` and lasts only as
// long as its elements stay put.
const MountInfoEntry* MountShowing(const std::vector<MountInfoEntry>& mounts, std::string_view path)
{
    const MountInfoEntry* best = nullptr;
    for (const MountInfoEntry& m : mounts)
        if (LeadsTo(m.mountPoint, path) &&
            (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    return best;
}

bool IsLocalFileSystem(std::string_view type)
{
    return !IsNetworkType(type) && !IsKernelPseudoFileSystem(type);
}

bool IsDriveMount(const MountEntry& entry)
{
    if (IsKernelPseudoFileSystem(entry.type)) return false;
    // Accepted before the device test, since the source of a network mount need not be a path
    // below /dev/.
    if (IsNetworkType(entry.type)) return true;
    if (!entry.device.starts_with("/dev/")) return false;
    // Loop devices of snap packages are read-only images, not space the user manages.
    if (entry.device.starts_with("/dev/loop") && entry.mountPoint.starts_with("/snap/"))
        return false;
    return entry.type != "tmpfs" && entry.type != "devtmpfs" && entry.type != "squashfs";
}

std::vector<std::string> DriveRootsFromMounts(const std::vector<MountEntry>& mounts)
{
    // The root comes first and is there even when the table is empty or unreadable.
    std::vector<std::string> roots{"/"};
    for (const MountEntry& m : mounts) {
        if (!IsDriveMount(m) || m.mountPoint.empty() || m.mountPoint[0] != '/') continue;
        std::string root = m.mountPoint;
        if (root.back() != '/') root += '/';
        bool seen = false;
        for (const std::string& r : roots) seen = seen || r == root;
        if (!seen) roots.push_back(std::move(root));
    }
    return roots;
}

std::vector<std::string> ListDriveRoots(const std::string& mountsFile)
{
    std::ifstream in(mountsFile);
    std::stringstream text;
    text << in.rdbuf();
    return DriveRootsFromMounts(ParseMountTable(text.str()));
}

namespace {

// The sysfs folder of the block device that holds `path`, or "" when there is none.
std::string BlockDeviceFolder(const std::string& path, const std::string& sysRoot)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    // Device 8:3 is looked up as dev/block/8:3, a link that realpath follows to the device's own
    // folder. File systems without a block device have no such link and give "".
    const std::string block = sysRoot + "/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                              std::to_string(minor(st.st_dev));
    char resolved[PATH_MAX];
    if (!realpath(block.c_str(), resolved)) return {};
    return resolved;
}

// Reads a device attribute; a partition's own folder lacks the disk's attributes, so its parent
// (the disk) is asked too. `queue/...` attributes live on the disk only.
std::optional<bool> ReadDeviceFlag(const std::string& device, const std::string& attribute)
{
    // For ".../sda/sda3" the second folder asked is ".../sda"; the first that holds a readable
    // number decides.
    const std::string folders[2] = {device, device.substr(0, device.rfind('/'))};
    for (const std::string& folder : folders) {
        std::ifstream in(folder + "/" + attribute);
        int value = 0;
        if (in >> value) return value != 0;
    }
    return std::nullopt;
}

}  // namespace

bool IsRemovableDrive(const std::string& root, const std::string& sysRoot)
{
    const std::string device = BlockDeviceFolder(root, sysRoot);
    if (device.empty()) return false;
    // A USB disk may report itself as not removable, so its place in the device tree decides
    // before the attribute is read.
    if (device.find("/usb") != std::string::npos) return true;
    return ReadDeviceFlag(device, "removable").value_or(false);
}

bool IsRotationalDrive(const std::string& path, const std::string& sysRoot)
{
    const std::string device = BlockDeviceFolder(path, sysRoot);
    if (device.empty()) return false;
    // Paravirtual disks report "rotational" by default, knowing nothing of the storage behind
    // them (measured here: a parallel walk of such a disk was ten times faster, cold).
    if (device.find("/virtio") != std::string::npos || device.find("/xen") != std::string::npos)
        return false;
    // A device without a readable flag counts as not rotational.
    return ReadDeviceFlag(device, "queue/rotational").value_or(false);
}
