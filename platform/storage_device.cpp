#include "platform/storage_device.h"

#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <string_view>

namespace quorrin {
namespace {

// A disk that a virtual machine's host provides: its rotating flag is Linux's default, not the host's disk.
bool IsVirtualDisk(std::string_view devicePath)
{
    for (std::size_t start = 0; start < devicePath.size();) {
        const std::size_t end = std::min(devicePath.find('/', start), devicePath.size());
        const std::string_view component = devicePath.substr(start, end - start);
        if (component.starts_with("virtio") || component.starts_with("vbd-")) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

DiskKind KindIn(const std::string& flagPath)
{
    const FileDescriptor flag = OpenForReading(flagPath);
    char text[2] = {};
    if (!flag.IsOpen() || ReadUpTo(flag, text, sizeof text) < 1) {
        return DiskKind::Unknown;
    }
    return text[0] == '1' ? DiskKind::Rotating : text[0] == '0' ? DiskKind::NotRotating : DiskKind::Unknown;
}

}  // namespace

DiskKind DiskKindOf(const std::string& path, const std::string& sysfs)
{
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        return DiskKind::Unknown;
    }
    // /sys/dev/block/MAJOR:MINOR leads to the device, a partition's to a folder within its disk's.
    const std::string device =
        RealPath(sysfs + "/dev/block/" + std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev)));
    if (device.empty() || IsVirtualDisk(device)) {
        return DiskKind::Unknown;
    }
    if (const DiskKind own = KindIn(device + "/queue/rotational"); own != DiskKind::Unknown) {
        return own;
    }
    return KindIn(device + "/../queue/rotational");
}

bool IsLatencyBound(const std::string& path)
{
    struct statfs info {};
    if (path.empty() || statfs(path.c_str(), &info) != 0) {
        return false;
    }
    // The kinds of file system whose calls leave the machine, or go to a program of their own.
    constexpr unsigned long kServed[] = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x65735546,  // FUSE (sshfs, and the drivers of exFAT, NTFS and FAT cards)
        0x00C36400,  // Ceph
        0x5346414F,  // AFS
        0x73757245,  // Coda
        0x01021997,  // 9P
    };
    const auto type = static_cast<unsigned long>(info.f_type);
    for (const unsigned long served : kServed) {
        if (type == served) {
            return true;
        }
    }
    return false;
}

}  // namespace quorrin
