// The batch tool on one thread and on several: over a tree built to collide, every run gives the same files, the same
// lines and the same report byte for byte, whatever the number of jobs.
#include "tests/support/pictures/test_pictures.h"
#include "tests/support/pictures/test_videos.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quorrin::testing::ExifEntry;
using quorrin::testing::ReadFile;
using quorrin::testing::TempDir;
const auto SetLastWrite = quorrin::testing::SetLocalLastWriteTime;

std::vector<ExifEntry> Exif(const std::string& date, const std::string& model)
{
    return {{"Exif.Photo.DateTimeOriginal", date + '\0'}, {"Exif.Image.Model", model + '\0'}};
}

// Forty camera folders that all hold IMG_0001.JPG of one date and model and VID_0007.mp4 of one time, some with the
// same content as others; pictures of their own; pictures whose date is unusable; videos of a year whose folder is
// blocked; phone videos that recorded one date and model (or, some, none usable) in some of their contents. The save
// folder already holds other content under the first picture name, a picture's very content under its third numbered
// name and a video's content under its second.
void MakeCollidingTree(const TempDir& dir)
{
    // Pictures of one content get other times: a copy renewed from them keeps the time of the last one in the list.
    const auto picture = [&](const std::string& relative, const std::string& date, int shade, int minute) {
        SetLastWrite(quorrin::testing::WriteJpeg(dir, relative, Exif(date, "Cam"), Exiv2::littleEndian, shade), 2021, 1,
                     1, 10, minute, 0);
    };
    for (int k = 0; k < 40; ++k) {
        const std::string folder = "camera/d" + std::to_string(10 + k) + "/";
        picture(folder + "IMG_0001.JPG", "2019:05:04 13:02:11", k % 13, k);
        SetLastWrite(dir.WriteFile(folder + "VID_0007.mp4", "video " + std::to_string(k % 9)), 2020, 2, 28, 18, 40, 5);
        picture(folder + "own_" + std::to_string(k) + ".JPG", "2019:05:0" + std::to_string(1 + k % 9) + " 10:00:00",
                200 + k, 0);
        if (k % 5 == 0) {
            picture(folder + "IMG_0002.JPG", "2019/05/04 13:02:11", k, 0);
        }
        if (k % 4 == 0) {
            SetLastWrite(dir.WriteFile(folder + "old_" + std::to_string(k) + ".mp4", "old"), 2018, 3, 1, 9, 0, 0);
        }
        if (k % 2 == 0) {
            quorrin::testing::MovieLayout phone;
            phone.majorBrand = "qt  ";
            phone.creationDate = k % 10 == 0 ? "1946-01-01T00:00:00Z" : "2021-07-14T11:30:05+0200";
            phone.keyModel = "iPhone 12";
            phone.mediaBytes = 64 + k % 3;
            SetLastWrite(dir.WriteFile(folder + "IMG_0100.MOV", quorrin::testing::MovieFile(phone)), 2022, 1, 1, 9, 0,
                         0);
        }
    }
    SetLastWrite(dir.WriteFile("sorted/2019/05/20190504_130211_Cam_C038B450.JPG", "another picture"), 2020, 1, 1, 0, 0,
                 0);
    picture("sorted/2019/05/20190504_130211_Cam_C038B450_3.JPG", "2019:05:04 13:02:11", 5, 59);
    SetLastWrite(dir.WriteFile("sorted/2020/02/20200228_184005_B90AFBD_2.mp4", "video 3"), 2020, 1, 1, 0, 0, 0);
    SetLastWrite(dir.WriteFile("sorted/2018", "in the way"), 2020, 1, 1, 0, 0, 0);
}

// Every file beneath folder, by path relative to it, with its last-write time and its content.
std::map<std::string, std::string> Tree(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            struct stat info {};
            stat(entry.path().c_str(), &info);
            files[fs::relative(entry.path(), folder).string()] =
                std::to_string(info.st_mtim.tv_sec) + " " + ReadFile(entry.path());
        }
    }
    return files;
}

struct RunRecord {
    int status = -1;
    std::string out;  // the run's time left out
    std::string err;
    std::string report;
    std::map<std::string, std::string> saved;
    std::map<std::string, std::string> sources;
};

RunRecord Record(const TempDir& dir, const quorrin::testing::ProgramOutcome& outcome)
{
    RunRecord record;
    record.status = outcome.status;
    record.out = std::regex_replace(outcome.out, std::regex("in [0-9.]+ s\n"), "in (time) s\n");
    record.err = outcome.err;
    record.report = ReadFile(dir.Path() / "report.csv");
    record.saved = Tree(dir.Path() / "sorted");
    record.sources = Tree(dir.Path() / "camera");
    return record;
}

// The tree made afresh, then filed with the options given and the number of jobs, then filed again so.
std::pair<RunRecord, RunRecord> FileTwice(const std::vector<std::string>& options, const std::string& jobs)
{
    TempDir dir;
    MakeCollidingTree(dir);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--jobs", jobs, "--report", dir.Text() + "/report.csv", dir.Text() + "/camera",
                                       dir.Text() + "/sorted"});
    const auto run = [&] {
        return Record(dir, quorrin::testing::RunProgram(QUORRIN_PHOTO_BATCH_PROGRAM, arguments, dir));
    };
    RunRecord first = run();
    RunRecord second = run();
    // The paths are the same in both runs: each has a temporary folder of its own.
    const auto relative = [&](std::string& text) { text = std::regex_replace(text, std::regex(dir.Text()), "<dir>"); };
    for (RunRecord* record : {&first, &second}) {
        relative(record->out);
        relative(record->err);
        relative(record->report);
    }
    return {std::move(first), std::move(second)};
}

TEST(PhotoBatchJobs, GiveByteForByteTheSameFilesLinesAndReportsAsOneJob)
{
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"--move"}, {"--dry-run"}, {"--no-month-folders"}, {"--video-dates"}, {"--video-dates", "--move"}};
    for (const auto& options : optionSets) {
        std::string what = "copy";
        for (const std::string& option : options) {
            what += " " + option;
        }
        SCOPED_TRACE(what);
        const auto [oneFirst, oneSecond] = FileTwice(options, "1");
        // Collisions of every kind happened: numbered names, content already there, failures.
        EXPECT_NE(oneFirst.report.find("_2.JPG,"), std::string::npos) << oneFirst.report;
        EXPECT_NE(oneFirst.report.find("already there"), std::string::npos) << oneFirst.report;
        EXPECT_NE(oneFirst.report.find("fail"), std::string::npos) << oneFirst.report;
        EXPECT_EQ(oneFirst.status, 1);
        // The phone videos meet on their recorded date and model, or on their file times.
        const bool videoDates = !options.empty() && options.front() == "--video-dates";
        EXPECT_EQ(oneFirst.report.find("20210714_113005_iPhone 12_") != std::string::npos, videoDates)
            << oneFirst.report;
        for (int round = 0; round < 2; ++round) {
            const auto [fourFirst, fourSecond] = FileTwice(options, "4");
            for (const auto& [one, four] : {std::pair{&oneFirst, &fourFirst}, std::pair{&oneSecond, &fourSecond}}) {
                EXPECT_EQ(four->status, one->status);
                EXPECT_EQ(four->out, one->out);
                EXPECT_EQ(four->err, one->err);
                EXPECT_EQ(four->report, one->report);
                EXPECT_TRUE(four->saved == one->saved) << "the save folders differ";
                EXPECT_TRUE(four->sources == one->sources) << "the source folders differ";
            }
        }
    }
}

}  // namespace
