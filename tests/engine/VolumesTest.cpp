// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "platform/fs/MountBoundaries.h"
#include "platform/fs/Volumes.h"
#include "tests/support/TempTree.h"

namespace {

// Checks how mount tables are read and what is concluded from them, mostly with tables written out
// in the tests. ParseMountTable reads the short form of six fields, from which
// DriveRootsFromMounts picks the drives. ParseMountInfo reads the longer form with mount ids, in
// which MountShowing finds the mount of a path. MountBoundaries reads that longer form from a file
// and decides which mounts a walk enters. The last test asks the running system instead.
TEST(MountTableTest, DrivesAreBlockDeviceAndNetworkMountsRootFirst)
{
    const char* text =
        "proc /proc proc rw,nosuid 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/loop3 /snap/core/123 squashfs ro 0 0\n"
        "server:/export /mnt/nfs nfs4 rw 0 0\n"
        "/dev/sdb1 /media/user/My\\040Disk vfat rw 0 0\n"
        "devpts /dev/pts devpts rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "broken-line\n";
    const auto mounts = ParseMountTable(text);
    // Of the eleven lines only "broken-line" is dropped. The second line for /home still counts
    // here.
    ASSERT_EQ(mounts.size(), 10u);
    // The table writes a space in a mount point as the octal escape \040.
    EXPECT_EQ(mounts[7].mountPoint, "/media/user/My Disk");
    // The root comes first although it is the fifth line, the others keep their order, and /home
    // is listed once. The squashfs image is left out despite its block device.
    EXPECT_EQ(DriveRootsFromMounts(mounts),
              (std::vector<std::string>{"/", "/home/", "/mnt/nfs/", "/media/user/My Disk/"}));
}

TEST(MountTableTest, KernelFileSystemsAreNeverDrivesWhateverTheirDevice)
{
    // Two of these have a source that begins with /dev/ like a disk's, so the type has to decide.
    const char* text =
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/mqueue /dev/mqueue mqueue rw 0 0\n"
        "/dev/hugepages /dev/hugepages hugetlbfs rw 0 0\n"
        "systemd-1 /proc/sys/fs/binfmt_misc autofs rw 0 0\n"
        "udev /dev devtmpfs rw 0 0\n"
        "/dev/sdb1 /data xfs rw 0 0\n";
    EXPECT_EQ(DriveRootsFromMounts(ParseMountTable(text)),
              (std::vector<std::string>{"/", "/data/"}));
    for (const char* type : {"proc", "sysfs", "cgroup", "cgroup2", "devtmpfs", "devpts", "debugfs",
                             "tracefs", "securityfs", "pstore", "bpf", "configfs", "fusectl",
                             "mqueue", "hugetlbfs", "binfmt_misc", "autofs"})
        EXPECT_TRUE(IsKernelPseudoFileSystem(type)) << type;
    // tmpfs is no kernel file system in this sense, although the first test shows that it is no
    // drive either.
    for (const char* type : {"ext4", "tmpfs", "nfs4", "overlay", "btrfs"})
        EXPECT_FALSE(IsKernelPseudoFileSystem(type)) << type;
}

TEST(MountTableTest, MountInfoLinesGiveDeviceTypeAndOptions)
{
    // Between the mount options and the "-" stand one, two or no optional fields, so the type can
    // only be found by looking for the "-", not by counting columns.
    const char* text =
        "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
        "30 22 0:5 / /proc rw,nosuid master:7 shared:9 - proc proc rw,hidepid=invisible\n"
        "41 22 8:2 /srv/data /mnt/my\\040data rw - ext4 /dev/sda2 rw\n"
        "short line\n";
    const auto mounts = ParseMountInfo(text);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].device, makedev(8, 2));
    EXPECT_EQ(mounts[0].type, "ext4");
    EXPECT_EQ(mounts[1].type, "proc");
    EXPECT_EQ(mounts[1].superOptions, "rw,hidepid=invisible");
    EXPECT_EQ(mounts[2].id, 41u);
    // A bind mount: the same device 8:2 as the root, but showing its folder /srv/data at another
    // place.
    EXPECT_EQ(mounts[2].root, "/srv/data");
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/my data");
}

