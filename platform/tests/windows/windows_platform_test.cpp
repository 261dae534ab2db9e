// The Windows platform layer under Windows' own rules: paths past 260 characters, names beyond the code page, file
// times to 100 ns read and set through the system's calls, placement that never replaces another file, and the
// version facts from the running system. The fixtures are made with the system's calls directly, not with the
// layer under test.

#include "intake/windows_version_name.h"
#include "platform/directory_search.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/storage_device.h"
#include "platform/windows_version_facts.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace quorrin {
namespace {

std::wstring Wide(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                           static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(length));
    // The system's long-path form, so that the fixtures reach as deep as the layer does.
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return L"\\\\?\\" + wide;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

std::string ReadBytes(const std::string& path)
{
    const HANDLE file =
        CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    std::string bytes(1 << 16, '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

FILETIME TimeOf(std::uint64_t ticks) { return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

std::uint64_t TicksOf(const FILETIME& time) { return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

// Sets the creation and last-write times (100 ns ticks since 1601) through SetFileTime.
void SetTimes(const std::string& path, std::uint64_t creation, std::uint64_t lastWrite)
{
    const HANDLE file =
        CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME created = TimeOf(creation);
    const FILETIME written = TimeOf(lastWrite);
    ASSERT_TRUE(SetFileTime(file, &created, nullptr, &written));
    CloseHandle(file);
}

// The creation and last-write times as GetFileTime gives them.
std::pair<std::uint64_t, std::uint64_t> TimesOfFile(const std::string& path)
{
    const HANDLE file =
        CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME created{};
    FILETIME written{};
    GetFileTime(file, &created, nullptr, &written);
    CloseHandle(file);
    return {TicksOf(created), TicksOf(written)};
}

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;

// A new empty folder in the system's temporary folder, removed with all it holds when the test ends.
class WindowsPlatform : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        std::wstring base = temp;
        base += L"quorrin-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
        std::string text(base.size() * 3, '\0');
        text.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, base.data(), static_cast<int>(base.size()),
                                                                 text.data(), static_cast<int>(text.size()), nullptr,
                                                                 nullptr)));
        std::replace(text.begin(), text.end(), '\\', '/');
        root_ = text;
    }

    void TearDown() override { RemoveTree(Wide(root_)); }

    static void RemoveTree(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found{};
        const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") {
                    continue;
                }
                const std::wstring path = folder + L"\\" + name;
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                    RemoveTree(path);
                } else {
                    DeleteFileW(path.c_str());
                }
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(folder.c_str());
    }

    // Every name in `folder` but "." and "..", as the layer's search gives them.
    static std::set<std::string> Names(const std::string& folder)
    {
        std::set<std::string> names;
        DirectorySearch search(folder + "/*.*");
        FoundEntry entry;
        while (search.Next(entry)) {
            if (entry.name != "." && entry.name != "..") {
                names.insert(entry.name);
            }
        }
        return names;
    }

    std::string root_;
};

TEST_F(WindowsPlatform, LongPathsWithNamesBeyondTheCodePageAreMadeSearchedCopiedAndMoved)
{
    // Well past the 260 characters of the old limit, each level a name no single-byte code page holds.
    std::string deep = root_;
    for (int level = 0; deep.size() < 400; ++level) {
        deep += "/照片文件夹 " + std::to_string(level) + " Ünïcødé";
    }
    ASSERT_TRUE(MakeSureDirectoryPathExists(deep + "/")) << errno;
    EXPECT_TRUE(PathIsDirectory(deep));
    EXPECT_TRUE(PathIsDirectory(deep + "/"));

    const std::string source = root_ + "/源.jpg";
    WriteBytes(source, "picture bytes");
    const std::string copy = deep + "/20200301_091500_Ωmega_C038B450.jpg";
    ASSERT_TRUE(CopyFileKeepingTimes(source, copy, true)) << errno;
    EXPECT_EQ(ReadBytes(copy), "picture bytes");
    EXPECT_EQ(Names(deep), (std::set<std::string>{"20200301_091500_Ωmega_C038B450.jpg"}));

    FileStatus status;
    ASSERT_TRUE(StatusOfFile(copy, status));
    EXPECT_EQ(status.kind, FileStatus::Kind::Regular);
    EXPECT_EQ(status.size, 13);

    const std::string moved = deep + "/移动.jpg";
    ASSERT_TRUE(MoveFileNoReplace(copy, moved)) << errno;
    EXPECT_EQ(ReadBytes(moved), "picture bytes");
    EXPECT_EQ(ReadBytes(copy), "<missing>");

    // The program's own form: absolute, "/" separated, no long-path prefix.
    EXPECT_EQ(RealPath(moved), moved);
    EXPECT_EQ(AbsolutePathText(deep + "/./x/../"), deep);
    EXPECT_EQ(NativePathText("C:/photos/2020"), "C:\\photos\\2020");
}

