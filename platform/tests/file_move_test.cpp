// Moves that must leave every file whole in one place at least: across file systems a copy that is read back before
// its source goes, links moved by their content, and the removal of an original whose content is already at its
// target.

#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#include "tests/support/mounted_volume.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using quorrin::testing::Listing;
using quorrin::testing::MountedVolume;
using quorrin::testing::PatternedBytes;
using quorrin::testing::ReadFile;
using quorrin::testing::TempDir;
using quorrin::testing::VolumeKind;

void Overwrite(const std::string& path, std::size_t at, char byte)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(byte);
}

// A second file system for the far side of a move, or a reason to skip.
class OtherDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!disk_.Mounted()) {
            GTEST_SKIP() << "Not mounted: tmpfs: " << disk_.Why();
        }
    }
    void TearDown() override { detail::SetReadBackHook(nullptr); }

    TempDir dir_;
    MountedVolume disk_{VolumeKind::Tmpfs, 16};
};

TEST_F(OtherDisk, AMoveReadsItsCopyBackAndKeepsTheSourceWhenTheCopyDiffers)
{
    const std::string content = PatternedBytes(600 * 1024 + 3, 'a');
    const std::string source = dir_.WriteFile("DCIM/IMG_0001.JPG", content);
    fs::create_directories(disk_.Path() + "/2019/05");
    const std::string target = disk_.Path() + "/2019/05/20190504_130211_C038B450.JPG";

    // A disk that changes one byte of what it was given, at its start, its middle or its last byte.
    static std::size_t flipAt;
    for (const std::size_t at : {std::size_t{0}, content.size() / 2, content.size() - 1}) {
        flipAt = at;
        detail::SetReadBackHook([](const std::string& copy) { Overwrite(copy, flipAt, '\x7f'); });
        MoveDetails details;
        EXPECT_FALSE(MoveFileNoReplace(source, target, details)) << at;
        EXPECT_EQ(details.failure, MakeErrorCode(FileProblem::CopyDiffers)) << at;
        EXPECT_EQ(errno, EIO);
        EXPECT_TRUE(details.byCopy);
        EXPECT_TRUE(ReadFile(source) == content) << at;
        EXPECT_TRUE(Listing(disk_.Path() + "/2019/05").empty()) << "the bad copy is removed";
    }

    // A source changed between its copy and the read back: the copy is not the source any more, and both stay apart.
    static std::string changedSource;
    changedSource = source;
    detail::SetReadBackHook([](const std::string&) { Overwrite(changedSource, 10, '!'); });
    MoveDetails details;
    EXPECT_FALSE(MoveFileNoReplace(source, target, details));
    std::string changed = content;
    changed[10] = '!';
    EXPECT_TRUE(ReadFile(source) == changed);
    EXPECT_TRUE(Listing(disk_.Path() + "/2019/05").empty());

    // Another file at the copy's name: with other content it is someone else's, and it and the source both stay; with
    // the source's very content (or the copy under a new number, as a share gives it) the move goes through.
    static std::string other;
    for (const bool sameContent : {false, true}) {
        other = sameContent ? changed : std::string("another program's file");
        detail::SetReadBackHook([](const std::string& copy) {
            const std::string beside = copy + ".other";
            std::ofstream(beside, std::ios::binary) << other;
            fs::rename(beside, copy);
        });
        MoveDetails replaced;
        EXPECT_EQ(MoveFileNoReplace(source, target, replaced), sameContent) << replaced.failure.message();
        EXPECT_EQ(ReadFile(target), other);
        if (!sameContent) {
            EXPECT_EQ(replaced.failure, MakeErrorCode(FileProblem::TargetReplaced));
            EXPECT_TRUE(ReadFile(source) == changed);
            fs::remove(target);
        }
    }
    EXPECT_FALSE(fs::exists(source));
    fs::remove(target);
    dir_.WriteFile("DCIM/IMG_0001.JPG", changed);

    // Undisturbed, the move goes through and the source goes.
    detail::SetReadBackHook(nullptr);
    details.newFoldersFrom = disk_.Path() + "/2019";
    ASSERT_TRUE(MoveFileNoReplace(source, target, details)) << details.failure.message();
    EXPECT_TRUE(details.byCopy);
    EXPECT_TRUE(ReadFile(target) == changed);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(Listing(disk_.Path()),
              (std::set<std::string>{"2019", "2019/05", "2019/05/20190504_130211_C038B450.JPG"}));
}

