// The batch tool onto the file systems photos live on, each a real mount that the test makes: an exFAT and a FAT32
// card image through FUSE, an NTFS disk image through ntfs-3g, a share through sshfs, and a write-protected card (a
// read-only tmpfs) as the source of a move. Where a mount cannot be made (no root, no /dev/fuse, a missing package)
// the test says so and is skipped.

#include "tests/support/mounted_volume.h"
#include "tests/support/pictures/test_pictures.h"
#include "tests/support/program_run.h"
#include "tools/tests/batch_tool_runs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorrin::testing {
namespace {

namespace fs = std::filesystem;

ProgramOutcome RunTool(const TempDir& scratch, std::vector<std::string> arguments)
{
    return RunProgram(QUORRIN_PHOTO_BATCH_PROGRAM, arguments, scratch);
}

// Skips the test, saying why, when the volume is not there.
#define SKIP_UNLESS_MOUNTED(volume)                                                                \
    if (!(volume).Mounted()) {                                                                     \
        std::printf("Not mounted: %s: %s\n", VolumeName((volume).Kind()), (volume).Why().c_str()); \
        GTEST_SKIP() << "cannot mount " << VolumeName((volume).Kind()) << ": " << (volume).Why();  \
    }

std::string Picture(const TempDir& dir, const std::string& relative, const std::string& date, const std::string& model,
                    int shade = 0)
{
    return WriteJpeg(dir, relative,
                     {{"Exif.Photo.DateTimeOriginal", date}, {"Exif.Image.Model", model, Exiv2::asciiString}},
                     Exiv2::littleEndian, shade);
}

// Sets a file's last-write time to the nanosecond (finer than any of these file systems keeps).
void SetTime(const std::string& path, std::time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The hidden temporaries below a folder.
std::vector<std::string> Temporaries(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const std::string& entry : Listing(folder)) {
        if (fs::path(entry).filename().string().starts_with(".quorrin-")) {
            found.push_back(entry);
        }
    }
    return found;
}

struct Volume {
    VolumeKind kind;
    bool foldsCase;  // takes names that differ in case for one
};

class SaveFolderOnVolume : public ::testing::TestWithParam<Volume> {};

INSTANTIATE_TEST_SUITE_P(Volumes, SaveFolderOnVolume,
                         ::testing::Values(Volume{VolumeKind::ExFat, true}, Volume{VolumeKind::Fat32, true},
                                           Volume{VolumeKind::Ntfs, false}, Volume{VolumeKind::Sshfs, false}),
                         [](const auto& info) { return std::string(VolumeName(info.param.kind)); });

// Camera pictures and a video go where the naming rules say, under names every one of these file systems takes (an odd
// model loses what FAT, exFAT and NTFS refuse; a long one is cut); two names the volume takes for one are numbered as
// one job would number them; a second run finds everything already there and writes nothing.
TEST_P(SaveFolderOnVolume, FilesWhereTheNamesSayAndASecondRunLeavesEverything)
{
    MountedVolume volume(GetParam().kind);
    SKIP_UNLESS_MOUNTED(volume);
    TempDir dir;
    const std::string source = dir.Text() + "/camera";
    const std::string save = volume.Path() + "/Sorted";
    std::vector<std::string> sources = {
        Picture(dir, "camera/DCIM/IMG_0001.JPG", "2019:05:04 13:02:11", "Canon EOS 5D"),
        Picture(dir, "camera/DCIM/IMG_0002.JPG", "2019:05:04 13:02:12", "Odd: <*?\"|> \xE2\x80\xAEmodel"),
        Picture(dir, "camera/DCIM/IMG_0003.JPG", "2019:05:04 13:02:13", std::string(230, 'M')),
        Picture(dir, "camera/a/IMG_0004.JPG", "2019:05:04 13:02:14", "Cam", 1),
        Picture(dir, "camera/b/IMG_0004.JPG", "2019:05:04 13:02:14", "CAM", 2),
        dir.WriteFile("camera/VID_0007.mp4", "video bytes"),
    };
    long nanoseconds = 123456789;
    for (const std::string& file : sources) {
        ::chmod(file.c_str(), 0644);
        SetTime(file, 1582915205, nanoseconds += 111);  // 2020-02-28 18:40:05 UTC
    }

    const ProgramOutcome first = RunTool(dir, {"--jobs", "4", source, save});
    ASSERT_EQ(first.status, 0) << first.err << first.out;
    EXPECT_NE(first.out.find("Filed 6, failed 0"), std::string::npos) << first.out;
    std::vector<std::string> expected = {
        "2019/05/20190504_130211_Canon EOS 5D_C038B450.JPG",
        "2019/05/20190504_130212_Odd  model_8798CE80.JPG",
        "2019/05/20190504_130214_CAM_8D83B20" + std::string(GetParam().foldsCase ? "_2" : "") + ".JPG",
        "2019/05/20190504_130214_Cam_8D83B20.JPG",
    };
    std::vector<std::string> filed = FilesBelow(save);
    const auto longName = std::find_if(filed.begin(), filed.end(), [](const std::string& name) {
        return name.starts_with("2019/05/20190504_130213_MMMM");
    });
    ASSERT_NE(longName, filed.end());
    EXPECT_TRUE(longName->ends_with("M_BAF8E730.JPG")) << *longName;
    EXPECT_LE(fs::path(*longName).filename().string().size() + 8, 255u) << *longName;  // room for "_9999999"
    filed.erase(longName);
    const auto video = std::find_if(filed.begin(), filed.end(),
                                    [](const std::string& name) { return name.ends_with("_B90AFBD.mp4"); });
    ASSERT_NE(video, filed.end());
    filed.erase(video);
    EXPECT_EQ(filed, expected);
    EXPECT_TRUE(Temporaries(save).empty());

    const ProgramOutcome second = RunTool(dir, {"--jobs", "4", source, save});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("Filed 0, failed 0"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("Renewed 0, already there 6"), std::string::npos) << second.out;
    EXPECT_TRUE(Temporaries(save).empty());
}

// A run killed in the middle leaves only whole files under their names; the hidden temporaries it may leave (and one
// an earlier kill left) go with the next run into their folders, which files everything once.
TEST_P(SaveFolderOnVolume, AKilledRunLeavesOnlyWholeFilesAndTheNextRunClearsItsTemporaries)
{
    MountedVolume volume(GetParam().kind);
    SKIP_UNLESS_MOUNTED(volume);
    TempDir dir;
    const SourceFiles sources(dir, "camera", 24, 30, 3);
    const std::string save = volume.Path() + "/Sorted";
    {
        ToolRun run(sources.folder, save, dir.Path(), 6, {"--jobs", "4"});
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitUntilPaused());
        run.Kill();
    }
    const SaveFolderState killed(save, sources);
    for (const std::string& problem : killed.problems) {
        EXPECT_TRUE(problem.starts_with("temporary file ") && problem.find("/.quorrin-") != std::string::npos)
            << problem;
    }
    // One a kill left long ago, of a process that no longer runs, in a folder the next run files into.
    const std::string folder = save + "/2015/01";
    fs::create_directories(folder);
    const std::string stale = folder + "/.quorrin-4194303-0-1.tmp";
    std::ofstream(stale, std::ios::binary) << std::string(1000, 's');
    ASSERT_TRUE(fs::exists(stale));

