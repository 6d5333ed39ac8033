#include "platform/fs/Volumes.h"

#include <gtest/gtest.h>

namespace {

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
    ASSERT_EQ(mounts.size(), 10u);
    EXPECT_EQ(mounts[7].mountPoint, "/media/user/My Disk");
    EXPECT_EQ(DriveRootsFromMounts(mounts),
              (std::vector<std::string>{"/", "/home/", "/mnt/nfs/", "/media/user/My Disk/"}));
}

TEST(MountTableTest, ClusterSizeOfAnExistingFolderIsKnown)
{
    EXPECT_TRUE(QueryClusterSize("/").has_value());
    EXPECT_GT(QueryClusterSize("/").value_or(0), 0u);
    EXPECT_FALSE(QueryClusterSize("/no/such/folder/anywhere/").has_value());
}

}  // namespace
