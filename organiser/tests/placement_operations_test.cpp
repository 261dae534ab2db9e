/*
 * Runs folder making, copying, moving and filing on real files in temporary folders, and checks
 * both the answers and what is left on disk. The first tests take the basic operations one by one;
 * the later ones go through PlaceFile, which picks a name, recognises content already filed and
 * reports an outcome. Failure tests compare folder listings from before and after, so that a
 * partial or temporary file shows. Setup order matters: content is written before times are set,
 * since writing changes the time, and large sources are written before a file size limit starts.
 */
#include "organiser/placement_operations.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using quorrin::testing::Listing;
using quorrin::testing::PatternedBytes;
using quorrin::testing::ReadFile;
using quorrin::testing::ScopedFileSizeLimit;
using quorrin::testing::TempDir;

// Uses lstat, so a symbolic link is described itself and not the file it points to; the link test
// relies on this to tell a copied file from a copied link. A failed call marks the test as failed
// but still returns a zeroed structure.
struct stat Stat(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// The access time is set too, to another time: a copy that took the wrong one of the two times must show.
void SetLastWriteTime(const std::string& path, time_t seconds, long nanoseconds)
{
    // utimensat takes the access time first and the last write time second. For 1547550000 the
    // access time becomes 773775000, far enough away that a mix-up of the two cannot pass.
    const timespec times[2] = {{seconds / 2, 500}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The nanoseconds are compared as well, because a copy that kept whole seconds only would pass on
// the seconds alone.
void ExpectSameLastWriteTime(const std::string& copy, const std::string& original)
{
    const struct stat a = Stat(copy);
    const struct stat b = Stat(original);
    EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec) << copy;
    EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec) << copy;
}

TEST(IsExistingDirectory, IsTrueOnlyForAnExistingFolder)
{
    TempDir dir;
    const std::string file = dir.WriteFile("photo.jpg", "x");
    fs::create_directory(dir.Path() / "2019");
    // The link text is relative and is resolved from the folder that holds the link, so this one
    // leads to the "2019" beside it, while the next leads nowhere.
    fs::create_directory_symlink("2019", dir.Path() / "link-to-2019");
    fs::create_symlink("missing", dir.Path() / "dangling");
    // The last row holds a NUL in the middle, and the length 6 keeps it and the text behind it in
    // the string. Cut at the NUL, the path would be the temporary folder itself, which exists, and
    // the answer would wrongly be true.
    const struct {
        std::string path;
        bool expected;
    } cases[] = {
        {dir.Text() + "/2019", true},
        {dir.Text() + "/2019/", true},
        {dir.Text() + "/link-to-2019", true},
        {"/", true},
        {file, false},
        {file + "/", false},
        {dir.Text() + "/missing", false},
        {dir.Text() + "/dangling", false},
        {"", false},
        {dir.Text() + std::string("\0/2019", 6), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsExistingDirectory(c.path), c.expected) << c.path;
    }
}

TEST(EnsureDirectoryPath, CreatesEveryMissingLevel)
{
    for (const char* tail : {"/2019/05/", "/2019/05", "/2019//05/"}) {
        // A new temporary folder for each spelling, so that the levels made for one are not
        // already there for the next.
        TempDir dir;
        fs::create_directory(dir.Path() / "Sorted");
        EXPECT_TRUE(EnsureDirectoryPath(dir.Text() + "/Sorted" + tail)) << tail;
        EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"Sorted", "Sorted/2019", "Sorted/2019/05"})) << tail;
        EXPECT_TRUE(EnsureDirectoryPath(dir.Text() + "/Sorted" + tail)) << "an existing path is fine too";
    }
}

// Failure has to leave the tree as it was, even when some levels could be made before a later one
// failed.
TEST(EnsureDirectoryPath, CreatesNothingWhenTheWholePathCannotBeMade)
{
    TempDir dir;
    dir.WriteFile("Sorted/file.jpg", "x");
    const std::set<std::string> before = Listing(dir.Path());
    // The 300-character name is longer than the 255 bytes common file systems allow, so that path
    // fails at its last level, after "2019", "05" and "file.jpg" could be made. In the row with a
    // NUL, a path cut there would wrongly create "missing-root".
    const std::string cases[] = {
        dir.Text() + "/Sorted/file.jpg/2019/05/",  // a file stands where a folder should be
        dir.Text() + "/Sorted/2019/05/file.jpg/" + std::string(300, 'a') + "/",  // made levels are taken back
        dir.Text() + "/missing-root" + std::string("\0/2019/", 7),
        "",
    };
    for (const std::string& path : cases) {
        EXPECT_FALSE(EnsureDirectoryPath(path)) << path;
        EXPECT_EQ(Listing(dir.Path()), before) << path;
    }
}

