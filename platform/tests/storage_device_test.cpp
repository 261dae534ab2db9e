/*
 * Checks DiskKindOf against sysfs trees built in temporary folders, so the outcome doesn't depend
 * on the disk of the machine that runs the test. The path asked about is real: its device number,
 * taken with stat, names a link in the made-up tree, and the link leads to the device folder of
 * the case at hand. The last two checks cover a tree without that device and a path that doesn't
 * exist.
 */
#include "platform/storage_device.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A sysfs of one block device, shaped as the kernel shapes it, that holds the test's own folder.
TEST(DiskKindOf, ReadsTheRotatingFlagOfTheDeviceOrOfTheDiskThatHoldsThePartition)
{
    struct Case {
        const char* what;
        const char* device;     // the device's folder, relative to the sysfs
        // Equals `device` for a whole disk; for a partition it is the parent folder, so the flag
        // is found only by going up from sda2 to sda.
        const char* flagOwner;  // where queue/rotational lies; null for nowhere
        const char* flag;
        DiskKind kind;
    };
    const Case cases[] = {
        {"a rotating disk", "devices/pci0/ata1/block/sda", "devices/pci0/ata1/block/sda", "1\n", DiskKind::Rotating},
        {"a partition of a rotating disk", "devices/pci0/ata1/block/sda/sda2", "devices/pci0/ata1/block/sda", "1\n",
         DiskKind::Rotating},
        {"a partition of a flash disk", "devices/pci0/nvme/block/nvme0n1/nvme0n1p1", "devices/pci0/nvme/block/nvme0n1",
         "0\n", DiskKind::NotRotating},
        {"a device of its own kind (device mapper)", "devices/virtual/block/dm-0", "devices/virtual/block/dm-0", "0\n",
         DiskKind::NotRotating},
        {"a virtio disk says it rotates whatever holds it", "devices/pci0/0000:00:02.0/virtio1/block/vda/vda1",
         "devices/pci0/0000:00:02.0/virtio1/block/vda", "1\n", DiskKind::Unknown},
        {"a Xen disk likewise", "devices/vbd-51712/block/xvda", "devices/vbd-51712/block/xvda", "1\n",
         DiskKind::Unknown},
        {"no flag", "devices/pci0/ata1/block/sdb", nullptr, "", DiskKind::Unknown},
        {"a flag that is no number", "devices/pci0/ata1/block/sdc", "devices/pci0/ata1/block/sdc", "x",
         DiskKind::Unknown},
    };
    TempDir files;
    struct stat info {};
    ASSERT_EQ(stat(files.Text().c_str(), &info), 0);
    const std::string number = std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case: the link has the same name every time, and creating it twice
        // would throw.
        TempDir sysfs;
        fs::create_directories(sysfs.Path() / c.device);
        if (c.flagOwner != nullptr) {
            sysfs.WriteFile(std::string(c.flagOwner) + "/queue/rotational", c.flag);
        }
        fs::create_directories(sysfs.Path() / "dev/block");
        // The target is relative to the link's own folder, so "../.." climbs from dev/block to the
        // root of this tree, not to the real /sys.
        fs::create_directory_symlink(fs::path("../..") / c.device, sysfs.Path() / "dev/block" / number);
        EXPECT_EQ(DiskKindOf(files.Text(), sysfs.Text()), c.kind);
        EXPECT_EQ(DiskKindOf(files.WriteFile("a/file.jpg", "x"), sysfs.Text()), c.kind) << "a file";
    }
    TempDir empty;
    EXPECT_EQ(DiskKindOf(files.Text(), empty.Text()), DiskKind::Unknown) << "no device in the sysfs";
    EXPECT_EQ(DiskKindOf(files.Text() + "/missing", "/sys"), DiskKind::Unknown) << "no file";
}

}  // namespace
}  // namespace quorrin
