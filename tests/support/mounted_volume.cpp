/*
 * Builds a real file system in a scratch folder, mounts it on a subfolder and takes it down again.
 * The constructor runs a chain of checks and outside programs for the chosen kind; a step that
 * fails ends the chain and leaves its reason in why_. Success of the programs is not enough: the
 * mount point must also lie on another device than its parent folder. The destructor works from
 * what was left behind (the live mount, loopDevice_ and sshServer_), so it also clears up when the
 * chain broke off half way.
 */
#include "tests/support/mounted_volume.h"

#include "tests/support/program_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace quorrin::testing {
namespace {

namespace fs = std::filesystem;

bool Installed(const std::string& program) { return ::access(program.c_str(), X_OK) == 0; }

// A port on 127.0.0.1 that nothing listens on now.
int FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // sin_port is still 0 here, so bind lets the kernel pick an unused port and getsockname reads
    // back which one. The result stays 0 when one of these calls fails.
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (probe >= 0) {
        ::close(probe);
    }
    return port;
}

// True once a TCP connection completes, which shows that something listens on the port; no data is
// sent.
bool Accepts(int port)
{
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = client >= 0 && ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (client >= 0) {
        ::close(client);
    }
    return connected;
}

}  // namespace

const char* VolumeName(VolumeKind kind)
{
    switch (kind) {
        case VolumeKind::ExFat:
            return "exFAT";
        case VolumeKind::Fat32:
            return "FAT32";
        case VolumeKind::Ntfs:
            return "NTFS";
        case VolumeKind::Sshfs:
            return "sshfs";
        case VolumeKind::Tmpfs:
            return "tmpfs";
    }
    return "?";
}

// Turns a non-zero status into a text in why_ with the program, the status and both outputs,
// errors first. `out` is written only on success.
bool MountedVolume::Run(const std::string& program, const std::vector<std::string>& arguments, std::string* out)
{
    TempDir output;
    const ProgramOutcome outcome = RunProgram(program, arguments, output);
    if (outcome.status != 0) {
        why_ = program + " failed (" + std::to_string(outcome.status) + "): " + outcome.err + outcome.out;
        return false;
    }
    if (out != nullptr) {
        *out = outcome.out;
    }
    return true;
}

// Sets the length of an empty file without writing data, so the image takes little room where
// sparse files are supported. The shift turns megabytes into bytes: 64 << 20 is 67,108,864.
bool MountedVolume::MakeImage(int megabytes)
{
    image_ = scratch_.Text() + "/volume.img";
    std::ofstream(image_, std::ios::binary).close();
    std::error_code error;
    fs::resize_file(image_, static_cast<std::uintmax_t>(megabytes) << 20, error);
    if (error) {
        why_ = "cannot make the image: " + error.message();
        return false;
    }
    return true;
}

// A mounted file system has a device number of its own, while a plain subfolder shares its
// parent's. A failed stat counts as not mounted.
bool MountedVolume::IsMountPoint() const
{
    struct stat point {};
    struct stat parent {};
    return ::stat(mountPoint_.c_str(), &point) == 0 && ::stat(scratch_.Text().c_str(), &parent) == 0 &&
           point.st_dev != parent.st_dev;
}

// Makes a host key and a client key, accepts just the client's public key for login, starts sshd
// on a free loopback port and mounts the share folder through sshfs. The programs are called by
// fixed paths, so the constructor checks that they are installed first.
bool MountedVolume::StartSshServer()
{
    const std::string keys = scratch_.Text() + "/ssh";
    fs::create_directories(keys);
    if (!Run("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", keys + "/host"}) ||
        !Run("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", keys + "/client"})) {
        return false;
    }
    fs::copy_file(keys + "/client.pub", keys + "/authorized_keys");
    const int port = FreePort();
    {
        // The block closes the stream, so the whole configuration is written out before sshd reads
        // it.
        std::ofstream config(keys + "/sshd_config");
        config << "ListenAddress 127.0.0.1\nPort " << port << "\nHostKey " << keys << "/host\n"
               << "AuthorizedKeysFile " << keys << "/authorized_keys\n"
               << "PasswordAuthentication no\nKbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
               << "StrictModes no\nUsePAM no\nPidFile none\nSubsystem sftp internal-sftp\n";
    }
    // The server's privilege separation wants its empty folder.
    fs::create_directories("/run/sshd");
    const std::string config = keys + "/sshd_config";
    const std::string log = keys + "/sshd.log";
    // -D keeps sshd in the foreground, so the spawned pid stays the server's own and the
    // destructor can stop it. -e sends its messages to standard error, which goes to the log file.
    std::vector<std::string> words = {"/usr/sbin/sshd", "-D", "-e", "-f", config};
    std::vector<char*> argv;
    // argv only borrows the strings' buffers, so `words` must stay alive and unchanged until the
    // spawn.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int started = posix_spawn(&sshServer_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        // A failed posix_spawn leaves the pid unspecified; -1 keeps the destructor from signalling
        // some other process.
        sshServer_ = -1;
        why_ = "sshd did not start";
        return false;
    }
    // Waits about 5 seconds at most (250 tries, 20 ms apart) for the server to listen. If it never
    // does, the loop just ends and the sshfs call below is left to report the failure.
    for (int attempt = 0; attempt < 250 && !Accepts(port); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string share = scratch_.Text() + "/share";
    fs::create_directories(share);
    return Run("/usr/bin/sshfs", {"-p", std::to_string(port), "-o",
                                  "IdentityFile=" + keys +
                                      "/client,StrictHostKeyChecking=no,"
                                      "UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR",
                                  "root@127.0.0.1:" + share, mountPoint_});
}