TEST(EnsureDirectoryPath, FailsBelowAFolderItMayNotWriteTo)
{
    // Permission bits do not hold back the superuser, so the check needs a user without
    // privileges. Mode 0555 lets the folder be read and entered but not written to.
    testing::RunAsUnprivilegedUser([] {
        TempDir dir;
        fs::create_directory(dir.Path() / "locked");
        ASSERT_EQ(chmod((dir.Path() / "locked").c_str(), 0555), 0);
        EXPECT_FALSE(EnsureDirectoryPath(dir.Text() + "/locked/2019/05/"));
        EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"locked"});
    });
}

TEST(CopyFileTo, CopiesTheContentLastWriteTimeAndPermissionBits)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    const struct {
        mode_t source;
        mode_t copy;  // the permission bits only: no set-user-ID, set-group-ID or sticky bit
    } cases[] = {{0640, 0640}, {0444, 0444}, {0755, 0755}, {04755, 0755}, {02750, 0750}, {01777, 0777}};
    std::set<std::string> names;
    for (const auto& c : cases) {
        // The size, 307217 bytes, is odd, so it is no multiple of a buffer of even size and the
        // last read is a short one.
        const std::string source =
            dir.WriteFile("photo.jpg", PatternedBytes(300 * 1024 + 17, static_cast<char>(c.source)));
        ASSERT_EQ(chmod(source.c_str(), c.source), 0);
        // A system may drop the set-group-ID bit without reporting an error. This makes sure the
        // source really has the special bits; otherwise the rows that expect them to be removed
        // would prove nothing.
        ASSERT_EQ(Stat(source).st_mode & 07777, c.source);
        SetLastWriteTime(source, 1547550000, 123456789);
        // Four octal digits and ".jpg" take eight characters and the terminator, as in "4755.jpg",
        // so the buffer has room to spare.
        char name[16];
        std::snprintf(name, sizeof name, "%04o.jpg", static_cast<unsigned>(c.source));
        const std::string target = dir.Text() + "/out/" + name;
        names.insert(name);

        ASSERT_TRUE(CopyFileTo(source, target, true)) << name;
        EXPECT_EQ(ReadFile(target), ReadFile(source));
        EXPECT_EQ(Stat(target).st_mode & 07777, c.copy) << name;
        ExpectSameLastWriteTime(target, source);
        // The next round writes the same name again, and an ordinary user could not open a file
        // left at 0444 for writing.
        fs::remove(source);
    }
    // The folder may hold the copies and nothing else; a temporary file left by one of the rounds
    // would show here.
    EXPECT_EQ(Listing(dir.Path() / "out"), names);
}

TEST(CopyFileTo, ReplacesAnExistingTargetOnlyWhenAllowed)
{
    const struct {
        bool failIfExists;
        bool expected;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string source = dir.WriteFile("photo.jpg", PatternedBytes(5000, 'n'));
        const std::string target = dir.WriteFile("out/photo.jpg", "old content");
        // An old time that no fresh write would give, so that the check below can tell a target
        // left alone from one written again, even if the content were equal.
        SetLastWriteTime(target, 1000, 0);

        EXPECT_EQ(CopyFileTo(source, target, c.failIfExists), c.expected) << c.failIfExists;
        EXPECT_EQ(ReadFile(target), c.expected ? PatternedBytes(5000, 'n') : "old content");
        // A replaced target carries the source's time, not the time of the copying; a refused copy
        // leaves the old time of 1000 seconds.
        EXPECT_EQ(Stat(target).st_mtim.tv_sec, c.expected ? Stat(source).st_mtim.tv_sec : 1000);
        EXPECT_EQ(Listing(dir.Path() / "out"), std::set<std::string>{"photo.jpg"});
    }
}

TEST(CopyFileTo, CopiesTheFileALinkPointsTo)
{
    TempDir dir;
    const std::string real = dir.WriteFile("real.jpg", PatternedBytes(4096, 'r'));
    SetLastWriteTime(real, 1547550000, 5);
    fs::create_symlink("real.jpg", dir.Path() / "link.jpg");
    const std::string target = dir.Text() + "/copy.jpg";

    ASSERT_TRUE(CopyFileTo(dir.Text() + "/link.jpg", target, false));
    // A copy of the link itself would also read as the right content, as "real.jpg" lies in the
    // same folder. Only the file type shows the difference.
    EXPECT_TRUE(S_ISREG(Stat(target).st_mode));
    EXPECT_EQ(ReadFile(target), PatternedBytes(4096, 'r'));
    ExpectSameLastWriteTime(target, real);
}