// Onto a card, a drive or a share (copies published without links or through FUSE): the read back finds the copy it
// made, and finds a copy that differs.
TEST(MoveFileNoReplace, ReadsItsCopyBackOnCardsDrivesAndShares)
{
    for (const VolumeKind kind : {VolumeKind::ExFat, VolumeKind::Fat32, VolumeKind::Ntfs, VolumeKind::Sshfs}) {
        SCOPED_TRACE(testing::VolumeName(kind));
        const MountedVolume volume(kind);
        if (!volume.Mounted()) {
            std::printf("Not mounted: %s: %s\n", testing::VolumeName(kind), volume.Why().c_str());
            continue;
        }
        TempDir dir;
        const std::string content = PatternedBytes(300 * 1024, 'v');
        const std::string source = dir.WriteFile("IMG_0001.JPG", content);
        const std::string target = volume.Path() + "/20190504_130211_C038B450.JPG";
        detail::SetReadBackHook([](const std::string& copy) { Overwrite(copy, 1000, '\x01'); });
        MoveDetails details;
        EXPECT_FALSE(MoveFileNoReplace(source, target, details));
        detail::SetReadBackHook(nullptr);
        EXPECT_TRUE(ReadFile(source) == content);
        if (kind == VolumeKind::Sshfs && details.failure == MakeErrorCode(FileProblem::TargetReplaced)) {
            // The share numbered the changed copy anew: other content under another number is nobody's to remove.
            fs::remove(target);
        } else {
            EXPECT_EQ(details.failure, MakeErrorCode(FileProblem::CopyDiffers)) << details.failure.message();
        }
        EXPECT_TRUE(Listing(volume.Path()).empty());

        // The kernel may let go of the copy before the read back (a loaded machine short of memory), and a share
        // then gives the same file a new number: still the copy, so the move goes through. Letting go of unused
        // inodes needs the rights to ask for it; without them the move is tried as it comes.
        detail::SetReadBackHook([](const std::string&) { std::ofstream("/proc/sys/vm/drop_caches") << "2"; });
        ASSERT_TRUE(MoveFileNoReplace(source, target, details)) << details.failure.message();
        detail::SetReadBackHook(nullptr);
        EXPECT_TRUE(details.byCopy);
        EXPECT_FALSE(fs::exists(source));
        EXPECT_TRUE(ReadFile(target) == content);
    }
}

// A link is filed by what it points to: the file stays, the link goes, and the target holds the content, not a link.
TEST_F(OtherDisk, ALinkIsMovedByItsContentWithinAndAcrossFileSystems)
{
    const std::string content = PatternedBytes(70000, 'l');
    const std::string file = dir_.WriteFile("elsewhere/IMG_0002.JPG", content);
    for (const std::string& folder : {dir_.Text() + "/out", disk_.Path()}) {
        fs::create_directories(folder);
        const std::string link = dir_.Text() + "/DCIM/link.JPG";
        fs::create_directories(dir_.Path() / "DCIM");
        fs::create_symlink(file, link);
        const std::string target = folder + "/moved.JPG";
        MoveDetails details;
        ASSERT_TRUE(MoveFileNoReplace(link, target, details)) << folder << ": " << details.failure.message();
        EXPECT_TRUE(details.byCopy) << folder;
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)) || fs::exists(link)) << folder;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << folder;
        EXPECT_TRUE(ReadFile(target) == content) << folder;
        EXPECT_TRUE(ReadFile(file) == content) << "the file it pointed to stays";
    }

    // A link that points nowhere, and things that hold no content, are not moved at all.
    const std::string dangling = dir_.Text() + "/DCIM/dangling.JPG";
    fs::create_symlink(dir_.Text() + "/missing.JPG", dangling);
    const std::string fifo = dir_.Text() + "/DCIM/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& source : {dangling, fifo, dir_.Text() + "/elsewhere"}) {
        MoveDetails details;
        EXPECT_FALSE(MoveFileNoReplace(source, dir_.Text() + "/out/x", details)) << source;
        EXPECT_TRUE(fs::exists(fs::symlink_status(source))) << source;
    }
    EXPECT_EQ(Listing(dir_.Path() / "out"), std::set<std::string>{"moved.JPG"});
}