TEST_F(WindowsPlatform, CopyKeepsTheLastWriteTimeTo100NanosecondsAndReplacesOnlyWhenAsked)
{
    const std::string source = root_ + "/a.jpg";
    const std::string target = root_ + "/b.jpg";
    WriteBytes(source, "new content");
    const std::uint64_t written = kUnixEpochTicks + 1'583'053'300 * kTicksPerSecond + 1234567;  // .1234567 s
    SetTimes(source, written - 1000 * kTicksPerSecond, written);

    WriteBytes(target, "old content");
    EXPECT_FALSE(CopyFileKeepingTimes(source, target, true));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadBytes(target), "old content");

    ASSERT_TRUE(CopyFileKeepingTimes(source, target, false)) << errno;
    EXPECT_EQ(ReadBytes(target), "new content");
    EXPECT_EQ(TimesOfFile(target).second, written);

    // The layer reads the same instant, as seconds and nanoseconds since 1970.
    FileStatus status;
    ASSERT_TRUE(StatusOfFile(target, status));
    EXPECT_EQ(status.lastWriteSeconds, 1'583'053'300);
    EXPECT_EQ(status.lastWriteNanoseconds, 123'456'700);

    // No temporary file is left beside the copies.
    EXPECT_EQ(Names(root_), (std::set<std::string>{"a.jpg", "b.jpg"}));
}

TEST_F(WindowsPlatform, ACopyIntoAMissingFolderFailsAndLeavesNothing)
{
    const std::string source = root_ + "/a.jpg";
    WriteBytes(source, "bytes");
    EXPECT_FALSE(CopyFileKeepingTimes(source, root_ + "/missing/a.jpg", true));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(CopyFileKeepingTimes(root_ + "/missing.jpg", root_ + "/b.jpg", true));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(Names(root_), (std::set<std::string>{"a.jpg"}));
}

TEST_F(WindowsPlatform, AMoveNeverReplacesAnotherFile)
{
    const std::string source = root_ + "/a.jpg";
    const std::string target = root_ + "/b.jpg";
    WriteBytes(source, "mine");
    WriteBytes(target, "theirs");
    EXPECT_FALSE(MoveFileNoReplace(source, target));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadBytes(source), "mine");
    EXPECT_EQ(ReadBytes(target), "theirs");
}

// A move across volumes reads its copy back before the source goes: a copy that differs is removed, the source stays.
// Under Wine another volume is a folder of another file system of the machine (Z:\dev\shm); where the system renames
// the file instead, there is nothing to try.
TEST_F(WindowsPlatform, AMoveAcrossVolumesKeepsTheSourceWhenItsCopyReadsBackOtherwise)
{
    const std::string source = root_ + "/a.jpg";
    WriteBytes(source, "picture bytes");
    const std::string other =
        "Z:/dev/shm/quorrin-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
    if (!CreateDirectoryW(Wide(other).c_str(), nullptr)) {
        GTEST_SKIP() << "no folder on another volume";
    }
    detail::SetReadBackHook([](const std::string& copy) { WriteBytes(copy, "picture bytez"); });
    MoveDetails details;
    const bool moved = MoveFileNoReplace(source, other + "/b.jpg", details);
    detail::SetReadBackHook(nullptr);
    const std::set<std::string> left = Names(other);
    if (moved && !details.byCopy) {
        RemoveTree(Wide(other));
        GTEST_SKIP() << "the system renamed the file: one volume";
    }
    RemoveTree(Wide(other));
    EXPECT_FALSE(moved);
    EXPECT_EQ(details.failure, MakeErrorCode(FileProblem::CopyDiffers));
    EXPECT_EQ(ReadBytes(source), "picture bytes");
    EXPECT_TRUE(left.empty());
}