TEST(CopyFileTo, FailsAndChangesNothingWhenTheCopyCannotBeMade)
{
    TempDir dir;
    const std::string source = dir.WriteFile("photo.jpg", "new");
    dir.WriteFile("out/existing.jpg", "old");
    fs::create_directory(dir.Path() / "out" / "folder.jpg");
    fs::create_symlink("missing.jpg", dir.Path() / "dangling.jpg");
    const std::string out = dir.Text() + "/out/";
    // Every row is tried with replacing allowed, so a refusal cannot come from the target merely
    // existing. Where the source is unusable, the target is a file that could be replaced, and it
    // must still hold its old content afterwards.
    const struct {
        std::string source;
        std::string target;
    } cases[] = {
        {dir.Text() + "/missing.jpg", out + "existing.jpg"},
        {dir.Text() + "/dangling.jpg", out + "existing.jpg"},
        {dir.Text() + "/out", out + "existing.jpg"},  // a folder is no file
        {source, out + "folder.jpg"},                 // nor is a folder a target
        {source, out + "missing/photo.jpg"},
        {source, out},
        {source, ""},
        {"", out + "existing.jpg"},
    };
    const std::set<std::string> before = Listing(dir.Path());
    for (const auto& c : cases) {
        EXPECT_FALSE(CopyFileTo(c.source, c.target, false)) << c.source << " -> " << c.target;
        EXPECT_EQ(Listing(dir.Path()), before) << c.source << " -> " << c.target;
        EXPECT_EQ(ReadFile(out + "existing.jpg"), "old");
    }
}

TEST(CopyFileTo, LeavesTheOldTargetIntactWhenTheDiskIsFull)
{
    TempDir dir;
    const std::string source = dir.WriteFile("big.jpg", PatternedBytes(2 * 1024 * 1024, 'b'));
    const std::string old = PatternedBytes(100 * 1024, 'o');
    const std::string target = dir.WriteFile("out/photo.jpg", old);
    // At 600 KiB this source stays below the 1 MiB limit, while the 2 MiB one fails partway. It
    // shows at the end that the failures came from the size and that the failed tries left nothing
    // in the way.
    const std::string small = dir.WriteFile("small.jpg", PatternedBytes(600 * 1024, 's'));

    // Starts after the sources are written, because the 2 MiB file would itself go over the limit.
    const ScopedFileSizeLimit limit(1024 * 1024);
    ASSERT_TRUE(limit.Active());
    for (const bool failIfExists : {false, true}) {
        EXPECT_FALSE(CopyFileTo(source, target, failIfExists));
        // Compared inside EXPECT_TRUE, so that a failure does not print 100 KiB of content.
        EXPECT_TRUE(ReadFile(target) == old) << "the old target must stay byte for byte";
        EXPECT_FALSE(CopyFileTo(source, dir.Text() + "/out/new.jpg", failIfExists));
        EXPECT_EQ(Listing(dir.Path() / "out"), std::set<std::string>{"photo.jpg"}) << "no partial or temporary file";
    }
    // A copy that fits still works.
    EXPECT_TRUE(CopyFileTo(small, target, false));
    EXPECT_EQ(ReadFile(target), PatternedBytes(600 * 1024, 's'));
}