    ToolRun again(sources.folder, save, dir.Path());
    ASSERT_TRUE(again.Started());
    EXPECT_EQ(again.Wait(), 0) << again.Err();
    const SaveFolderState state(save, sources);
    EXPECT_TRUE(state.problems.empty()) << state.problems.front();
    EXPECT_EQ(state.Missing(), 0);
    EXPECT_EQ(state.Duplicated(), 0);
    EXPECT_FALSE(fs::exists(stale));
}

// A move from a write-protected card files a copy of every file and keeps the originals, and says so once.
TEST(WriteProtectedCard, AMoveFilesCopiesKeepsTheOriginalsAndSaysWhyOnce)
{
    MountedVolume card(VolumeKind::Tmpfs, 16);
    SKIP_UNLESS_MOUNTED(card);
    TempDir dir;
    const int count = 5;
    for (int i = 0; i < count; ++i) {
        const std::string path = card.Path() + "/DCIM/IMG_000" + std::to_string(i) + ".JPG";
        fs::create_directories(fs::path(path).parent_path());
        const std::string made = Picture(dir, "made/IMG_" + std::to_string(i) + ".JPG",
                                         "2021:07:0" + std::to_string(i + 1) + " 10:00:00", "Cam", i);
        std::ofstream(path, std::ios::binary) << ReadFile(made);
    }
    ASSERT_TRUE(card.MakeReadOnly());
    const std::string save = dir.Text() + "/Sorted";
    const std::string report = dir.Text() + "/report.csv";

    const ProgramOutcome run = RunTool(dir, {"--move", "--report", report, card.Path(), save});

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(FilesBelow(save).size(), static_cast<std::size_t>(count));
    EXPECT_EQ(FilesBelow(card.Path()).size(), static_cast<std::size_t>(count));
    const auto told = run.err.find("cannot remove the originals from '" + card.Path() + "' (Read-only file system)");
    EXPECT_NE(told, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("cannot remove", told + 1), std::string::npos) << run.err;  // once, not per file
    EXPECT_NE(run.out.find("Filed 0, failed 0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Filed, original kept: 5 (the originals could not be removed: Read-only file system)"),
              std::string::npos)
        << run.out;
    const std::string rows = ReadFile(report);
    std::size_t kept = 0;
    for (auto at = rows.find("\"filed, original kept\""); at != std::string::npos;
         at = rows.find("\"filed, original kept\"", at + 1)) {
        ++kept;
    }
    EXPECT_EQ(kept, static_cast<std::size_t>(count)) << rows;
}

}  // namespace
}  // namespace quorrin::testing
