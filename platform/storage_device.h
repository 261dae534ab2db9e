#pragma once
// What kind of disk holds a file: whether reading it in several places at once makes the disk seek.

#include <string>

namespace quorrin {

enum class DiskKind {
    Rotating,     // a disk that says it rotates
    NotRotating,  // one that says it does not (flash, memory)
    // No block device of its own (network, memory and pooled file systems), a virtual disk (virtio, Xen), which says
    // it rotates whatever holds it on the host, or a path that cannot be looked at.
    Unknown,
};

// The kind of disk that holds the existing file or folder at path, as the kernel's block layer tells it below `sysfs`
// (the mounted sysfs; another folder of the same shape for tests): the queue/rotational of the device that holds the
// file system, or of the disk that holds that partition.
DiskKind DiskKindOf(const std::string& path, const std::string& sysfs = "/sys");

// Whether every call on the file system that holds the existing file or folder at path waits for a round trip to
// another machine or program: a network share (NFS, SMB, sshfs), or any file system served by a program of its own
// (FUSE). Work there is bound by those waits, not by the processor. False for a local disk or memory, and for a path
// that cannot be looked at. On Windows: a remote drive.
bool IsLatencyBound(const std::string& path);

}  // namespace quorrin