// The folder is made before the checks, so Path() names an existing folder even when nothing is
// mounted. A test must look at Mounted() first, or its files land on the scratch folder's own file
// system.
MountedVolume::MountedVolume(VolumeKind kind, int megabytes) : kind_(kind)
{
    mountPoint_ = scratch_.Text() + "/mnt";
    fs::create_directories(mountPoint_);
    if (::geteuid() != 0) {
        why_ = "mounting needs root";
        return;
    }
    // The kernel serves tmpfs itself, without FUSE.
    if (kind != VolumeKind::Tmpfs && ::access("/dev/fuse", R_OK | W_OK) != 0) {
        why_ = "/dev/fuse is missing";
        return;
    }
    const auto need = [this](const char* program) {
        if (!Installed(program)) {
            why_ = std::string(program) + " is not installed (scripts/setup.sh installs it)";
            return false;
        }
        return true;
    };
    bool ready = false;
    switch (kind) {
        case VolumeKind::ExFat:
            // && stops at the first failure, so each step can count on the ones before it and why_
            // keeps the failed step's message.
            ready = need("/usr/sbin/mkfs.exfat") && need("/usr/sbin/mount.exfat-fuse") && need("/usr/sbin/losetup") &&
                    MakeImage(megabytes) && Run("/usr/sbin/mkfs.exfat", {image_}) &&
                    Run("/usr/sbin/losetup", {"--find", "--show", image_}, &loopDevice_);
            // losetup ends the device name with a line break, which would spoil the path for the
            // mount and for the later detach. Without a device the string is empty and the loop
            // does nothing.
            while (!loopDevice_.empty() && (loopDevice_.back() == '\n' || loopDevice_.back() == ' ')) {
                loopDevice_.pop_back();
            }
            // exFAT through FUSE wants a block device: the image on a loop device, as a card in a reader.
            ready = ready && Run("/usr/sbin/mount.exfat-fuse", {loopDevice_, mountPoint_});
            break;
        case VolumeKind::Fat32:
            // fusefat loses a new folder entry whose name's entries cross from one cluster of the folder into
            // the next (the file it just made cannot be found), so the run's copy fails at that name. Which name
            // lands there hangs on the order the run's jobs place files in, which made the tests fail now and then.
            // The kernel's FAT driver has no such fault. Clusters of 32 KB hold 1,024 entries, more than any test's
            // folder takes; FAT32 needs 65,525 of them, so the (sparse) image is 2.1 GB at least.
            ready = need("/usr/sbin/mkfs.vfat") && need("/usr/bin/fusefat") && MakeImage(std::max(megabytes, 2100)) &&
                    Run("/usr/sbin/mkfs.vfat", {"-F", "32", "-s", "64", image_}) &&
                    // One request at a time, as the kernel's FAT driver serves a folder.
                    Run("/usr/bin/fusefat", {"-s", "-o", "rw+", image_, mountPoint_});
            break;
        case VolumeKind::Ntfs:
            // -F makes mkntfs accept a plain file in place of a block device, and -f skips filling
            // the volume with zeros.
            ready = need("/usr/sbin/mkntfs") && need("/usr/bin/ntfs-3g") && MakeImage(megabytes) &&
                    Run("/usr/sbin/mkntfs", {"-F", "-f", "-q", image_}) &&
                    Run("/usr/bin/ntfs-3g", {image_, mountPoint_});
            break;
        case VolumeKind::Sshfs:
            ready = need("/usr/sbin/sshd") && need("/usr/bin/sshfs") && need("/usr/bin/ssh-keygen") && StartSshServer();
            break;
        case VolumeKind::Tmpfs: {
            const std::string size = "size=" + std::to_string(megabytes) + "m";
            ready = ::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, size.c_str()) == 0;
            if (!ready) {
                why_ = std::string("mount tmpfs failed: ") + std::strerror(errno);
            }
            break;
        }
    }
    mounted_ = ready && IsMountPoint();
    if (ready && !mounted_) {
        why_ = std::string(VolumeName(kind)) + " did not show up as a mount";
    }
}

// Remounts the same tmpfs with the read-only flag, so files written earlier stay readable. The
// kernel refuses while a file there is open for writing.
bool MountedVolume::MakeReadOnly()
{
    return kind_ == VolumeKind::Tmpfs && mounted_ &&
           ::mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// The mount goes first, since the loop device or sshd may still serve it; scratch_ is a member and
// so is destroyed only after this body.
MountedVolume::~MountedVolume()
{
    if (IsMountPoint()) {
        // A file still open by the test's programs keeps the mount busy for a moment.
        bool unmounted = false;
        // Fifty tries 20 ms apart give about a second. After that MNT_DETACH takes the mount out
        // of the tree at once, and the kernel finishes when its last user is gone.
        for (int attempt = 0; attempt < 50 && !unmounted; ++attempt) {
            unmounted = ::umount2(mountPoint_.c_str(), 0) == 0;
            if (!unmounted) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (!unmounted) {
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
        }
    }
    if (!loopDevice_.empty()) {
        TempDir output;
        RunProgram("/usr/sbin/losetup", {"--detach", loopDevice_}, output);
    }
    // Waiting after SIGTERM reaps the child and makes sure the server has ended before its key
    // folder goes.
    if (sshServer_ > 0) {
        ::kill(sshServer_, SIGTERM);
        int status = 0;
        ::waitpid(sshServer_, &status, 0);
    }
}

}  // namespace quorrin::testing
