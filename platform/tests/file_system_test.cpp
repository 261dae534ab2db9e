/*
 * Runs the folder, time, read and copy functions on real files in temporary folders and checks
 * what they leave on disk. A test sets up sources and targets, makes its calls, then looks at the
 * result, the content and often the listing of the whole folder, so that a leftover temporary
 * fails it as surely as wrong content. The copies of open files take a descriptor together with a
 * status read earlier, and the tests change the file or its read position between the two steps.
 * Where an exact error is expected, errno is cleared just before the call, so that a value left by
 * an earlier one cannot pass for it.
 */
#include "platform/file_system.h"

#include "platform/file_descriptor.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/mounted_volume.h"
#include "tests/support/temp_dir.h"
#include "tests/support/time_limit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using quorrin::testing::Listing;
using quorrin::testing::ReadFile;
using quorrin::testing::ScopedFileSizeLimit;
using quorrin::testing::TempDir;

TEST(MakeSureDirectoryPathExists, MakesOnlyTheLevelsBeforeTheLastSeparator)
{
    const struct {
        const char* tail;
        // Listing names folders relative to the root, parents included: for "a/b/name.jpg" the
        // levels "a" and "a/b" are expected and no entry for the name, while "a" alone has no
        // separator and expects nothing.
        std::set<std::string> expected;
    } cases[] = {
        {"a/b/", {"a", "a/b"}},
        {"a/b", {"a"}},
        {"a/b/name.jpg", {"a", "a/b"}},
        {"a", {}},
    };
    for (const auto& c : cases) {
        // A new root for each case: "a/b" left by the first one would spoil the listing of the
        // second, which expects just "a".
        TempDir dir;
        EXPECT_TRUE(MakeSureDirectoryPathExists(dir.Text() + "/" + c.tail)) << c.tail;
        EXPECT_EQ(Listing(dir.Path()), c.expected) << c.tail;
    }
}

TEST(MakeFolderLevel, MakesOneLevelOrFindsAFolderThereAndSaysWhyNot)
{
    TempDir dir;
    dir.WriteFile("file", "in the way");
    ASSERT_EQ(mkdir((dir.Text() + "/folder").c_str(), 0777), 0);
    // The link's text is relative, so it leads to the "folder" beside it wherever the temporary
    // folder lies.
    ASSERT_EQ(symlink("folder", (dir.Text() + "/link").c_str()), 0);
    const struct {
        const char* level;
        // Whether a folder is there after the call, whoever made it; "made" tells apart the one
        // this call created, and "error" is compared where no folder stands.
        bool stands;
        bool made;
        int error;
    } cases[] = {
        {"new", true, true, 0},
        {"folder", true, false, 0},
        {"link", true, false, 0},  // a link to a folder is a folder to file into
        {"file", false, false, EEXIST},
        {"missing/new", false, false, ENOENT},
        {"file/new", false, false, ENOTDIR},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so a call that leaves it unset fails, also
        // on the paths that return false.
        bool made = !c.made;
        errno = 0;
        EXPECT_EQ(MakeFolderLevel(dir.Text() + "/" + c.level, made), c.stands) << c.level;
        EXPECT_EQ(made, c.made) << c.level;
        if (!c.stands) {
            EXPECT_EQ(errno, c.error) << c.level;
        }
    }
    EXPECT_TRUE(fs::is_directory(dir.Path() / "new"));
    EXPECT_EQ(ReadFile(dir.Text() + "/file"), "in the way");
    // The case "missing/new" must not create the parent on its way to ENOENT; making several
    // levels is the job of MakeSureDirectoryPathExists.
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
}

TEST(ReadFileTimes, ReadsAFifoWithoutWaitingForAWriter)
{
    TempDir dir;
    const std::string fifo = dir.Text() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const timespec times[2] = {{1547550000, 0}, {1547550000, 0}};
    // Set by path, because opening the pipe here could itself wait for the other end.
    ASSERT_EQ(utimensat(AT_FDCWD, fifo.c_str(), times, 0), 0);

    // Run apart with a limit of its own: a call that waits for a writer fails the test in seconds.
    const auto result = testing::ResultWithin(std::chrono::seconds(10), [&] {
        // The number returned names the step that went wrong; the message at the final check
        // spells the numbers out.
        FileTimes read;
        if (!ReadFileTimes(fifo, read)) {
            return 1;
        }
        if (read.lastWrite != 1547550000) {
            return 2;
        }
        // Only a regular file's content is copied; a pipe would never end.
        return CopyFileKeepingTimes(fifo, dir.Text() + "/copy", false) ? 3 : 0;
    });
    ASSERT_TRUE(result.has_value()) << "blocked on the pipe";
    EXPECT_EQ(*result, 0) << "1: times not read, 2: wrong time, 3: the pipe was copied";
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"pipe"});
}

