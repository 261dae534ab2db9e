#include "platform/file_system.h"

#include "platform/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace quorrin {

namespace {

bool IsValidPath(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

constexpr std::string_view kTemporaryLead = ".quorrin-";
constexpr std::string_view kTemporaryEnd = ".tmp";

// A short tag of this machine's name, so that a temporary another machine left on a shared folder is told from one of
// a process here.
std::string HostTag()
{
    static const std::string tag = [] {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        std::uint32_t hash = 2166136261u;  // FNV-1a
        for (const char* c = host; *c != '\0'; ++c) {
            hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
        }
        char text[16];
        std::snprintf(text, sizeof text, "h%08x", hash);
        return std::string(text);
    }();
    return tag;
}

// A name for a temporary entry that no other call in this or another process uses at the same time (a clash is
// still caught by O_EXCL or EEXIST and a fresh name is drawn): ".quorrin-<host tag>-<pid>-<count>-<time>.tmp".
std::string TemporaryName()
{
    static std::atomic<unsigned long long> counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char name[96];
    std::snprintf(name, sizeof name, "%s%s-%ld-%llx-%lx%s", kTemporaryLead.data(), HostTag().c_str(),
                  static_cast<long>(getpid()), counter.fetch_add(1), static_cast<unsigned long>(now.tv_nsec),
                  kTemporaryEnd.data());
    return name;
}

// Makes a new hidden temporary file in the folder, open for writing, with a name no other call uses; its name in
// `name`. Not open, with errno set, when none can be made.
FileDescriptor CreateHiddenFile(int folderFd, mode_t mode, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName();
        FileDescriptor file(openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (file.IsOpen() || errno != EEXIST) {
            return file;
        }
    }
    return FileDescriptor();
}

// Whether a refused change of permission bits means only that the file system keeps none (FAT and exFAT cards refuse
// it in several ways); the copy is still good.
bool KeepsNoPermissions(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

// Writes all of `size` bytes, resuming after interrupted or partial writes.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies everything of `from`, from its start to its end, into `to` (at its current offset), whatever the read
// position of `from` (the caller may have read it before). The kernel copies in place where it can (no trip
// through user memory, and reflinks or server-side copies where the file system offers them); wherever it declines
// (across file systems, file systems without support, old kernels), reads and writes take over from the offset
// reached. `expectedSize` is the size the source had when it was opened: once that much is copied the kernel is
// not asked again. `copied` receives how many bytes the copy holds.
bool CopyContent(int from, int to, std::int64_t expectedSize, std::int64_t& copied)
{
    off_t offset = 0;
    while (offset < expectedSize) {
        const ssize_t copied = copy_file_range(from, &offset, to, nullptr, std::size_t{1} << 30, 0);
        if (copied > 0) {
            continue;
        }
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        // End of file, or the kernel declined; some file systems also report 0 before the end, so the read
        // below is what confirms the end.
        break;
    }
    // Once the kernel has copied the size the source had, the status check after the copy (FillCopy) tells
    // whether the source still ends there; no read needs to confirm it.
    if (expectedSize > 0 && offset >= expectedSize) {
        copied = offset;
        return true;
    }
    // Here the kernel declined (or the file looks empty): reads copy the rest. A small buffer on the stack serves
    // the read that finds the end, and the large one is made only when there is data left to copy by hand. Where
    // the source's size says there is (the kernel declined from the start: across file systems), the large one
    // serves from the first read: a share answers every write, and a small one first would cost one more.
    constexpr std::size_t bufferSize = 256 * 1024;
    char confirm[4096];
    std::unique_ptr<char[]> large;
    char* buffer = confirm;
    std::size_t size = sizeof confirm;
    if (offset < expectedSize) {
        large = std::make_unique_for_overwrite<char[]>(bufferSize);
        buffer = large.get();
        size = bufferSize;
    }
    for (;;) {
        const ssize_t got = pread(from, buffer, size, offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            copied = offset;
            return true;
        }
        if (!WriteAll(to, buffer, static_cast<std::size_t>(got))) {
            return false;
        }
        offset += got;
        if (!large) {
            large = std::make_unique_for_overwrite<char[]>(bufferSize);
            buffer = large.get();
            size = bufferSize;
        }
    }
}

// Copies the data of a sparse source (one that holds less on the disk than its size) piece by piece, leaving its
// holes as holes where the target's file system keeps them (elsewhere the final size fills them with zeros).
bool CopySparseContent(int from, int to, std::int64_t size)
{
    off_t data = 0;
    while (data < size) {
        data = lseek(from, data, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                break;  // only a hole is left
            }
            return false;
        }
        off_t hole = lseek(from, data, SEEK_HOLE);
        if (hole < 0) {
            return false;
        }
        hole = std::min<off_t>(hole, size);
        if (lseek(to, data, SEEK_SET) < 0) {
            return false;
        }
        off_t offset = data;
        while (offset < hole) {
            const ssize_t copied =
                copy_file_range(from, &offset, to, nullptr, static_cast<std::size_t>(hole - offset), 0);
            if (copied > 0) {
                continue;
            }
            if (copied < 0 && errno == EINTR) {
                continue;
            }
            // Declined: reads and writes take over for this piece.
            char buffer[64 * 1024];
            const ssize_t got =
                pread(from, buffer, static_cast<std::size_t>(std::min<off_t>(hole - offset, sizeof buffer)), offset);
            if (got <= 0) {
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got == 0) {
                    errno = EAGAIN;  // the source ended before its size: it changed while it was read
                }
                return false;
            }
            if (!WriteAll(to, buffer, static_cast<std::size_t>(got))) {
                return false;
            }
            offset += got;
        }
        data = hole;
    }
    return ftruncate(to, size) == 0;
}

// When a copy is given its times: on the open file, or by its name once it has it (some FUSE file systems, FAT's among
// them, stamp a written file with the time it is closed or renamed, whatever it was given before).
enum class TimesWhen { OnTheOpenFile, AfterClosing };

// The source's times as futimens and utimensat take them.
struct CopyTimes {
    timespec times[2];
    explicit CopyTimes(const FileStatus& source)
        : times{{source.lastAccessSeconds, source.lastAccessNanoseconds},
                {source.lastWriteSeconds, source.lastWriteNanoseconds}}
    {
    }
};

// Which file a copy is: its device and inode, kept through its publishing (a link or a rename of it).
struct CopyIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// Fills the temporary file `to` with the source's content and attributes (the times only OnTheOpenFile); `made`, when
// given, receives which file the copy is.
bool FillCopy(int from, const FileStatus& source, int to, CopyDurability durability,
              TimesWhen timesWhen = TimesWhen::OnTheOpenFile, CopyIdentity* made = nullptr)
{
    // The copy's own status is read before it is written to: on a share the status that came with making it answers,
    // where after the writes it would cost a round trip. Its size is then the count of bytes copied.
    struct stat copied {};
    if (fstat(to, &copied) != 0) {
        return false;
    }
    // A file that takes nothing at all on the disk is rather one whose file system counts no blocks.
    const bool sparse = source.allocatedBytes > 0 && source.allocatedBytes < source.size;
    std::int64_t copiedSize = source.size;  // a sparse copy ends truncated to the size
    if (!(sparse ? CopySparseContent(from, to, source.size) : CopyContent(from, to, source.size, copiedSize))) {
        return false;
    }
    // A source that was cut short, grew or was rewritten while it was read gave a copy of neither its old nor
    // its new content: no copy at all is better than that one.
    struct stat sourceAfter {};
    if (fstat(from, &sourceAfter) != 0) {
        return false;
    }
    if (sourceAfter.st_size != source.size || sourceAfter.st_mtim.tv_sec != source.lastWriteSeconds ||
        sourceAfter.st_mtim.tv_nsec != source.lastWriteNanoseconds || copiedSize != source.size) {
        errno = EAGAIN;
        return false;
    }
    if (made != nullptr) {
        *made = {copied.st_dev, copied.st_ino};
    }
    // The permission bits only: a set-user-ID, set-group-ID or sticky bit would make the copy, owned by whoever
    // runs the program, run with that user's rights. File systems without Unix permissions (FAT on a memory
    // card) refuse the mode; the copy is still good. A copy made with the bits already has them.
    if ((copied.st_mode & 0777) != source.permissions && fchmod(to, source.permissions) != 0 &&
        !KeepsNoPermissions(errno)) {
        return false;
    }
    // Last, so that no write comes after it and moves the time again.
    if (timesWhen == TimesWhen::OnTheOpenFile && futimens(to, CopyTimes(source).times) != 0) {
        return false;
    }
    return durability == CopyDurability::Ordinary || fsync(to) == 0;
}

void SyncFolder(int folderFd)
{
    // The folder is open only as a path; a flush needs a real descriptor.
    const FileDescriptor readable(openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.IsOpen()) {
        fsync(readable.Get());
    }
}

enum class Outcome { Done, Failed, Unsupported };

// Gives the complete unnamed file its name. A new target is linked in one step (a target that appeared in the
// meantime makes the link fail); an existing one is replaced by renaming a second, hidden link over it.
Outcome PublishUnnamed(int tmpFd, int folderFd, const std::string& base, bool failIfExists)
{
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", tmpFd);
    // A process allowed to link a descriptor directly (CAP_DAC_READ_SEARCH) does so: it spares the walk through /proc.
    // Whether it is allowed is found out once; the kernel says ENOENT where it is not.
    static std::atomic<bool> mayLinkDirectly{true};
    const auto linkAs = [&](const std::string& name) {
        const bool triedDirectly = mayLinkDirectly.load(std::memory_order_relaxed);
        if (triedDirectly) {
            if (linkat(tmpFd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) {
                return true;
            }
            if (errno != ENOENT && errno != EPERM && errno != EINVAL) {
                return false;
            }
        }
        if (linkat(AT_FDCWD, procPath, folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (triedDirectly) {
                mayLinkDirectly.store(false, std::memory_order_relaxed);  // ENOENT meant: not allowed
            }
            return true;
        }
        if (errno == EEXIST) {
            return false;
        }
        // Without /proc the descriptor can be linked directly, where the process is allowed to.
        return linkat(tmpFd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0;
    };
    if (linkAs(base)) {
        return Outcome::Done;
    }
    if (errno != EEXIST) {
        return errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP ? Outcome::Unsupported : Outcome::Failed;
    }
    if (failIfExists) {
        return Outcome::Failed;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden = TemporaryName();
        if (!linkAs(hidden)) {
            if (errno == EEXIST) {
                continue;
            }
            return Outcome::Failed;
        }
        if (renameat(folderFd, hidden.c_str(), folderFd, base.c_str()) == 0) {
            return Outcome::Done;
        }
        int saved = errno;
        unlinkat(folderFd, hidden.c_str(), 0);
        errno = saved;
        return Outcome::Failed;
    }
    return Outcome::Failed;
}

// Whether a refused call means that the file system cannot do it at all (rather than that this one failed).
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// What a file system was found to refuse: remembered for each device while the process runs, so that a share, where
// every refused call costs a round trip, is not asked again for every file.
enum Refuses : unsigned { kNoReplaceRename = 1, kLinks = 2 };

class RefusalsByDevice {
public:
    bool Has(dev_t device, Refuses what)
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [known, refused] : known_) {
            if (known == device) {
                return (refused & what) != 0;
            }
        }
        return false;
    }
    void Add(dev_t device, Refuses what)
    {
        const std::lock_guard lock(mutex_);
        for (auto& [known, refused] : known_) {
            if (known == device) {
                refused |= what;
                return;
            }
        }
        known_.emplace_back(device, what);
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<dev_t, unsigned>> known_;
};

RefusalsByDevice& Refusals()
{
    static RefusalsByDevice refusals;
    return refusals;
}

// Gives a complete hidden temporary file the target name without replacing an existing target: in one step where the
// file system can (a no-replace rename, or a hard link), else by a rename once the name is seen free (exFAT and FAT
// have neither). Only another program could take the name between the look and the rename: this program's own
// placements of one name are made one after the other. A taken name fails with EEXIST. `device` is the one the folder
// lies on (what it refuses is remembered).
bool RenameNoReplace(int folderFd, const std::string& from, const std::string& to, dev_t device)
{
    if (!Refusals().Has(device, kNoReplaceRename)) {
        if (renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (!Unsupported(errno)) {
            return false;
        }
        Refusals().Add(device, kNoReplaceRename);
    }
    if (!Refusals().Has(device, kLinks)) {
        if (linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) == 0) {
            unlinkat(folderFd, from.c_str(), 0);
            return true;
        }
        if (!Unsupported(errno) && errno != EPERM) {
            return false;
        }
        Refusals().Add(device, kLinks);
    }
    // A FAT driver in user space (fusefat) now and then refuses a rename of a long name with EPERM on a loaded
    // machine: such a refusal is asked again a few times, the name looked at each time, before it counts.
    for (int attempt = 0;; ++attempt) {
        struct stat held {};
        if (fstatat(folderFd, to.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return false;
        }
        if (errno != ENOENT) {
            return false;
        }
        if (renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0) {
            return true;
        }
        if (errno != EPERM || attempt == 3) {
            return false;
        }
    }
}

// The copy for file systems that cannot make unnamed files: a hidden named file, removed on every failure.
bool CopyThroughHiddenFile(int from, const FileStatus& sourceInfo, int folderFd, const std::string& base,
                           bool failIfExists, CopyDurability durability, CopyIdentity* made)
{
    // With the source's permission bits from the start: where the umask keeps them, none need setting.
    std::string hidden;
    FileDescriptor tmp = CreateHiddenFile(folderFd, sourceInfo.permissions, hidden);
    if (!tmp.IsOpen()) {
        return false;
    }
    // The times go on last, by the name the copy is given: the file systems that need this route are the ones that
    // may stamp a file with the time it is closed or renamed (FAT's through FUSE). A failed close is a failed write (a
    // share that could not flush). Should the times not take, the copy is still whole, and the next run renews them.
    CopyIdentity copy;
    const bool published = FillCopy(from, sourceInfo, tmp.Get(), durability, TimesWhen::AfterClosing, &copy) &&
                           close(tmp.Release()) == 0 &&
                           (failIfExists ? RenameNoReplace(folderFd, hidden, base, copy.device)
                                         : renameat(folderFd, hidden.c_str(), folderFd, base.c_str()) == 0);
    if (published) {
        utimensat(folderFd, base.c_str(), CopyTimes(sourceInfo).times, AT_SYMLINK_NOFOLLOW);
        if (made != nullptr) {
            *made = copy;
        }
    } else {
        const int saved = errno;
        unlinkat(folderFd, hidden.c_str(), 0);
        errno = saved;
    }
    return published;
}

// Splits a target into its folder and its last component; false for a target without a file name.
bool SplitTarget(const std::string& target, std::string& folder, std::string& base)
{
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        base = target;
    } else {
        folder = slash == 0 ? std::string("/") : target.substr(0, slash);
        base = target.substr(slash + 1);
    }
    return !base.empty() && base != "." && base != "..";
}

// Fills the unnamed file `tmp` and gives it its name (`name` relative to `folderFd`).
Outcome CopyThroughUnnamedFile(int from, const FileStatus& sourceInfo, int tmp, int folderFd, const std::string& name,
                               bool failIfExists, CopyDurability durability, CopyIdentity* made = nullptr)
{
    if (!FillCopy(from, sourceInfo, tmp, durability, TimesWhen::OnTheOpenFile, made)) {
        return Outcome::Failed;
    }
    return PublishUnnamed(tmp, folderFd, name, failIfExists);
}

// Whether an unnamed file failed to open because the file system cannot make one (old kernels say EISDIR).
bool UnnamedFilesUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// False, with ENOSPC, for a large file that the disk of `folder` has no room for, before anything is written: a copy
// that would only fill the disk up and fail. Small files are not looked at (a network share answers each look).
bool HasRoomFor(const std::string& folder, const FileStatus& source)
{
    constexpr std::int64_t kWorthALook = std::int64_t{4} << 20;
    const bool sparse = source.allocatedBytes > 0 && source.allocatedBytes < source.size;
    const std::int64_t needed = sparse ? source.allocatedBytes : source.size;
    if (needed < kWorthALook) {
        return true;
    }
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) != 0 || disk.f_blocks == 0) {
        return true;  // nothing known: the copy finds out
    }
    const auto available = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    if (static_cast<unsigned long long>(needed) > available) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// Copies the open regular file `from` to `target`; see CopyFileKeepingTimes. `made`, when given, receives which file
// the copy is.
bool CopyOpenFile(int from, const FileStatus& sourceInfo, const std::string& target, bool failIfExists,
                  CopyDurability durability, bool mayUseUnnamedFile = true, CopyIdentity* made = nullptr)
{
    std::string folder;
    std::string base;
    if (!SplitTarget(target, folder, base)) {
        errno = EINVAL;
        return false;
    }
    if (!HasRoomFor(folder, sourceInfo)) {
        return false;
    }
    // An unnamed file vanishes by itself if the process dies before it is linked: nothing to clean up. It is made
    // with the source's permission bits (no one can open it by a name meanwhile), so that usually none need setting.
    const mode_t mode = sourceInfo.permissions;
    // A new copy's usual way names its folder by path: no descriptor of the folder is opened and closed for every
    // file. Replacing, flushing and the hidden-file way work on the open folder below.
    if (mayUseUnnamedFile && failIfExists && durability == CopyDurability::Ordinary) {
        const FileDescriptor tmp(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (tmp.IsOpen()) {
            const Outcome outcome =
                CopyThroughUnnamedFile(from, sourceInfo, tmp.Get(), AT_FDCWD, target, true, durability, made);
            if (outcome != Outcome::Unsupported) {
                return outcome == Outcome::Done;
            }
            mayUseUnnamedFile = false;
        } else if (UnnamedFilesUnsupported(errno)) {
            mayUseUnnamedFile = false;
        }
    }
    const FileDescriptor folderFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.IsOpen()) {
        return false;
    }
    // A target that exists already is found out only when the complete copy is to be linked (no look before, which
    // would be a second one: the callers that want to spare the copy look themselves).
    bool copied = false;
    if (mayUseUnnamedFile) {
        const FileDescriptor tmp(openat(folderFd.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (tmp.IsOpen()) {
            const Outcome outcome = CopyThroughUnnamedFile(from, sourceInfo, tmp.Get(), folderFd.Get(), base,
                                                           failIfExists, durability, made);
            if (outcome == Outcome::Failed) {
                return false;
            }
            copied = outcome == Outcome::Done;
        }
    }
    if (!copied) {
        copied = CopyThroughHiddenFile(from, sourceInfo, folderFd.Get(), base, failIfExists, durability, made);
    }
    if (copied && durability == CopyDurability::Flushed) {
        SyncFolder(folderFd.Get());
    }
    return copied;
}

bool SameContentState(const FileStatus& a, const FileStatus& b)
{
    return a.IsSameFileAs(b) && a.size == b.size && a.lastWriteSeconds == b.lastWriteSeconds &&
           a.lastWriteNanoseconds == b.lastWriteNanoseconds;
}

std::atomic<detail::ReadBackHook> readBackHook{nullptr};

// Flushes the folder at path (its new entries reach the disk); true also where the file system flushes no folders.
bool FlushFolder(const std::string& path)
{
    const FileDescriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) {
        return false;
    }
    return fsync(folder.Get()) == 0 || Unsupported(errno) || errno == EROFS;
}

// The folder above a path's last component ("/" above "/a").
std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Flushes `folder` and each level above it up to `newFrom` in its parent: the new folders on a copy's way, so that a
// crash of the machine cannot take its path away once its source is gone. Nothing above `folder` where `newFrom` is
// empty or not on its path.
bool FlushNewFolders(const std::string& folder, std::string newFrom)
{
    if (!FlushFolder(folder)) {
        return false;
    }
    while (newFrom.size() > 1 && newFrom.back() == '/') {
        newFrom.pop_back();
    }
    if (newFrom.empty() || (folder != newFrom && !folder.starts_with(newFrom + '/'))) {
        return true;
    }
    for (std::string level = folder;; level = ParentOf(level)) {
        if (!FlushFolder(ParentOf(level))) {
            return false;
        }
        if (level.size() <= newFrom.size()) {
            return true;
        }
    }
}

enum class ReadBack { Same, Differs, Replaced, Unreadable };

// Reads the copy at `target`, which was made as the file `copy` and flushed, back from its disk and compares it with
// the open source byte for byte.
ReadBack ReadBackCopy(const FileDescriptor& from, std::int64_t size, const std::string& target,
                      const CopyIdentity& copy)
{
    const FileDescriptor back(OpenForReading(target, true));
    struct stat info {};
    if (!back.IsOpen() || fstat(back.Get(), &info) != 0) {
        return errno == ENOENT || errno == ELOOP ? ReadBack::Replaced : ReadBack::Unreadable;
    }
    // A FUSE file system or a share may number a file anew once the kernel has let go of it (sshfs does), so another
    // number is no proof of another file. A file under another number stands for the copy only if it holds the
    // source's content and is on its disk; otherwise it is someone else's and is left alone.
    const bool sameNumber = info.st_dev == copy.device && info.st_ino == copy.inode;
    if (!sameNumber && fsync(back.Get()) != 0) {
        return ReadBack::Replaced;
    }
    // The copy's pages are clean since its flush: dropping them from the cache makes the reads below come from the
    // disk, where the file system lets them go (a network share or a FUSE file system answers them itself).
    posix_fadvise(back.Get(), 0, 0, POSIX_FADV_DONTNEED);
    switch (CompareFileContents(from, back, size)) {
        case ContentMatch::Same:
            return ReadBack::Same;
        case ContentMatch::Differs:
            return sameNumber ? ReadBack::Differs : ReadBack::Replaced;
        case ContentMatch::Unreadable:
            break;
    }
    return ReadBack::Unreadable;
}

// Removes the entry at path when it is the file `copy` still.
void RemoveCopy(const std::string& path, const CopyIdentity& copy)
{
    const int saved = errno;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && info.st_dev == copy.device && info.st_ino == copy.inode) {
        unlink(path.c_str());
    }
    errno = saved;
}

// The move across file systems, from a folder whose entries cannot be removed, or of a link: a flushed copy under
// no-replace, read back and compared; the new folders on its way flushed; then the source is removed, but only when it
// is still the very entry that was copied and unchanged since. A source that cannot be removed then (a write-protected
// card) keeps its copy: `details.originalKeptBecause` tells why.
bool MoveByCopying(const std::string& source, const std::string& target, MoveDetails& details)
{
    details.byCopy = true;
    FileStatus entryBefore;
    if (!StatusOfEntry(source, entryBefore)) {
        return false;
    }
    const FileDescriptor from(OpenForReading(source));
    FileStatus contentBefore;
    if (!from.IsOpen() || !StatusOfOpenFile(from, contentBefore)) {
        return false;
    }
    if (entryBefore.kind == FileStatus::Kind::Directory || contentBefore.kind != FileStatus::Kind::Regular) {
        errno = contentBefore.kind == FileStatus::Kind::Directory ? EISDIR : EINVAL;
        return false;
    }
    CopyIdentity copy;
    if (!CopyOpenFile(from.Get(), contentBefore, target, true, CopyDurability::Flushed, true, &copy)) {
        return false;
    }
    const auto giveUp = [&](std::error_code why) {
        RemoveCopy(target, copy);
        details.failure = why;
        return false;
    };
    if (const detail::ReadBackHook hook = readBackHook.load()) {
        hook(target);
    }
    switch (ReadBackCopy(from, contentBefore.size, target, copy)) {
        case ReadBack::Same:
            break;
        case ReadBack::Differs:
            return giveUp(MakeErrorCode(FileProblem::CopyDiffers));
        case ReadBack::Replaced:
            details.failure = MakeErrorCode(FileProblem::TargetReplaced);
            return false;
        case ReadBack::Unreadable:
            return giveUp({errno, std::generic_category()});
    }
    if (!FlushNewFolders(ParentOf(target), details.newFoldersFrom)) {
        return giveUp({errno, std::generic_category()});
    }
    FileStatus contentAfter;
    FileStatus entryAfter;
    const bool unchanged = StatusOfOpenFile(from, contentAfter) && SameContentState(contentBefore, contentAfter) &&
                           StatusOfEntry(source, entryAfter) && entryBefore.IsSameFileAs(entryAfter);
    if (!unchanged) {
        // The source changed while it was copied: it stays, and the copy made for the move goes.
        return giveUp({EBUSY, std::generic_category()});
    }
    if (unlink(source.c_str()) != 0) {
        details.originalKeptBecause = errno;  // the copy is whole and the original untouched: both stay
    }
    return true;
}

FileStatus::Kind KindOf(unsigned mode)
{
    return S_ISREG(mode)                    ? FileStatus::Kind::Regular
           : S_ISDIR(mode)                  ? FileStatus::Kind::Directory
           : S_ISLNK(mode)                  ? FileStatus::Kind::Link
           : S_ISFIFO(mode)                 ? FileStatus::Kind::Fifo
           : S_ISCHR(mode) || S_ISBLK(mode) ? FileStatus::Kind::Device
           : S_ISSOCK(mode)                 ? FileStatus::Kind::Socket
                                            : FileStatus::Kind::Other;
}

void FillStatus(const struct stat& info, FileStatus& status)
{
    status.kind = KindOf(info.st_mode);
    status.device = info.st_dev;
    status.inode = info.st_ino;
    status.size = info.st_size;
    status.allocatedBytes = static_cast<std::int64_t>(info.st_blocks) * 512;
    status.permissions = info.st_mode & 0777;
    status.lastWriteSeconds = info.st_mtim.tv_sec;
    status.lastWriteNanoseconds = info.st_mtim.tv_nsec;
    status.lastAccessSeconds = info.st_atim.tv_sec;
    status.lastAccessNanoseconds = info.st_atim.tv_nsec;
    status.creationSeconds = status.lastWriteSeconds;  // no birth time without statx
}

void FillStatus(const struct statx& info, FileStatus& status)
{
    status.kind = KindOf(info.stx_mode);
    status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    status.inode = info.stx_ino;
    status.size = static_cast<std::int64_t>(info.stx_size);
    status.allocatedBytes =
        (info.stx_mask & STATX_BLOCKS) != 0 ? static_cast<std::int64_t>(info.stx_blocks) * 512 : status.size;
    status.permissions = info.stx_mode & 0777;
    status.lastWriteSeconds = info.stx_mtime.tv_sec;
    status.lastWriteNanoseconds = info.stx_mtime.tv_nsec;
    status.lastAccessSeconds = info.stx_atime.tv_sec;
    status.lastAccessNanoseconds = info.stx_atime.tv_nsec;
    status.creationSeconds = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime.tv_sec : status.lastWriteSeconds;
}

// One status call for everything filing wants, the birth time included (statx; stat on kernels without it).
// `folder` and `path` as for fstatat: an open descriptor with an empty path and AT_EMPTY_PATH reads that file.
bool StatusAt(int folder, const char* path, int flags, FileStatus& status)
{
    struct statx extended {};
    if (statx(folder, path, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &extended) == 0) {
        FillStatus(extended, status);
        return true;
    }
    if (errno != ENOSYS) {
        return false;
    }
    struct stat info {};
    if (fstatat(folder, path, &info, flags) != 0) {
        return false;
    }
    FillStatus(info, status);
    return true;
}

// The status of the entry at path, a link in its last component followed or not.
bool StatusOfPath(const std::string& path, bool followLink, FileStatus& status)
{
    if (!IsValidPath(path)) {
        errno = EINVAL;
        return false;
    }
    return StatusAt(AT_FDCWD, path.c_str(), followLink ? 0 : AT_SYMLINK_NOFOLLOW, status);
}

}  // namespace

bool ReadFileTimes(const std::string& path, FileTimes& times)
{
    if (!IsValidPath(path)) {
        return false;
    }
    const FileDescriptor fd(OpenForReading(path));
    FileStatus status;
    if (!fd.IsOpen() || !StatusOfOpenFile(fd, status) || status.kind == FileStatus::Kind::Directory) {
        return false;
    }
    times = TimesOf(status);
    return true;
}

FileTimes TimesOf(const FileStatus& status) { return {status.creationSeconds, status.lastWriteSeconds}; }

bool StatusOfEntry(const std::string& path, FileStatus& status) { return StatusOfPath(path, false, status); }

bool StatusOfFile(const std::string& path, FileStatus& status) { return StatusOfPath(path, true, status); }

bool StatusOfOpenFile(const FileDescriptor& file, FileStatus& status)
{
    return StatusAt(file.Get(), "", AT_EMPTY_PATH, status);
}

bool MatchTimesAndPermissions(const FileStatus& source, const std::string& target, bool& changed, bool withPermissions)
{
    changed = false;
    // Opened without following a link, so that only the file itself is ever changed.
    FileDescriptor file(OpenForReading(target, true));
    FileStatus current;
    if (!file.IsOpen() || !StatusOfOpenFile(file, current)) {
        return false;
    }
    if (current.kind != FileStatus::Kind::Regular) {
        errno = EINVAL;
        return false;
    }
    if (withPermissions && current.permissions != source.permissions) {
        if (fchmod(file.Get(), source.permissions) == 0) {
            changed = true;
        } else if (!KeepsNoPermissions(errno)) {
            return false;
        }
    }
    if (current.lastWriteSeconds != source.lastWriteSeconds ||
        current.lastWriteNanoseconds != source.lastWriteNanoseconds) {
        // By the name, once the file is closed: a file system that stamps a file as it is closed keeps it so too.
        // The name is the regular file just looked at; a link put in its place is not followed.
        const timespec times[2] = {{0, UTIME_OMIT}, {source.lastWriteSeconds, source.lastWriteNanoseconds}};
        if (close(file.Release()) != 0 || utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
            return false;
        }
        changed = true;
    }
    return true;
}

std::string RealPath(const std::string& path)
{
    if (!IsValidPath(path)) {
        errno = EINVAL;
        return {};
    }
    const std::unique_ptr<char, void (*)(void*)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool ReplaceFileWhole(const std::string& path, std::string_view bytes)
{
    if (!IsValidPath(path)) {
        errno = EINVAL;
        return false;
    }
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    std::string folder;
    std::string base;
    if (!SplitTarget(path, folder, base)) {
        errno = EINVAL;
        return false;
    }
    const FileDescriptor folderFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.IsOpen()) {
        return false;
    }
    std::string hidden;
    FileDescriptor file = CreateHiddenFile(folderFd.Get(), 0666, hidden);
    if (!file.IsOpen()) {
        return false;
    }
    bool ok = WriteAll(file.Get(), bytes.data(), bytes.size());
    if (ok && exists) {
        ok = fchmod(file.Get(), existing.st_mode & 07777) == 0;
    }
    ok = ok && fsync(file.Get()) == 0;
    ok = close(file.Release()) == 0 && ok;
    ok = ok && renameat(folderFd.Get(), hidden.c_str(), folderFd.Get(), base.c_str()) == 0;
    if (!ok) {
        const int saved = errno;
        unlinkat(folderFd.Get(), hidden.c_str(), 0);
        errno = saved;
        return false;
    }
    SyncFolder(folderFd.Get());
    return true;
}

bool PathIsDirectory(const std::string& path)
{
    struct stat info {};
    return IsValidPath(path) && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeSureDirectoryPathExists(const std::string& path, std::vector<std::string>* madeLevels)
{
    if (!IsValidPath(path)) {
        return false;
    }
    const std::size_t last = path.rfind('/');
    if (last == std::string::npos || last == 0) {
        return true;  // no directory named, or only the root
    }
    const std::string_view wanted(path.data(), last);
    std::vector<std::string> made;
    const auto undo = [&made] {
        const int saved = errno;
        for (auto level = made.rbegin(); level != made.rend(); ++level) {
            rmdir(level->c_str());
        }
        errno = saved;
        return false;
    };
    for (std::size_t end = 1; end <= wanted.size(); ++end) {
        if (end < wanted.size() && wanted[end] != '/') {
            continue;
        }
        if (wanted[end - 1] == '/') {
            continue;  // an empty component ("a//b") names no new level
        }
        std::string level(wanted.substr(0, end));
        if (mkdir(level.c_str(), 0777) == 0) {
            made.push_back(std::move(level));
        } else if (const int error = errno; !PathIsDirectory(level)) {
            errno = error;  // why it could not be made, not what the look at it found
            return undo();
        }
    }
    if (!PathIsDirectory(std::string(wanted))) {
        return undo();
    }
    if (madeLevels != nullptr) {
        *madeLevels = std::move(made);
    }
    return true;
}

bool MakeFolderLevel(const std::string& path, bool& made)
{
    made = false;
    if (!IsValidPath(path)) {
        errno = EINVAL;
        return false;
    }
    if (mkdir(path.c_str(), 0777) == 0) {
        made = true;
        return true;
    }
    const int error = errno;
    if (error == EEXIST && PathIsDirectory(path)) {
        return true;
    }
    errno = error;  // why it could not be made, not what the look at it found
    return false;
}

bool RemoveFile(const std::string& path)
{
    if (!IsValidPath(path)) {
        errno = EINVAL;
        return false;
    }
    return unlink(path.c_str()) == 0;
}

bool RemoveFolderIfEmpty(const std::string& path)
{
    if (!IsValidPath(path)) {
        errno = EINVAL;
        return false;
    }
    return rmdir(path.c_str()) == 0;
}

namespace {

// Only regular files are copied; errno tells a folder from anything else.
bool IsRegularSource(const FileStatus& status)
{
    if (status.kind != FileStatus::Kind::Regular) {
        errno = status.kind == FileStatus::Kind::Directory ? EISDIR : EINVAL;
        return false;
    }
    return true;
}

bool CopyFile(const std::string& source, const std::string& target, bool failIfExists, CopyDurability durability,
              bool mayUseUnnamedFile)
{
    if (!IsValidPath(source) || !IsValidPath(target)) {
        errno = EINVAL;
        return false;
    }
    const FileDescriptor from(OpenForReading(source));
    FileStatus status;
    if (!from.IsOpen() || !StatusOfOpenFile(from, status)) {
        return false;
    }
    return IsRegularSource(status) &&
           CopyOpenFile(from.Get(), status, target, failIfExists, durability, mayUseUnnamedFile);
}

}  // namespace

bool CopyFileKeepingTimes(const std::string& source, const std::string& target, bool failIfExists,
                          CopyDurability durability)
{
    return CopyFile(source, target, failIfExists, durability, true);
}

bool CopyOpenFileKeepingTimes(const FileDescriptor& source, const FileStatus& status, const std::string& target,
                              bool failIfExists, CopyDurability durability)
{
    if (!IsValidPath(target)) {
        errno = EINVAL;
        return false;
    }
    return IsRegularSource(status) && CopyOpenFile(source.Get(), status, target, failIfExists, durability);
}

namespace detail {

bool CopyFileThroughHiddenFile(const std::string& source, const std::string& target, bool failIfExists)
{
    return CopyFile(source, target, failIfExists, CopyDurability::Ordinary, false);
}

}  // namespace detail

namespace {

// Whether the temporary named `name` was left by a copy that can no longer remove it itself, given when its status last
// changed.
bool IsStaleTemporary(std::string_view name, std::int64_t changedSeconds)
{
    if (!name.starts_with(kTemporaryLead) || !name.ends_with(kTemporaryEnd)) {
        return false;
    }
    name.remove_prefix(kTemporaryLead.size());
    name.remove_suffix(kTemporaryEnd.size());
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t dash = name.find('-', start);
        fields.push_back(name.substr(start, dash - start));
        if (dash == std::string_view::npos) {
            break;
        }
        start = dash + 1;
    }
    // "<host tag>-<pid>-<count>-<time>"; an earlier version wrote no host tag.
    if (fields.size() == 4 && fields[0] != HostTag()) {
        constexpr std::int64_t kDay = 24 * 60 * 60;
        return changedSeconds + kDay < static_cast<std::int64_t>(std::time(nullptr));
    }
    if (fields.size() != 4 && fields.size() != 3) {
        return false;
    }
    const std::string pid(fields[fields.size() - 3]);
    char* end = nullptr;
    const long number = std::strtol(pid.c_str(), &end, 10);
    if (pid.empty() || *end != '\0' || number <= 0) {
        return false;
    }
    return kill(static_cast<pid_t>(number), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::size_t RemoveStaleTemporaries(const std::string& folder)
{
    if (!IsValidPath(folder)) {
        return 0;
    }
    const FileDescriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.IsOpen()) {
        return 0;
    }
    DIR* listing = fdopendir(dup(folderFd.Get()));
    if (listing == nullptr) {
        return 0;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        struct stat info {};
        if (name.starts_with(kTemporaryLead) &&
            fstatat(folderFd.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            IsStaleTemporary(name, info.st_ctim.tv_sec)) {
            stale.emplace_back(name);
        }
    }
    closedir(listing);
    std::size_t removed = 0;
    for (const std::string& name : stale) {
        removed += unlinkat(folderFd.Get(), name.c_str(), 0) == 0 ? 1 : 0;
    }
    return removed;
}

bool FindKeptAttributes(const std::string& folder, KeptAttributes& kept)
{
    if (!IsValidPath(folder)) {
        errno = EINVAL;
        return false;
    }
    const FileDescriptor folderFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.IsOpen()) {
        return false;
    }
    std::string probe;
    FileDescriptor file = CreateHiddenFile(folderFd.Get(), 0600, probe);
    if (!file.IsOpen()) {
        return false;
    }
    // An odd second and a fraction without a zero digit: whatever the file system drops shows. Given by the
    // name once the file is closed, as copies are given theirs where they take the route of a named temporary.
    constexpr std::int64_t kSecond = 1'600'000'001;
    constexpr std::int64_t kFraction = 987'654'321;
    const timespec times[2] = {{kSecond, kFraction}, {kSecond, kFraction}};
    const bool closed = close(file.Release()) == 0;
    const bool timed = utimensat(folderFd.Get(), probe.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
    const bool chmodded = fchmodat(folderFd.Get(), probe.c_str(), 0640, 0) == 0;
    struct stat info {};
    const bool read = fstatat(folderFd.Get(), probe.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    const int error = errno;
    unlinkat(folderFd.Get(), probe.c_str(), 0);
    if (!timed || !closed || !read) {
        errno = error;
        return false;
    }
    const std::int64_t given = kSecond * 1'000'000'000 + kFraction;
    const std::int64_t back = info.st_mtim.tv_sec * std::int64_t{1'000'000'000} + info.st_mtim.tv_nsec;
    const std::int64_t lost = back > given ? back - given : given - back;
    kept.timeStepNanoseconds = TimeStepAbove(lost);
    kept.permissions = chmodded && (info.st_mode & 0777) == 0640;
    return true;
}

bool MoveFileNoReplace(const std::string& source, const std::string& target, MoveDetails& details)
{
    details.originalKeptBecause = 0;
    details.byCopy = false;
    details.failure.clear();
    const auto failed = [&details] {
        if (!details.failure) {
            details.failure = {errno, std::generic_category()};
        }
        // Callers that read errno find the nearest system error.
        errno = details.failure.category() == std::generic_category()           ? details.failure.value()
                : details.failure == MakeErrorCode(FileProblem::TargetReplaced) ? EEXIST
                                                                                : EIO;
        return false;
    };
    if (!IsValidPath(source) || !IsValidPath(target)) {
        errno = EINVAL;
        return failed();
    }
    FileStatus entry;
    if (!StatusOfEntry(source, entry)) {
        return failed();
    }
    if (entry.kind == FileStatus::Kind::Link) {
        // Moved by its content: renamed, the link would point elsewhere from its new place, or nowhere.
        return MoveByCopying(source, target, details) || failed();
    }
    if (entry.kind != FileStatus::Kind::Regular) {
        errno = entry.kind == FileStatus::Kind::Directory ? EISDIR : EINVAL;
        return failed();
    }
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (Unsupported(errno)) {
        // File systems without the no-replace rename: link then unlink never replaces either.
        if (link(source.c_str(), target.c_str()) == 0) {
            if (unlink(source.c_str()) != 0) {
                details.originalKeptBecause = errno;
            }
            return true;
        }
        if (errno == EPERM || Unsupported(errno)) {
            // Nor links (exFAT, FAT): a rename once the name is seen free.
            struct stat held {};
            if (lstat(target.c_str(), &held) == 0) {
                errno = EEXIST;
                return failed();
            }
            if (errno == ENOENT && rename(source.c_str(), target.c_str()) == 0) {
                return true;
            }
        }
    }
    // Across file systems, or out of a folder whose entries this process may not remove: a copy, and the original
    // removed where it can be.
    if (errno != EXDEV && errno != EACCES && errno != EPERM && errno != EROFS) {
        return failed();
    }
    return MoveByCopying(source, target, details) || failed();
}

bool MoveFileNoReplace(const std::string& source, const std::string& target, int* originalKeptBecause)
{
    MoveDetails details;
    if (!MoveFileNoReplace(source, target, details)) {
        return false;
    }
    if (originalKeptBecause != nullptr) {
        *originalKeptBecause = details.originalKeptBecause;
        return true;
    }
    if (details.originalKeptBecause == 0) {
        return true;
    }
    // A caller that takes no kept original gets none: the copy goes again.
    unlink(target.c_str());
    errno = details.originalKeptBecause;
    return false;
}

bool RemoveOriginalHeldAt(const std::string& original, const FileStatus& compared, const std::string& copy,
                          const std::string& newFoldersFrom)
{
    if (!IsValidPath(original) || !IsValidPath(copy)) {
        errno = EINVAL;
        return false;
    }
    const FileDescriptor held(OpenForReading(copy, true));
    FileStatus heldStatus;
    if (!held.IsOpen() || !StatusOfOpenFile(held, heldStatus)) {
        return false;
    }
    if (heldStatus.kind != FileStatus::Kind::Regular || heldStatus.IsSameFileAs(compared)) {
        errno = EINVAL;  // no copy apart from the original: removing it would lose the file
        return false;
    }
    // An earlier run may have left the copy in the cache only: it reaches the disk before the original goes.
    if ((fsync(held.Get()) != 0 && !Unsupported(errno) && errno != EROFS) ||
        !FlushNewFolders(ParentOf(copy), newFoldersFrom)) {
        return false;
    }
    FileStatus entry;
    if (!StatusOfEntry(original, entry)) {
        return false;
    }
    FileStatus content = entry;
    if (entry.kind == FileStatus::Kind::Link && !StatusOfFile(original, content)) {
        return false;
    }
    if (!SameContentState(compared, content)) {
        errno = EBUSY;
        return false;
    }
    return unlink(original.c_str()) == 0;
}

namespace detail {

void SetReadBackHook(ReadBackHook hook) { readBackHook.store(hook); }

}  // namespace detail

}  // namespace quorrin