// The copy runs in a child process that is killed at different moments. Whatever the moment, the
// target name must exist and hold either the old content or the full 48 MiB.
TEST(CopyFileTo, LeavesTheOldTargetOrTheWholeCopyWhenKilledInTheMiddle)
{
    TempDir dir;
    const std::string content = PatternedBytes(48 * 1024 * 1024, 'k');
    const std::string source = dir.WriteFile("big.jpg", content);
    const std::string target = dir.Text() + "/out/photo.jpg";
    for (const useconds_t delay : {0u, 300u, 1000u, 3000u, 10000u, 30000u}) {
        // Puts the old content back, since the child of the round before may have finished its
        // copy.
        dir.WriteFile("out/photo.jpg", "old");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit ends the child without running destructors; an ordinary return would let the
            // child's copy of the TempDir clean up the folder the parent is still using.
            _exit(CopyFileTo(source, target, false) ? 0 : 1);
        }
        usleep(delay);
        // A child that has already finished stays known to the system until waitpid collects it,
        // so the signal cannot reach an unrelated process.
        kill(child, SIGKILL);
        int status = 0;
        // The target is read only after the child is gone. Its status is not looked at, because
        // finishing and being killed are both accepted.
        waitpid(child, &status, 0);
        const std::string now = ReadFile(target);
        EXPECT_TRUE(now == "old" || now == content) << "killed after " << delay << " us: " << now.size() << " bytes";
        // Replacing a name takes a link under a hidden name and a rename over the target; a kill between the two
        // system calls can leave that hidden link. It is only ever the whole copy, never a part of one.
        std::set<std::string> entries = Listing(dir.Path() / "out");
        // The erase also checks that the target name was there, so a copy that deleted the old
        // file before putting the new one in place would fail here.
        EXPECT_EQ(entries.erase("photo.jpg"), 1u) << delay;
        for (const std::string& left : entries) {
            EXPECT_TRUE(left.starts_with(".quorrin-") && left.ends_with(".tmp")) << delay << ": " << left;
            EXPECT_TRUE(ReadFile((dir.Path() / "out" / left).string()) == content) << delay << ": " << left;
            // Removed so that the limit of one leftover below counts this round alone.
            fs::remove(dir.Path() / "out" / left);
        }
        EXPECT_LE(entries.size(), 1u) << delay;
    }
}

TEST(MoveFileTo, MovesTheFileWithItsTimes)
{
    TempDir dir;
    const std::string source = dir.WriteFile("photo.jpg", PatternedBytes(70000, 'm'));
    SetLastWriteTime(source, 1547550000, 42);
    const struct stat before = Stat(source);
    fs::create_directory(dir.Path() / "out");
    const std::string target = dir.Text() + "/out/photo.jpg";

    ASSERT_TRUE(MoveFileTo(source, target));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(ReadFile(target), PatternedBytes(70000, 'm'));
    // The 42 nanoseconds set above are lost if the time is rounded or if the target is written
    // anew.
    EXPECT_EQ(Stat(target).st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(MoveFileTo, FailsAndLeavesBothFilesWhenItCannotMove)
{
    TempDir dir;
    const std::string source = dir.WriteFile("photo.jpg", "source");
    const std::string existing = dir.WriteFile("out/photo.jpg", "existing");
    SetLastWriteTime(existing, 1000, 0);
    // A plain rename would replace the existing file and would report success for a file moved
    // onto itself; both must be refused here, with the source still in place.
    const std::string cases[] = {
        existing,
        dir.Text() + "/out",  // the folder exists as well
        dir.Text() + "/missing/photo.jpg",
        source,
        "",
    };
    const std::set<std::string> before = Listing(dir.Path());
    for (const std::string& target : cases) {
        EXPECT_FALSE(MoveFileTo(source, target)) << target;
        EXPECT_EQ(ReadFile(source), "source");
        EXPECT_EQ(ReadFile(existing), "existing");
        EXPECT_EQ(Stat(existing).st_mtim.tv_sec, 1000);
        EXPECT_EQ(Listing(dir.Path()), before) << target;
    }
    // A free target name does not help when the source is missing, and no empty file may appear
    // under it.
    EXPECT_FALSE(MoveFileTo(dir.Text() + "/missing.jpg", dir.Text() + "/out/new.jpg"));
    EXPECT_EQ(Listing(dir.Path()), before);
}

// A folder for the far side of a move on another file system, removed afterwards.
class SharedMemoryFolder {
public:
    SharedMemoryFolder()
    {
        // mkdtemp replaces the six X characters in this string in place. The path is stored only
        // on success, so an empty path means that no folder was made, and the destructor then
        // removes nothing.
        std::string pattern = "/dev/shm/quorrin-move-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~SharedMemoryFolder()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    // A copy would own the same folder, and the first of the two to be destroyed would remove it
    // under the other.
    SharedMemoryFolder(const SharedMemoryFolder&) = delete;
    SharedMemoryFolder& operator=(const SharedMemoryFolder&) = delete;
    const std::string& Text() const { return path_; }
    // True when the folder was made and lies on another file system than `folder`.
    bool ApartFrom(const std::string& folder) const
    {
        // The check for an empty path has to come first: Stat on an empty path would mark the test
        // as failed where it should merely be skipped.
        return !path_.empty() && Stat(path_).st_dev != Stat(folder).st_dev;
    }

private:
    std::string path_;
};

// A rename cannot cross file systems, so the move has to copy the content, time and permission
// bits and then remove the source. The test checks that one complete file remains, on the far
// side.
TEST(MoveFileTo, LeavesExactlyOneCompleteFileAcrossFileSystems)
{
    TempDir dir;
    SharedMemoryFolder other;
    if (!other.ApartFrom(dir.Text())) {
        GTEST_SKIP() << "needs /dev/shm on a file system apart from the temporary folder";
    }
    const std::string content = PatternedBytes(3 * 1024 * 1024 + 5, 'x');
    const std::string source = dir.WriteFile("photo.jpg", content);
    SetLastWriteTime(source, 1547550000, 987654321);
    // Unusual bits, which a newly created file would not get from the common defaults, so they can
    // only have come from the source.
    ASSERT_EQ(chmod(source.c_str(), 0604), 0);

    const std::string target = other.Text() + "/photo.jpg";
    ASSERT_TRUE(MoveFileTo(source, target));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_TRUE(ReadFile(target) == content);
    EXPECT_EQ(Stat(target).st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(Stat(target).st_mode & 07777, 0604u);
    // The copy was made in this folder, so a temporary name left behind would be listed beside the
    // photo.
    EXPECT_EQ(Listing(other.Text()), std::set<std::string>{"photo.jpg"});

    // Back onto a name that is taken: nothing moves.
    const std::string taken = dir.WriteFile("taken.jpg", "taken");
    EXPECT_FALSE(MoveFileTo(target, taken));
    EXPECT_TRUE(ReadFile(target) == content);
    EXPECT_EQ(ReadFile(taken), "taken");
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"taken.jpg"});
}

TEST(MoveFileTo, KeepsTheSourceWhenTheOtherFileSystemIsFull)
{
    TempDir dir;
    SharedMemoryFolder other;
    if (!other.ApartFrom(dir.Text())) {
        GTEST_SKIP() << "needs /dev/shm on a file system apart from the temporary folder";
    }
    const std::string content = PatternedBytes(2 * 1024 * 1024, 'f');
    const std::string source = dir.WriteFile("photo.jpg", content);

    // The limit is half the size of the source, so the copy on the far side breaks off. The source
    // must still be complete and the partial copy gone.
    const ScopedFileSizeLimit limit(1024 * 1024);
    ASSERT_TRUE(limit.Active());
    EXPECT_FALSE(MoveFileTo(source, other.Text() + "/photo.jpg"));
    EXPECT_TRUE(ReadFile(source) == content);
    EXPECT_TRUE(Listing(other.Text()).empty());
}

}  // namespace
}  // namespace quorrin