TEST(ReadUpToAt, ReadsAtItsOffsetAndLeavesTheReadPositionAlone)
{
    TempDir dir;
    const std::string path = dir.WriteFile("digits", "0123456789");
    const FileDescriptor file = OpenForReading(path);
    ASSERT_TRUE(file.IsOpen());
    // Ten bytes asked for at offset 8 of a ten-byte file give the two that are left, "89".
    // Starting at the end (10) or far past it (1000) is no error but a read of 0 bytes.
    const struct {
        std::uint64_t offset;
        std::size_t size;
        std::string expected;
    } cases[] = {
        {0, 4, "0123"}, {6, 4, "6789"}, {8, 10, "89"}, {10, 4, ""}, {1000, 4, ""}, {3, 0, ""},
    };
    for (const auto& c : cases) {
        // Filled with a byte the file does not hold, so a count larger than what was really read
        // shows up as question marks in the comparison.
        std::string bytes(c.size, '?');
        const std::int64_t got = ReadUpToAt(file, c.offset, bytes.data(), bytes.size());
        // Must stop the test on -1, which the cast below would turn into a huge length.
        ASSERT_GE(got, 0) << c.offset;
        EXPECT_EQ(bytes.substr(0, static_cast<std::size_t>(got)), c.expected) << c.offset;
    }
    // The first plain read on this descriptor comes after all the reads at offsets; getting "012"
    // proves that none of them moved the position.
    char first[3] = {};
    EXPECT_EQ(ReadUpTo(file, first, 3), 3);
    EXPECT_EQ(std::string(first, 3), "012");
    char byte = 0;
    // The offset is 2^64 - 2, which does not fit a signed 64-bit file offset; it must be refused
    // rather than wrap to a negative one.
    EXPECT_EQ(ReadUpToAt(file, ~std::uint64_t{0} - 1, &byte, 1), -1) << "an offset past what the system can take";
}

TEST(CopyFileKeepingTimes, GivesTheSameCopyWhenFlushedToDisk)
{
    TempDir dir;
    const std::string source = dir.WriteFile("photo.jpg", std::string(100000, 'p'));
    const std::string target = dir.WriteFile("out/photo.jpg", "old");
    ASSERT_TRUE(CopyFileKeepingTimes(source, target, false, CopyDurability::Flushed));
    EXPECT_EQ(ReadFile(target), std::string(100000, 'p'));
    // With the third argument true an existing target makes the copy fail, and the listing below
    // shows that the failed attempt leaves nothing beside it.
    EXPECT_FALSE(CopyFileKeepingTimes(source, target, true, CopyDurability::Flushed));
    EXPECT_EQ(Listing(dir.Path() / "out"), std::set<std::string>{"photo.jpg"});
}

// Filing opens a source once and reads it before copying it: the copy must still be of the whole file.
TEST(CopyOpenFileKeepingTimes, CopiesTheWholeFileWhereverItWasReadTo)
{
    TempDir dir;
    std::string content(300000, 'x');
    // Marks the start of each 4096-byte block with a letter: i % 26 runs 0, 14, 2, giving a, o, c.
    // A copy that starts at a wrong offset or swaps neighbouring blocks therefore differs from the
    // source.
    for (std::size_t i = 0; i < content.size(); i += 4096) {
        content[i] = static_cast<char>('a' + i % 26);
    }
    const std::string source = dir.WriteFile("photo.jpg", content);
    const timespec times[2] = {{1500000000, 5}, {1547550000, 77}};  // access, last write
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    ASSERT_EQ(chmod(source.c_str(), 0640), 0);
    const FileDescriptor file = OpenForReading(source);
    FileStatus status;
    ASSERT_TRUE(file.IsOpen() && StatusOfOpenFile(file, status));
    // Moves the read position to 5000; a copy made from the current position would lose that much
    // of the head.
    char head[5000];
    ASSERT_EQ(ReadUpTo(file, head, sizeof head), static_cast<std::int64_t>(sizeof head));

    dir.WriteFile("out/old.jpg", "old");
    // True goes with a name that is free, false with one that is taken, so both ways of publishing
    // the copy must carry content, time and mode.
    for (const bool failIfExists : {true, false}) {
        const std::string target = dir.Text() + (failIfExists ? "/out/new.jpg" : "/out/old.jpg");
        ASSERT_TRUE(CopyOpenFileKeepingTimes(file, status, target, failIfExists)) << target;
        EXPECT_TRUE(ReadFile(target) == content) << target;
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, 1547550000);
        EXPECT_EQ(info.st_mtim.tv_nsec, 77);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
}