// Which mount shows a path, told from the table alone, and whether its files are stored here.
TEST(MountTableTest, ThePathsMountIsTheLongestMountPointAboveIt)
{
    // /srv/share is a prefix of /srv/sharealike as text only, so mount points must be compared by
    // whole path components.
    const auto mounts = ParseMountInfo(
        "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
        "30 22 0:40 / /srv/share rw - nfs4 server:/share rw\n"
        "31 22 0:41 / /srv/sharealike rw - ext4 /dev/sdb1 rw\n"
        "32 22 0:5 / /proc rw - proc proc rw\n"
        "33 22 0:42 / /tmp rw - tmpfs tmpfs rw\n"
        "34 22 0:43 / /srv/share rw - btrfs /dev/sdc1 rw\n");
    struct Case {
        const char* path;
        const char* mountPoint;
        bool local;
    };
    for (const Case& c :
         {Case{"/home/u/", "/", true}, Case{"/srv/sharealike/x/", "/srv/sharealike", true},
          Case{"/tmp/a/", "/tmp", true}, Case{"/proc/1/", "/proc", false}, Case{"/", "/", true}}) {
        const MountInfoEntry* m = MountShowing(mounts, c.path);
        ASSERT_NE(m, nullptr) << c.path;
        EXPECT_EQ(m->mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(IsLocalFileSystem(m->type), c.local) << c.path;
    }
    // Mounted over the nfs share: the later mount is the one seen.
    EXPECT_EQ(MountShowing(mounts, "/srv/share/a/")->type, "btrfs");
    EXPECT_FALSE(IsLocalFileSystem("nfs4"));
    EXPECT_FALSE(IsLocalFileSystem("fuse.sshfs"));
    // With an empty table no mount is found, so the result can be null.
    EXPECT_EQ(MountShowing({}, "/x/"), nullptr);
}

// Without the kernel's mount ids, the table alone tells where a walk of /t/in meets another
// mount, and which a walk that crosses mounts enters: not a bind mount of a folder it reaches
// (in/b shows in/a), one of two mounts of the same folder (in/c, in/d show /t/out), never proc.
TEST(MountTableTest, AWalkMeetsMountsWhereTheTableSaysWithoutMountIds)
{
    TempTree tree;
    const std::string table = tree / "mountinfo";
    // The stream is a temporary, closed at the end of this statement, so the whole table is in the
    // file before it is read.
    std::ofstream(table) << "20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                            "31 20 0:50 / /t rw - tmpfs tmpfs rw\n"
                            "32 31 0:50 /in/a /t/in/b rw - tmpfs tmpfs rw\n"
                            "33 31 0:50 /out /t/in/c rw - tmpfs tmpfs rw\n"
                            "34 31 0:50 /out /t/in/d rw - tmpfs tmpfs rw\n"
                            "35 31 0:5 / /t/in/p rw - proc proc rw\n";
    const auto path = [](const char* p) { return [p] { return std::string(p); }; };
    for (const bool cross : {false, true}) {
        MountBoundaries mounts("/t/in/", -1, cross, table, false);
        EXPECT_EQ(mounts.TopMount(), 31u);
        // No mount point lies here, so the folder belongs to the mount of its parent, 31.
        EXPECT_EQ(mounts.MountOf(0, 31, "a", path("/t/in/a")), 31u);
        EXPECT_EQ(mounts.MountOf(0, 31, "b", path("/t/in/b")), 32u);
        EXPECT_EQ(mounts.MountOf(0, 40, "b", path("/t/in/x/b")), 40u);  // only the name alike
        EXPECT_EQ(mounts.MountOf(0, 31, "d", path("/t/in/d")), 34u);
        const uint64_t tmpfs = makedev(0, 50);
        // Mount 32 shows /in/a of the same tmpfs, which the walk reaches anyway. Entering it would
        // count that folder twice, so crossing mounts makes no difference.
        EXPECT_FALSE(mounts.Enters(32, tmpfs, 100));
        EXPECT_EQ(mounts.Enters(33, tmpfs, 200), cross);
        // The same device and folder number as in the call above, so what this mount shows is
        // already covered by mount 33.
        EXPECT_FALSE(mounts.Enters(34, tmpfs, 200));
        EXPECT_FALSE(mounts.Enters(35, makedev(0, 5), 1));
    }
}

TEST(MountTableTest, ClusterSizeOfAnExistingFolderIsKnown)
{
    EXPECT_TRUE(QueryClusterSize("/").has_value());
    EXPECT_GT(QueryClusterSize("/").value_or(0), 0u);
    // A missing folder gives no value, which callers can tell from a size.
    EXPECT_FALSE(QueryClusterSize("/no/such/folder/anywhere/").has_value());
}

}  // namespace
