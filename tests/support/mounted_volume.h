#pragma once
// A real file system of its own for one test, mounted the way a user's card, drive or share is: an exFAT or a FAT32
// image on a loop device through FUSE (exfat-fuse, fusefat), an NTFS image through ntfs-3g, a folder of this machine
// through sshfs to an sshd that the object starts on 127.0.0.1 with a key it makes, or a tmpfs that can be turned
// read-only (a card whose write-protect switch is on). Everything is unmounted, stopped and removed when the object
// goes away. Mounting needs root and, but for tmpfs, /dev/fuse and the Debian packages scripts/setup.sh installs: where
// any of it is missing, Mounted() is false and Why() says what, for the test to say so in its output.

#include "tests/support/temp_dir.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace quorrin::testing {

enum class VolumeKind { ExFat, Fat32, Ntfs, Sshfs, Tmpfs };

// The kind's name as tests print it: "exFAT", "FAT32", "NTFS", "sshfs", "tmpfs".
const char* VolumeName(VolumeKind kind);

class MountedVolume {
public:
    // Mounts a fresh, empty file system of the kind (of `megabytes`, FAT32 of 2.1 GB at least; sshfs shares a folder
    // of this machine) in a temporary folder of its own.
    explicit MountedVolume(VolumeKind kind, int megabytes = 64);
    ~MountedVolume();
    MountedVolume(const MountedVolume&) = delete;
    MountedVolume& operator=(const MountedVolume&) = delete;

    bool Mounted() const { return mounted_; }
    // Why it could not be mounted ("needs root", "/dev/fuse is missing", "mkfs.exfat is not installed", ...).
    const std::string& Why() const { return why_; }
    // The mounted folder, without a trailing separator.
    const std::string& Path() const { return mountPoint_; }
    VolumeKind Kind() const { return kind_; }

    // Makes the file system read-only (tmpfs only): false when it could not.
    bool MakeReadOnly();

private:
    bool Run(const std::string& program, const std::vector<std::string>& arguments, std::string* out = nullptr);
    bool MakeImage(int megabytes);
    bool StartSshServer();
    bool IsMountPoint() const;

    VolumeKind kind_;
    TempDir scratch_;
    std::string mountPoint_;
    std::string image_;
    std::string loopDevice_;
    pid_t sshServer_ = -1;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace quorrin::testing