namespace quorrin {
namespace {

// A source folder and a target folder "out/" side by side, for PlaceFile.
struct Placement {
    // Declared before the folder text, because members are initialised in this order and the text
    // is built from this path.
    TempDir temp;
    // The closing slash belongs to the value: names are appended to it directly, here and in the
    // expected targets.
    std::string folder = temp.Text() + "/out/";

    Placement() { fs::create_directories(folder); }
    std::string Source(const std::string& name, const std::string& content) const
    {
        return temp.WriteFile("in/" + name, content);
    }
    std::string Existing(const std::string& name, const std::string& content) const
    {
        return temp.WriteFile("out/" + name, content);
    }
};

// Gives outcomes as text so that a failed comparison prints a name. The switch has no default,
// which lets compilers warn when an enumerator is not handled; the "?" is for a value outside the
// enumeration.
const char* OutcomeName(PlacementOutcome outcome)
{
    switch (outcome) {
        case PlacementOutcome::Placed:
            return "Placed";
        case PlacementOutcome::PlacedNumbered:
            return "PlacedNumbered";
        case PlacementOutcome::Renewed:
            return "Renewed";
        case PlacementOutcome::AlreadyThere:
            return "AlreadyThere";
        case PlacementOutcome::AlreadyThereOriginalRemoved:
            return "AlreadyThereOriginalRemoved";
        case PlacementOutcome::Skipped:
            return "Skipped";
        case PlacementOutcome::SystemFile:
            return "SystemFile";
        case PlacementOutcome::Duplicate:
            return "Duplicate";
        case PlacementOutcome::Refused:
            return "Refused";
        case PlacementOutcome::Failed:
            return "Failed";
        case PlacementOutcome::FolderOnly:
            return "FolderOnly";
        case PlacementOutcome::FiledOriginalKept:
            return "FiledOriginalKept";
    }
    return "?";
}

// Same time and bits as far as the destination keeps them: a copy on FAT (two seconds), a share (one second), NTFS
// (100 ns) or a disk that keeps no permission bits is the source's copy already.
TEST(CarriesTimesAndBitsOf, JudgesTimesByTheStepTheDestinationKeepsAndBitsWhereItKeepsThem)
{
    const auto status = [](std::int64_t seconds, std::int64_t nanoseconds, std::uint32_t permissions) {
        FileStatus s;
        s.lastWriteSeconds = seconds;
        s.lastWriteNanoseconds = nanoseconds;
        s.permissions = permissions;
        return s;
    };
    const FileStatus source = status(1582915205, 123456789, 0644);
    // The time rows agree with one rule: the gap must be smaller than the step. With a step of two
    // seconds, 1582915206 is about 0.88 seconds from the source and passes, while 1582915203 is
    // about 2.12 seconds away and does not. With a step of one nanosecond, a gap of one is already
    // too much. The negative time lies before 1970.
    const struct {
        const char* what;
        FileStatus holder;
        KeptAttributes kept;
        bool carries;
    } cases[] = {
        {"exactly", status(1582915205, 123456789, 0644), {1, true}, true},
        {"a nanosecond apart", status(1582915205, 123456788, 0644), {1, true}, false},
        {"NTFS's 100 ns", status(1582915205, 123456700, 0644), {100, true}, true},
        {"a share's second", status(1582915205, 0, 0644), {1'000'000'000, true}, true},
        {"FAT's two seconds, truncated", status(1582915204, 0, 0644), {2'000'000'000, true}, true},
        {"FAT's two seconds, rounded up", status(1582915206, 0, 0644), {2'000'000'000, true}, true},
        {"two seconds apart on FAT", status(1582915203, 0, 0644), {2'000'000'000, true}, false},
        {"a day apart", status(1583001605, 123456789, 0644), {2'000'000'000, true}, false},
        {"other bits where they are kept", status(1582915205, 123456789, 0600), {1, true}, false},
        {"other bits where none are kept", status(1582915205, 0, 0777), {1'000'000'000, false}, true},
        {"a time from long ago", status(-4'000'000'000, 0, 0644), {2'000'000'000, false}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CarriesTimesAndBitsOf(c.holder, source, c.kept), c.carries) << c.what;
    }
}

// The step is the coarsest one that the time fits: 123456700 ends in two zeros and gives 100, and
// 120000000 gives ten million. A whole second gives one second when odd and two when even, so the
// answer depends on the time held as well as on the disk.
TEST(KeptAttributesSeenOn, ReadsTheStepFromTheTimeAFileHolds)
{
    const auto seen = [](std::int64_t seconds, std::int64_t nanoseconds) {
        FileStatus s;
        s.lastWriteSeconds = seconds;
        s.lastWriteNanoseconds = nanoseconds;
        return KeptAttributesSeenOn(s).timeStepNanoseconds;
    };
    EXPECT_EQ(seen(1582915205, 123456789), 1);
    EXPECT_EQ(seen(1582915205, 123456700), 100);
    EXPECT_EQ(seen(1582915205, 120000000), 10'000'000);
    EXPECT_EQ(seen(1582915205, 0), 1'000'000'000);
    EXPECT_EQ(seen(1582915204, 0), 2'000'000'000);
}

TEST(PlaceFile, TellsWhatHappenedForEveryStateOfTheTarget)
{
    // One row is one state of the target folder before the call. The existing files are written as
    // listed, and the target name tells which one of the numbered names must be chosen or
    // recognised.
    struct Case {
        const char* what;
        Placing placing;
        std::vector<std::pair<std::string, std::string>> existing;  // name, content in out/
        bool sameTimeAndBits;  // the existing same-content file has the source's time and bits
        PlacementOutcome outcome;
        const char* targetName;
        bool sourceStays;
    };
    const std::vector<Case> cases = {
        {"a free name, copied", Placing::Copy, {}, true, PlacementOutcome::Placed, "x.jpg", true},
        {"a free name, moved", Placing::Move, {}, true, PlacementOutcome::Placed, "x.jpg", false},
        {"another file holds the name",
         Placing::Copy,
         {{"x.jpg", "other"}},
         true,
         PlacementOutcome::PlacedNumbered,
         "x_2.jpg",
         true},
        {"two others hold the names, moved",
         Placing::Move,
         {{"x.jpg", "other"}, {"x_2.jpg", "third"}},
         true,
         PlacementOutcome::PlacedNumbered,
         "x_3.jpg",
         false},
        {"a folder holds the name",
         Placing::Copy,
         {{"x.jpg/inside", "f"}},
         true,
         PlacementOutcome::PlacedNumbered,
         "x_2.jpg",
         true},
        {"the same content, same time and bits",
         Placing::Copy,
         {{"x.jpg", "content"}},
         true,
         PlacementOutcome::AlreadyThere,
         "x.jpg",
         true},
        {"the same content, other time and bits",
         Placing::Copy,
         {{"x.jpg", "content"}},
         false,
         PlacementOutcome::Renewed,
         "x.jpg",
         true},
        // A re-run after a move stopped between its copy and the removal of its source: the card is emptied.
        {"the same content, moved",
         Placing::Move,
         {{"x.jpg", "content"}},
         false,
         PlacementOutcome::AlreadyThereOriginalRemoved,
         "x.jpg",
         false},
        {"the same content under the numbered name",
         Placing::Copy,
         {{"x.jpg", "other"}, {"x_2.jpg", "content"}},
         true,
         PlacementOutcome::AlreadyThere,
         "x_2.jpg",
         true},
    };
    // Trying the first name without a look at it gives the same results: the copy or move refuses a held name.
    for (const bool lookFirst : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (lookFirst ? "" : ", without a look first"));
            // Set up anew for each row and each way of trying the name, since a move takes the
            // source away and a copy fills the target folder.
            Placement placement;
            const std::string source = placement.Source("a.jpg", "content");
            SetLastWriteTime(source, 1556974931, 250);
            for (const auto& [name, content] : c.existing) {
                const std::string path = placement.Existing(name, content);
                if (c.sameTimeAndBits) {
                    SetLastWriteTime(path, 1556974931, 250);
                    ASSERT_EQ(chmod(path.c_str(), Stat(source).st_mode & 0777), 0);
                } else {
                    // The time is left as it was when the file was written, so it differs from the
                    // source's 2019 time. This is what makes a copy of the same content Renewed
                    // rather than AlreadyThere.
                    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
                }
            }
            // Noted before the call, because the same inode afterwards shows that the file was
            // kept and not replaced by a new copy. It is zero when the expected target does not
            // exist yet, and those rows do not compare it.
            const ino_t inodeBefore = fs::exists(placement.folder + c.targetName) && c.existing.size() > 0
                                          ? Stat(placement.folder + c.targetName).st_ino
                                          : 0;

            const PlacementResult result =
                PlaceFile(source, placement.folder, "x", "jpg", c.placing, nullptr, nullptr, lookFirst);

            EXPECT_STREQ(OutcomeName(result.outcome), OutcomeName(c.outcome));
            EXPECT_EQ(result.target, placement.folder + c.targetName);
            EXPECT_FALSE(result.error);
            EXPECT_EQ(ReadFile(result.target), "content");
            EXPECT_EQ(fs::exists(source), c.sourceStays);
            if (c.outcome == PlacementOutcome::AlreadyThere || c.outcome == PlacementOutcome::Renewed ||
                c.outcome == PlacementOutcome::AlreadyThereOriginalRemoved) {
                EXPECT_EQ(Stat(result.target).st_ino, inodeBefore) << "copied again";
                // After a move the source is gone, so there is nothing left to compare the target
                // with.
                if (c.placing == Placing::Copy) {
                    ExpectSameLastWriteTime(result.target, source);
                    EXPECT_EQ(Stat(result.target).st_mode & 0777, Stat(source).st_mode & 0777);
                }
            }
            // The files that held a name keep their content: in the row with two others, "other"
            // and "third" must still be there beside the new "x_3.jpg".
            for (const auto& [name, content] : c.existing) {
                if (fs::is_regular_file(placement.folder + name)) {
                    EXPECT_EQ(ReadFile(placement.folder + name), content) << name;
                }
            }
            // Temporary names begin with a dot, so an entry that starts with one is a leftover of
            // the placing.
            for (const std::string& entry : Listing(placement.folder)) {
                EXPECT_NE(entry.front(), '.') << "left behind: " << entry;
            }
        }
    }
}

TEST(PlaceFile, TellsSameContentFromContentOfTheSameSizeAcrossReadChunks)
{
    constexpr std::size_t kChunk = 256 * 1024;  // what the comparison reads at a time
    // An empty differsAt means equal content. Otherwise one byte at that position differs while
    // the sizes agree, so the size alone cannot settle the comparison.
    struct Case {
        std::size_t size;
        std::optional<std::size_t> differsAt;
    };
    // The positions lie around the edge of a chunk. In the row of kChunk + 1 bytes, the difference
    // is the single byte of the second chunk; in the last row, byte 300000 lies inside the second
    // of three. Two empty files count as the same content.
    const Case cases[] = {
        {0, {}},          {1, {}},
        {1, 0},           {kChunk - 1, kChunk - 2},
        {kChunk, {}},     {kChunk, kChunk - 1},
        {kChunk + 1, {}}, {kChunk + 1, kChunk},
        {600000, {}},     {600000, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.differsAt ? " differing at " + std::to_string(*c.differsAt) : ""));
        Placement placement;
        const std::string content = PatternedBytes(c.size, 'k');
        std::string existing = content;
        if (c.differsAt) {
            // Flipping one bit guarantees a different byte whatever the pattern put there.
            existing[*c.differsAt] = static_cast<char>(existing[*c.differsAt] ^ 0x20);
        }
        const std::string source = placement.Source("a.jpg", content);
        placement.Existing("x.jpg", existing);

        const PlacementResult result = PlaceFile(source, placement.folder, "x", "jpg", Placing::Copy);

        if (c.differsAt) {
            EXPECT_EQ(result.outcome, PlacementOutcome::PlacedNumbered);
        } else {
            // Renewed unless both files were written within one tick of the file system's clock.
            EXPECT_TRUE(result.outcome == PlacementOutcome::Renewed || result.outcome == PlacementOutcome::AlreadyThere)
                << OutcomeName(result.outcome);
        }
        EXPECT_EQ(ReadFile(result.target), content);
        EXPECT_EQ(ReadFile(placement.folder + "x.jpg"), existing);
    }
}

// PlaceFile does not make the target folder. It reports the failure with the system's error and
// the name it tried, and even a move leaves the source where it was.
TEST(PlaceFile, GivesTheSystemErrorOfAFailedCopyOrMove)
{
    for (const Placing placing : {Placing::Copy, Placing::Move}) {
        Placement placement;
        const std::string source = placement.Source("a.jpg", "content");
        // The target folder is missing.
        const PlacementResult result = PlaceFile(source, placement.folder + "missing/", "x", "jpg", placing);
        EXPECT_EQ(result.outcome, PlacementOutcome::Failed);
        EXPECT_EQ(result.error, std::errc::no_such_file_or_directory);
        EXPECT_EQ(result.target, placement.folder + "missing/x.jpg");
        EXPECT_EQ(ReadFile(source), "content");
    }
}

TEST(PlaceFile, APlanGivesTheRealRunsTargetsAndMakesNothing)
{
    Placement placement;
    placement.Existing("x.jpg", "other");
    const std::string same = placement.Existing("y.jpg", "same");
    const std::vector<std::string> sources = {placement.Source("1/a.jpg", "first"),
                                              placement.Source("2/a.jpg", "second"),
                                              placement.Source("3/a.jpg", "first"), placement.Source("b.jpg", "same")};
    const std::vector<std::string> stems = {"x", "x", "x", "y"};
    // Taken after the sources and existing files are written, so that what the plan itself might
    // add is the only possible difference.
    const auto listing = Listing(placement.temp.Path());

    // Shared by the planned calls, as it stands in for the files a real run would have written.
    // Without it the second source would be promised "x_2.jpg" too, because the disk still shows
    // that name as free.
    DryRunTargets given;
    std::vector<PlacementResult> planned;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        planned.push_back(PlaceFile(sources[i], placement.folder, stems[i], "jpg", Placing::Copy, &given));
    }
    EXPECT_EQ(Listing(placement.temp.Path()), listing);

    // The real run comes after the listing check and takes the sources in the same order, because
    // the numbers given depend on which file comes first.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const PlacementResult real = PlaceFile(sources[i], placement.folder, stems[i], "jpg", Placing::Copy);
        EXPECT_EQ(planned[i].target, real.target) << i;
        EXPECT_STREQ(OutcomeName(planned[i].outcome), OutcomeName(real.outcome)) << i;
    }
    // "x.jpg" holds other content, so the first source gets number 2. The second differs from both
    // and gets number 3.
    EXPECT_EQ(planned[0].target, placement.folder + "x_2.jpg");
    EXPECT_EQ(planned[1].target, placement.folder + "x_3.jpg");
    EXPECT_EQ(planned[2].target, placement.folder + "x_2.jpg");  // the same content as the first: already there
    EXPECT_EQ(planned[3].target, same);
}

}  // namespace
}  // namespace quorrin