TEST(CopyOpenFileKeepingTimes, RefusesASourceThatChangedSinceItsStatusWasTaken)
{
    TempDir dir;
    const std::string source = dir.WriteFile("photo.jpg", std::string(10000, 's'));
    const FileDescriptor file = OpenForReading(source);
    FileStatus status;
    ASSERT_TRUE(file.IsOpen() && StatusOfOpenFile(file, status));
    // The descriptor opened above still refers to this file, while the status still says 10000
    // bytes.
    dir.WriteFile("photo.jpg", std::string(20000, 'g'));  // rewritten in place: same file, new size and time

    errno = 0;
    EXPECT_FALSE(CopyOpenFileKeepingTimes(file, status, dir.Text() + "/out.jpg", true));
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"photo.jpg"});

    // A folder's status does not match the open file either, yet the answer must be EISDIR and not
    // EAGAIN: the kind is judged ahead of the change.
    FileStatus folder;
    ASSERT_TRUE(StatusOfFile(dir.Text(), folder));
    errno = 0;
    EXPECT_FALSE(CopyOpenFileKeepingTimes(file, folder, dir.Text() + "/out.jpg", true)) << "a folder's status";
    EXPECT_EQ(errno, EISDIR);
}

// Where the file system cannot make unnamed files, the copy goes through a hidden file; it must keep the same
// promises.
TEST(CopyFileThroughHiddenFile, ReplacesOnlyWhenAllowedAndLeavesNoHiddenFile)
{
    TempDir dir;
    const std::string source = dir.WriteFile("photo.jpg", std::string(70000, 'h'));
    const timespec times[2] = {{1500000000, 5}, {1547550000, 77}};  // access, last write
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    const std::string target = dir.WriteFile("out/photo.jpg", "old");

    EXPECT_FALSE(detail::CopyFileThroughHiddenFile(source, target, true));
    EXPECT_EQ(ReadFile(target), "old");
    ASSERT_TRUE(detail::CopyFileThroughHiddenFile(source, target, false));
    EXPECT_EQ(ReadFile(target), std::string(70000, 'h'));
    ASSERT_TRUE(detail::CopyFileThroughHiddenFile(source, dir.Text() + "/out/new.jpg", true));
    struct stat info {};
    ASSERT_EQ(stat((dir.Text() + "/out/new.jpg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1547550000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 77);
    EXPECT_EQ(Listing(dir.Path() / "out"), (std::set<std::string>{"photo.jpg", "new.jpg"}));
}

TEST(CopyFileThroughHiddenFile, LeavesTheOldTargetAndNoHiddenFileWhenTheDiskIsFull)
{
    TempDir dir;
    const std::string source = dir.WriteFile("big.jpg", std::string(2 * 1024 * 1024, 'b'));
    const std::string old(100 * 1024, 'o');
    const std::string target = dir.WriteFile("out/photo.jpg", old);

    // Stands in for a full disk: the 2 MiB source cannot be written whole under a limit of 1 MiB.
    // It has to come after the files above are made, since the source itself exceeds it.
    const ScopedFileSizeLimit limit(1024 * 1024);
    ASSERT_TRUE(limit.Active());
    EXPECT_FALSE(detail::CopyFileThroughHiddenFile(source, target, false));
    EXPECT_TRUE(ReadFile(target) == old);
    EXPECT_EQ(Listing(dir.Path() / "out"), std::set<std::string>{"photo.jpg"});
}

// A sparse file is copied sparse: a file of 1 GiB that holds two small pieces of data takes little room as a copy.
TEST(CopyFileKeepingTimes, CopiesASparseFileSparse)
{
    TempDir dir;
    const std::string source = dir.Text() + "/sparse.mov";
    {
        // Four bytes at 0, six at 512 MiB, then the length is stretched to 1 GiB, so the file also
        // ends in a hole. The inner scope closes the descriptor before the file is measured and
        // copied.
        const FileDescriptor file(open(source.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(file.IsOpen());
        ASSERT_EQ(pwrite(file.Get(), "head", 4, 0), 4);
        ASSERT_EQ(pwrite(file.Get(), "middle", 6, std::int64_t{512} << 20), 6);
        ASSERT_EQ(ftruncate(file.Get(), std::int64_t{1} << 30), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(source.c_str(), &before), 0);
    // st_blocks counts units of 512 bytes. If they add up to the full size, the source has no
    // holes and the test could prove nothing.
    if (before.st_blocks * 512 >= before.st_size) {
        GTEST_SKIP() << "the folder's file system keeps no holes";
    }
    const std::string target = dir.Text() + "/copy.mov";
    ASSERT_TRUE(CopyFileKeepingTimes(source, target, true));
    struct stat copied {};
    ASSERT_EQ(stat(target.c_str(), &copied), 0);
    EXPECT_EQ(copied.st_size, before.st_size);
    // 16 MiB leaves ample room for rounding to blocks around the two pieces, yet is far below the
    // 1024 MiB of a copy with its holes filled in.
    EXPECT_LT(copied.st_blocks * 512, std::int64_t{16} << 20);
    const FileDescriptor read(open(target.c_str(), O_RDONLY | O_CLOEXEC));
    char piece[6] = {};
    EXPECT_EQ(pread(read.Get(), piece, 4, 0), 4);
    EXPECT_EQ(std::string(piece, 4), "head");
    EXPECT_EQ(pread(read.Get(), piece, 6, std::int64_t{512} << 20), 6);
    EXPECT_EQ(std::string(piece, 6), "middle");
    // Offset 1000 lies past "head", where nothing was written; the copy must read as zero there.
    EXPECT_EQ(pread(read.Get(), piece, 1, 1000), 1);
    EXPECT_EQ(piece[0], '\0');
}

// A file larger than the free space of the target's disk fails at once, before anything is written.
TEST(CopyFileKeepingTimes, RefusesAFileLargerThanTheFreeSpaceBeforeWritingAnything)
{
    TempDir dir;
    const testing::MountedVolume volume(testing::VolumeKind::Tmpfs, 4);
    if (!volume.Mounted()) {
        GTEST_SKIP() << "cannot mount a small file system: " << volume.Why();
    }
    const fs::path disk = volume.Path();
    const std::string source = dir.WriteFile("big.mp4", std::string(8 << 20, 'v'));
    struct statvfs before {};
    ASSERT_EQ(statvfs(disk.c_str(), &before), 0);
    errno = 0;
    EXPECT_FALSE(CopyFileKeepingTimes(source, disk.string() + "/big.mp4", true));
    EXPECT_EQ(errno, ENOSPC);
    struct statvfs after {};
    ASSERT_EQ(statvfs(disk.c_str(), &after), 0);
    // The count of free blocks also catches space held by a file without a name, which the listing
    // would not show.
    EXPECT_EQ(after.f_bfree, before.f_bfree);
    EXPECT_TRUE(Listing(disk).empty());
}

// Only the temporaries that copies left when their process was killed go: not a running copy's, not another
// machine's recent one, not a file of another name.
TEST(RemoveStaleTemporaries, RemovesOnlyWhatKilledCopiesLeft)
{
    TempDir dir;
    // Carries the number of this very process, which is running, so it has to be kept like a copy
    // still in progress.
    const std::string own = ".quorrin-" + std::to_string(getpid()) + "-0-1.tmp";
    const std::set<std::string> kept = {own, ".quorrin-h00000000-1-0-1.tmp", ".quorrin-notes.tmp", "IMG_0001.JPG",
                                        ".quorrin-x-0-1.tmp"};
    for (const std::string& name : kept) {
        dir.WriteFile(name, "k");
    }
    // These numbers lie at the very top of the range Linux gives to processes, where a live one is
    // unlikely; if one did run under such a number, its file would have to stay and the count
    // below would be off.
    for (const char* name : {".quorrin-4194303-0-1.tmp", ".quorrin-4194302-7-ab.tmp"}) {
        dir.WriteFile(name, "stale");
    }
    EXPECT_EQ(RemoveStaleTemporaries(dir.Text()), 2u);
    EXPECT_EQ(Listing(dir.Path()), kept);
}

// What a folder's file system keeps shows in what it gives back: a local one keeps nanoseconds and permission bits.
TEST(FindKeptAttributes, FindsNanosecondsAndBitsOnALocalFileSystemAndLeavesNothing)
{
    TempDir dir;
    KeptAttributes kept;
    // Both fields start with values other than those expected, so the 1 and the true below must
    // come from the call.
    kept.timeStepNanoseconds = 0;
    kept.permissions = false;
    ASSERT_TRUE(FindKeptAttributes(dir.Text(), kept));
    EXPECT_EQ(kept.timeStepNanoseconds, 1);
    EXPECT_TRUE(kept.permissions);
    EXPECT_TRUE(Listing(dir.Path()).empty());
    EXPECT_FALSE(FindKeptAttributes(dir.Text() + "/missing", kept));
}

}  // namespace
}  // namespace quorrin