// The original of a move whose content is already at its target goes, but only while it is what was compared, and
// never when it is that copy itself.
TEST(RemoveOriginalHeldAt, RemovesOnlyAnUnchangedOriginalBesideACopy)
{
    TempDir dir;
    const std::string content = PatternedBytes(5000, 'r');
    const std::string copy = dir.WriteFile("save/2019/05/20190504_130211_C038B450.JPG", content);
    const auto statusOf = [](const std::string& path) {
        FileStatus status;
        EXPECT_TRUE(StatusOfFile(path, status)) << path;
        return status;
    };

    const std::string original = dir.WriteFile("card/IMG_0001.JPG", content);
    const FileStatus compared = statusOf(original);
    dir.WriteFile("card/IMG_0001.JPG", content + "more");  // written again after the comparison
    errno = 0;
    EXPECT_FALSE(RemoveOriginalHeldAt(original, compared, copy));
    EXPECT_EQ(errno, EBUSY);
    EXPECT_TRUE(fs::exists(original));

    EXPECT_FALSE(RemoveOriginalHeldAt(copy, statusOf(copy), copy)) << "the copy is the original";
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(RemoveOriginalHeldAt(original, statusOf(original), dir.Text() + "/save/missing.JPG"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(fs::exists(original));

    ASSERT_TRUE(RemoveOriginalHeldAt(original, statusOf(original), copy, dir.Text() + "/save/2019"));
    EXPECT_FALSE(fs::exists(original));

    // A link as the original: the link goes, the file it points to stays.
    const std::string pointed = dir.WriteFile("elsewhere/IMG_0003.JPG", content);
    const std::string link = dir.Text() + "/card/link.JPG";
    fs::create_symlink(pointed, link);
    ASSERT_TRUE(RemoveOriginalHeldAt(link, statusOf(link), copy));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(ReadFile(pointed) == content);
    EXPECT_TRUE(ReadFile(copy) == content);
}

TEST(StatusOfEntry, TellsWhatHoldsNoContentOfItsOwn)
{
    TempDir dir;
    const std::string file = dir.WriteFile("file", "x");
    ASSERT_EQ(mkfifo((dir.Text() + "/pipe").c_str(), 0600), 0);
    fs::create_symlink(file, dir.Path() / "link");
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.Text() + "/socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::string path;
        FileStatus::Kind entry;
        FileStatus::Kind followed;
    } cases[] = {
        {file, FileStatus::Kind::Regular, FileStatus::Kind::Regular},
        {dir.Text(), FileStatus::Kind::Directory, FileStatus::Kind::Directory},
        {dir.Text() + "/link", FileStatus::Kind::Link, FileStatus::Kind::Regular},
        {dir.Text() + "/pipe", FileStatus::Kind::Fifo, FileStatus::Kind::Fifo},
        {"/dev/null", FileStatus::Kind::Device, FileStatus::Kind::Device},
        {socketPath, FileStatus::Kind::Socket, FileStatus::Kind::Socket},
    };
    for (const auto& c : cases) {
        FileStatus entry;
        FileStatus followed;
        ASSERT_TRUE(StatusOfEntry(c.path, entry) && StatusOfFile(c.path, followed)) << c.path;
        EXPECT_EQ(entry.kind, c.entry) << c.path;
        EXPECT_EQ(followed.kind, c.followed) << c.path;
    }
    close(listening);
}

TEST(CompareFileContents, FindsTheFirstDifferenceAndALongerFile)
{
    TempDir dir;
    const std::string content = PatternedBytes(700 * 1024, 'c');
    const std::string path = dir.WriteFile("a", content);
    std::string late = content;
    late.back() ^= 1;
    std::string early = content;
    early[3] ^= 1;
    const struct {
        std::string other;
        ContentMatch match;
    } cases[] = {
        {content, ContentMatch::Same},
        {late, ContentMatch::Differs},
        {early, ContentMatch::Differs},
        {content + "x", ContentMatch::Differs},  // grew past the size both were found to have
        {content.substr(1), ContentMatch::Differs},
    };
    const FileDescriptor a = OpenForReading(path);
    for (const auto& c : cases) {
        const std::string otherPath = dir.WriteFile("b", c.other);
        const FileDescriptor b = OpenForReading(otherPath);
        EXPECT_EQ(CompareFileContents(a, b, static_cast<std::int64_t>(content.size())), c.match) << c.other.size();
    }
    const FileDescriptor empty = OpenForReading(dir.WriteFile("empty", ""));
    const FileDescriptor alsoEmpty = OpenForReading(dir.WriteFile("also-empty", ""));
    EXPECT_EQ(CompareFileContents(empty, alsoEmpty, 0), ContentMatch::Same);
}

}  // namespace
}  // namespace quorrin