// A file marked read-only (a camera's "protect") is removed as on Linux where a file is removed: an original once its
// copy stands (found already at the target, or copied to another volume, as a move by rename takes it along) and a
// copy that an undo removes.
TEST_F(WindowsPlatform, AReadOnlyFileGoesWhereLinuxRemovesIt)
{
    const auto makeReadOnly = [](const std::string& path, const std::string& bytes) {
        WriteBytes(path, bytes);
        ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    };
    const std::string filed = root_ + "/filed.jpg";
    makeReadOnly(filed, "copy");
    EXPECT_TRUE(RemoveFile(filed)) << errno;
    EXPECT_EQ(GetFileAttributesW(Wide(filed).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(RemoveFile(filed));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(RemoveFile(root_)) << "a folder is no file";

    const std::string original = root_ + "/a.jpg";
    const std::string copy = root_ + "/b.jpg";
    makeReadOnly(original, "picture bytes");
    WriteBytes(copy, "picture bytes");
    FileStatus compared;
    ASSERT_TRUE(StatusOfFile(original, compared));
    EXPECT_TRUE(RemoveOriginalHeldAt(original, compared, copy, root_)) << errno;
    EXPECT_EQ(GetFileAttributesW(Wide(original).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadBytes(copy), "picture bytes");

    const std::string other =
        "Z:/dev/shm/quorrin-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
    if (!CreateDirectoryW(Wide(other).c_str(), nullptr)) {
        GTEST_SKIP() << "no folder on another volume";
    }
    makeReadOnly(original, "other bytes");
    MoveDetails details;
    const bool moved = MoveFileNoReplace(original, other + "/a.jpg", details);
    const std::string movedBytes = ReadBytes(other + "/a.jpg");
    RemoveTree(Wide(other));
    EXPECT_TRUE(moved);
    EXPECT_EQ(details.originalKeptBecause, 0);
    EXPECT_EQ(movedBytes, "other bytes");
    EXPECT_EQ(GetFileAttributesW(Wide(original).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WindowsPlatform, FileTimesAreTheSystemsCreationAndLastWriteTimes)
{
    const std::string path = root_ + "/times.jpg";
    WriteBytes(path, "x");
    const std::uint64_t created = kUnixEpochTicks + 1'000'000'000 * kTicksPerSecond;
    const std::uint64_t written = kUnixEpochTicks + 1'100'000'000 * kTicksPerSecond + 9'999'999;
    SetTimes(path, created, written);
    const auto [systemCreation, systemLastWrite] = TimesOfFile(path);

    FileTimes times;
    ASSERT_TRUE(ReadFileTimes(path, times));
    EXPECT_EQ(times.lastWrite, 1'100'000'000);  // fractions dropped
    // The creation time GetFileTime gives (a file system that keeps none of its own gives another stand-in).
    EXPECT_EQ(static_cast<std::uint64_t>(times.creation) * kTicksPerSecond + kUnixEpochTicks,
              systemCreation / kTicksPerSecond * kTicksPerSecond);
    EXPECT_EQ(systemLastWrite, written);

    FileTimes untouched{7, 8};
    EXPECT_FALSE(ReadFileTimes(root_ + "/missing.jpg", untouched));
    EXPECT_FALSE(ReadFileTimes(root_, untouched));
    EXPECT_EQ(untouched.creation, 7);
    EXPECT_EQ(untouched.lastWrite, 8);
}

TEST_F(WindowsPlatform, AHardLinkIsTheSameFile)
{
    const std::string path = root_ + "/a.jpg";
    WriteBytes(path, "x");
    ASSERT_TRUE(CreateHardLinkW(Wide(root_ + "/b.jpg").c_str(), Wide(path).c_str(), nullptr));
    WriteBytes(root_ + "/c.jpg", "x");
    FileStatus a;
    FileStatus b;
    FileStatus c;
    ASSERT_TRUE(StatusOfEntry(path, a) && StatusOfEntry(root_ + "/b.jpg", b) && StatusOfEntry(root_ + "/c.jpg", c));
    EXPECT_TRUE(a.IsSameFileAs(b));
    EXPECT_FALSE(a.IsSameFileAs(c));
}

TEST_F(WindowsPlatform, FolderPathsAreMadeLevelByLevelOrNotAtAll)
{
    std::vector<std::string> made;
    ASSERT_TRUE(MakeSureDirectoryPathExists(root_ + "/2019/05/", &made));
    EXPECT_TRUE(PathIsDirectory(root_ + "/2019/05"));
    EXPECT_EQ(made, (std::vector<std::string>{root_ + "/2019", root_ + "/2019/05"}));
    EXPECT_TRUE(MakeSureDirectoryPathExists(root_ + "/2019/05/", &made));  // already there
    EXPECT_TRUE(made.empty());

    // Only an empty folder is removed.
    WriteBytes(root_ + "/2019/05/a.jpg", "x");
    EXPECT_FALSE(RemoveFolderIfEmpty(root_ + "/2019/05"));
    EXPECT_EQ(errno, ENOTEMPTY);
    EXPECT_FALSE(RemoveFolderIfEmpty(root_ + "/2019/05/a.jpg"));
    EXPECT_EQ(ReadBytes(root_ + "/2019/05/a.jpg"), "x");
    DeleteFileW(Wide(root_ + "/2019/05/a.jpg").c_str());
    EXPECT_TRUE(RemoveFolderIfEmpty(root_ + "/2019/05"));
    EXPECT_FALSE(PathIsDirectory(root_ + "/2019/05"));

    // A level that is a file, or a name Windows refuses: the levels made before it are removed again.
    WriteBytes(root_ + "/file", "x");
    EXPECT_FALSE(MakeSureDirectoryPathExists(root_ + "/file/x/"));
    EXPECT_FALSE(MakeSureDirectoryPathExists(root_ + "/new/a<b/"));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(PathIsDirectory(root_ + "/new"));

    // One level at a time: made, found, or refused with the reason (no parent, a file in the way).
    bool levelMade = false;
    EXPECT_TRUE(MakeFolderLevel(root_ + "/2020", levelMade));
    EXPECT_TRUE(levelMade);
    EXPECT_TRUE(MakeFolderLevel(root_ + "/2020", levelMade));
    EXPECT_FALSE(levelMade);
    EXPECT_FALSE(MakeFolderLevel(root_ + "/missing/05", levelMade));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(MakeFolderLevel(root_ + "/file", levelMade));
    EXPECT_EQ(errno, EEXIST);

    // A drive that does not exist.
    const DWORD drives = GetLogicalDrives();
    char letter = 'Z';
    while (letter > 'D' && (drives & (1u << (letter - 'A'))) != 0) {
        --letter;
    }
    ASSERT_EQ(drives & (1u << (letter - 'A')), 0u);
    EXPECT_FALSE(MakeSureDirectoryPathExists(std::string(1, letter) + ":/Sorted/2019/05/"));
    EXPECT_FALSE(PathIsDirectory(std::string(1, letter) + ":/Sorted"));
}

TEST_F(WindowsPlatform, SearchesMatchPatternsInAnyCaseAndReportFolders)
{
    WriteBytes(root_ + "/IMG_0001.JPG", "x");
    WriteBytes(root_ + "/clip.mp4", "x");
    WriteBytes(root_ + "/long extension.jpeg", "x");  // its short name ends in .JPG, but "*.jpg" means the long one
    ASSERT_TRUE(CreateDirectoryW(Wide(root_ + "/子文件夹").c_str(), nullptr));

    std::set<std::string> jpegs;
    DirectorySearch search(root_ + "/*.jpg");
    ASSERT_TRUE(search.IsOpen());
    for (FoundEntry entry; search.Next(entry);) {
        jpegs.insert(entry.name);
    }
    EXPECT_EQ(jpegs, (std::set<std::string>{"IMG_0001.JPG"}));

    bool sawFolder = false;
    DirectorySearch all(root_ + "/*.*");
    for (FoundEntry entry; all.Next(entry);) {
        if (entry.name == "子文件夹") {
            sawFolder = entry.isDirectory && !entry.isSymlinkToDirectory;
        }
    }
    EXPECT_TRUE(sawFolder);

    DirectorySearch missing(root_ + "/missing/*.*");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_FALSE(missing.FolderUnreadable());
}

TEST_F(WindowsPlatform, AMappedFileIsFollowedByZeroBytes)
{
    for (const std::size_t size : {std::size_t{5000}, MemoryPageSize()}) {
        SCOPED_TRACE(size);
        const std::string path = root_ + "/mapped" + std::to_string(size);
        WriteBytes(path, std::string(size, 'a'));
        const FileDescriptor file = OpenForReading(path);
        ASSERT_TRUE(file.IsOpen());
        ReadOnlyMapping mapping;
        ASSERT_TRUE(mapping.Map(file, size));
        EXPECT_EQ(mapping.Data()[0], 'a');
        EXPECT_EQ(mapping.Data()[size - 1], 'a');
        EXPECT_EQ(mapping.Data()[size], 0);
    }
}

TEST_F(WindowsPlatform, ReadsAtAnOffsetLeaveTheReadPositionWhereItWas)
{
    const std::string path = root_ + "/abc";
    WriteBytes(path, "abcdef");
    const FileDescriptor file = OpenForReading(path);
    char bytes[3] = {};
    ASSERT_EQ(ReadUpTo(file, bytes, 2), 2);
    ASSERT_EQ(ReadUpToAt(file, 4, bytes, 3), 2);
    EXPECT_EQ(std::string(bytes, 2), "ef");
    ASSERT_EQ(ReadUpTo(file, bytes, 3), 3);
    EXPECT_EQ(std::string(bytes, 3), "cde");
}

TEST_F(WindowsPlatform, TheTimeStepADiskKeepsIsFoundWithoutLeavingAFile)
{
    KeptAttributes kept{.timeStepNanoseconds = -1, .permissions = false};
    ASSERT_TRUE(FindKeptAttributes(root_, kept)) << errno;
    // NTFS keeps 100 ns; so does Wine on the file systems it stands on.
    EXPECT_GE(kept.timeStepNanoseconds, 1);
    EXPECT_LE(kept.timeStepNanoseconds, 100);
    EXPECT_TRUE(kept.permissions);
    EXPECT_TRUE(Names(root_).empty());
    EXPECT_FALSE(FindKeptAttributes(root_ + "/missing", kept));
    EXPECT_FALSE(IsLatencyBound(root_));  // a local disk
}

TEST_F(WindowsPlatform, OnlyTheTemporariesOfProcessesThatEndedAreRemoved)
{
    const std::string own = ".quorrin-" + std::to_string(GetCurrentProcessId()) + "-1-1.tmp";
    const std::string ended = ".quorrin-2147483640-1-1.tmp";  // no process has this id
    for (const std::string& name : {own, ended, std::string(".quorrin-notes.tmp"), std::string("photo.tmp")}) {
        WriteBytes(root_ + "/" + name, "x");
    }
    EXPECT_EQ(RemoveStaleTemporaries(root_), 1u);
    EXPECT_EQ(Names(root_), (std::set<std::string>{own, ".quorrin-notes.tmp", "photo.tmp"}));
}

TEST(WindowsVersion, TheFactsAndTheNameComeFromTheRunningSystem)
{
    const WindowsVersionFacts facts = GatherWindowsVersionFacts();
    ASSERT_TRUE(facts.versionQuerySucceeded);
    EXPECT_GE(facts.major, 6u);
    EXPECT_EQ(facts.processorArchitecture, 9);  // AMD64
    EXPECT_FALSE(facts.wow64);                  // a 64-bit program
    EXPECT_FALSE(facts.registryCurrentBuild.empty());

    std::int32_t major = -1;
    std::int32_t minor = -1;
    const std::string name = GetWindowsVersionName(major, minor, false, true, false, false);
    EXPECT_EQ(major, static_cast<std::int32_t>(facts.major));
    EXPECT_EQ(minor, static_cast<std::int32_t>(facts.minor));
    EXPECT_TRUE(name.ends_with(" x64")) << name;  // a 64-bit program on a 64-bit system
    EXPECT_EQ(name, ComposeWindowsVersionName(facts, {.withBitness = true}));
}

}  // namespace
}  // namespace quorrin
