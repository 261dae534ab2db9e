// The headless batch tool, run as a separate program on small trees.
#include "tests/support/pictures/test_pictures.h"
#include "tests/support/pictures/test_videos.h"
#include "tests/support/program_run.h"
#include "tests/support/sample_pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/time_zone.h"
#include "tests/support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using quorrin::testing::ReadFile;
using quorrin::testing::TempDir;
namespace fs = std::filesystem;

using Outcome = quorrin::testing::ProgramOutcome;

// Passes scratch on to RunProgram as its folder for the run. The dry-run test drops stdout.txt and
// stderr.txt from that folder's listing before comparing it, so a test that compares the whole
// folder before and after a run has to allow for those two files as well.
Outcome RunTool(const TempDir& scratch, const std::vector<std::string>& arguments)
{
    return quorrin::testing::RunProgram(QUORRIN_PHOTO_BATCH_PROGRAM, arguments, scratch);
}

// A file's creation (now) is later than the times the tests set, so the last-write time files it.
const auto SetLastWrite = quorrin::testing::SetLocalLastWriteTime;

// A source tree of two files that are no pictures, so their file times name them.
struct SourceTree {
    // Must stay the first member: members are initialized in the order of declaration, and the
    // strings below call dir.Text() and dir.WriteFile() in their initializers. It is also
    // destroyed last.
    TempDir dir;
    std::string source = dir.Text() + "/camera";
    std::string save = dir.Text() + "/sorted";
    // The initializer itself writes the file, so a SourceTree has both of its files on disk before
    // the constructor body runs. WriteFile returns the path, which the tests use both to read the
    // file back and to match it in the tool's messages.
    std::string video = dir.WriteFile("camera/VID_0007.mp4", "video bytes");
    std::string picture = dir.WriteFile("camera/DCIM/IMG_0001.JPG", "picture bytes");

    // The times are set here, after both files are written, because writing a file sets its
    // last-write time to now. The two dates differ in year and month, so each file lands in a
    // folder of its own.
    SourceTree()
    {
        SetLastWrite(video, 2020, 2, 28, 18, 40, 5);
        SetLastWrite(picture, 2019, 5, 4, 13, 2, 11);
    }
};

// The plain case the other tests vary: two files, no options, an absent save folder. It checks the
// summary, the exact target paths and the untouched sources, so a change to the naming scheme
// shows up here first.
TEST(PhotoBatchTool, FilesEveryFileOfTheTreeIntoMonthFoldersAndLeavesTheSourceAlone)
{
    SourceTree tree;
    const Outcome outcome = RunTool(tree.dir, {tree.source, tree.save});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Found 2 files"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Filed 2, failed 0"), std::string::npos) << outcome.out;
    // Compared with the empty string and not searched, so a single warning on a run that went well
    // fails the test.
    EXPECT_EQ(outcome.err, "");
    // The path is built from the time set in SourceTree: 28 February 2020, 18:40:05 gives the
    // folders 2020/02 and the stem 20200228_184005. The checksum after it depends on the name and
    // not on the content: VID_0007.mp4 gets B90AFBD in the tests below whatever bytes it holds.
    // The extension is kept as it was.
    EXPECT_EQ(ReadFile(tree.save + "/2020/02/20200228_184005_B90AFBD.mp4"), "video bytes");
    EXPECT_EQ(ReadFile(tree.save + "/2019/05/20190504_130211_C038B450.JPG"), "picture bytes");
    EXPECT_EQ(ReadFile(tree.video), "video bytes");
    EXPECT_EQ(ReadFile(tree.picture), "picture bytes");
}

// The files a system keeps on a card are listed but not filed, and said so; --all-files files them.
TEST(PhotoBatchTool, ListsSystemFilesButFilesThemOnlyWithAllFiles)
{
    SourceTree tree;
    // Two files beside the tree's own two, one recognized by the start of its name and one lying
    // in a hidden folder. The second is empty, so with --all-files an empty file has to be filed
    // too.
    tree.dir.WriteFile("camera/DCIM/._IMG_0001.JPG", "meta");
    tree.dir.WriteFile("camera/.Trashes/.keep", "");
    for (const bool allFiles : {false, true}) {
        SCOPED_TRACE(allFiles);
        // Each round has a save folder and a report of its own. With a shared folder the second
        // round would meet the first one's copies and count two files as already there.
        const std::string save = tree.save + (allFiles ? "-all" : "");
        const std::string report = tree.dir.Text() + (allFiles ? "/all.csv" : "/report.csv");
        std::vector<std::string> arguments = {"--report", report, tree.source, save};
        if (allFiles) {
            arguments.insert(arguments.begin(), "--all-files");
        }
        const Outcome outcome = RunTool(tree.dir, arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // Found counts what the scan lists, so it is 4 in both rounds; only the number of files
        // that reach the save folder differs, 2 or 4.
        EXPECT_NE(outcome.out.find("Found 4 files"), std::string::npos) << outcome.out;
        EXPECT_EQ(quorrin::testing::FilesBelow(save).size(), allFiles ? 4u : 2u);
        // Compares two truth values, so one statement covers both rounds: the line has to be there
        // without --all-files and has to be missing with it.
        EXPECT_EQ(outcome.out.find("System files, not filed: 2 (--all-files files them)\n") != std::string::npos,
                  !allFiles)
            << outcome.out;
        // A file that is not filed still gets a row. Its target column repeats the source path,
        // the outcome is quoted because it holds a comma, and the date source is left empty, which
        // gives the two commas in a row.
        EXPECT_EQ(
            ReadFile(report).find(tree.source + "/DCIM/._IMG_0001.JPG," + tree.source +
                                  "/DCIM/._IMG_0001.JPG,\"system file, not filed\",,copy\r\n") != std::string::npos,
            !allFiles)
            << ReadFile(report);
    }
}

// A card's shots filed with --keep-together: every sidecar and pair beside its photo under one stem, the system files
// left out; one thread and four give the same tree and report, a second run adds nothing, and the dry run plans it.
TEST(PhotoBatchTool, KeepsEveryShotTogetherAlikeOnAnyNumberOfThreads)
{
    TempDir dir;
    // The EXIF text values are written with their closing NUL. For the model the length is given,
    // 13 characters and the NUL making 14, since a std::string built from the literal alone would
    // end before it.
    const auto picture = [&](const char* name, const char* date) {
        return quorrin::testing::WriteJpeg(dir, std::string("card/DCIM/") + name,
                                           {{"Exif.Photo.DateTimeOriginal", std::string(date) + '\0'},
                                            {"Exif.Image.Model", std::string("Canon EOS 40D\0", 14)}});
    };
    // Written by the same JPEG helper as the others, so only its extension sets it apart. It
    // shares date, model and stem with IMG_0002.JPG and forms the pair that has to stay together.
    picture("IMG_0002.CR2", "2008:05:30 15:56:01");
    picture("IMG_0002.JPG", "2008:05:30 15:56:01");
    picture("IMG_0007.JPG", "2015:07:04 12:00:00");
    // The sidecars get a time in March 2024, far from the photos' dates. Filed on their own they
    // would go to 2024/03, so finding them under 2008/05 and 2015/07 shows that they took the name
    // of their photo.
    for (const char* sidecar : {"card/DCIM/IMG_0002.xmp", "card/DCIM/IMG_0007.AAE", "card/DCIM/._IMG_0002.JPG"}) {
        SetLastWrite(dir.WriteFile(sidecar, sidecar), 2024, 3, 1, 10, 0, 0);
    }
    const std::string source = dir.Text() + "/card";
    std::vector<std::vector<std::string>> trees;
    std::vector<std::string> reports;
    for (const char* jobs : {"1", "4"}) {
        const std::string save = dir.Text() + "/sorted" + jobs;
        const std::string report = dir.Text() + "/report" + jobs + ".csv";
        const Outcome outcome = RunTool(dir, {"--keep-together", "--jobs", jobs, "--report", report, source, save});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        trees.push_back(quorrin::testing::FilesBelow(save));
        std::string rows = ReadFile(report);
        // The two runs save into different folders, so their reports differ in each target path.
        // Replacing the folder by a fixed word makes them comparable. The search starts again from
        // the beginning each time and ends because the replacement does not contain the folder's
        // path.
        for (std::size_t at; (at = rows.find(save)) != std::string::npos;) {
            rows.replace(at, save.size(), "SAVE");
        }
        reports.push_back(rows);
    }
    // Five files out of six: ._IMG_0002.JPG counts as a system file and is left out. The CR2, the
    // JPG and the xmp share one checksum as well as one date, so it is taken once for the shot and
    // not from each file's own name.
    EXPECT_EQ(trees[0], (std::vector<std::string>{
                            "2008/05/20080530_155601_Canon EOS 40D_1DE30A9A.CR2",
                            "2008/05/20080530_155601_Canon EOS 40D_1DE30A9A.JPG",
                            "2008/05/20080530_155601_Canon EOS 40D_1DE30A9A.xmp",
                            "2015/07/20150704_120000_Canon EOS 40D_6D89FE15.AAE",
                            "2015/07/20150704_120000_Canon EOS 40D_6D89FE15.JPG",
                        }));
    // The run with one job is the reference, checked against literal names above; the run with
    // four has only to equal it. Were both wrong in the same way, the literal list would tell.
    EXPECT_EQ(trees[1], trees[0]);
    EXPECT_EQ(reports[1], reports[0]);
    // The sidecar's row gives exif as its date source although the sidecar holds no EXIF data: the
    // date comes from the photo it belongs to.
    EXPECT_NE(reports[0].find("/DCIM/IMG_0002.xmp,SAVE/2008/05/20080530_155601_Canon EOS 40D_1DE30A9A.xmp,filed,exif"),
              std::string::npos)
        << reports[0];

    // Runs over the folder that the single-job run filled, this time without --jobs. All five
    // files have to be recognized there, sidecars included, or they would come back under numbered
    // names.
    const Outcome again = RunTool(dir, {"--keep-together", source, dir.Text() + "/sorted1"});
    EXPECT_NE(again.out.find("Filed 0, failed 0"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("already there 5"), std::string::npos) << again.out;
    // Plans into a folder that does not exist yet, so no earlier copy can influence the names. The
    // sidecar is the file looked for, because its target depends on the grouping and not on its
    // own time.
    const Outcome planned = RunTool(dir, {"--keep-together", "--dry-run", source, dir.Text() + "/planned"});
    EXPECT_NE(planned.out.find("/DCIM/IMG_0007.AAE -> " + dir.Text() +
                               "/planned/2015/07/20150704_120000_Canon EOS 40D_6D89FE15.AAE (would be filed)"),
              std::string::npos)
        << planned.out;
}

// With --video-dates a video is filed by the date and model it recorded, as a picture by its EXIF date and model; a
// video without a usable date, and every video without the option, by its file times. The report says where each
// file's date came from. In Berlin (summer time) and in Shanghai (none): only UTC times move with the zone.
TEST(PhotoBatchTool, FilesAVideoByTheDateItRecordedOnlyWithVideoDates)
{
    TempDir dir;
    const std::string camera = dir.Text() + "/camera/";
    for (const char* made :
         {"ffmpeg.mp4", "faststart.mp4", "no_date.mp4", "phone.3gp", "keys.mov", "exif.mov", "model.mov", "day.mp4",
          "xmp.mov", "clip.mkv", "clip.webm", "info.avi", "tape.dv", "avchd.mts"}) {
        dir.WriteFile("camera/" + std::string(made), ReadFile(quorrin::testing::MadeVideosFolder() + "/" + made));
    }
    quorrin::testing::MovieLayout wide;  // a 64-bit movie header
    wide.headerVersion = 1;
    // Movie header times count in UTC. 22:30 on 1 July is 00:30 on 2 July in Berlin's summer time
    // and 06:30 in Shanghai, so the expected names 20220702_003000 and 20220702_063000 also show
    // that the day moves with the zone.
    wide.creationTime = quorrin::testing::MovieTime(2022, 7, 1, 22, 30, 0);
    quorrin::testing::MovieLayout old;  // 1946: a count from 1970 read as one from 1904
    // Only the date of this clip is unusable. Its model still counts with --video-dates, so the
    // expected name joins the file time with the model: 20230102_030405_Old Cam.
    old.creationTime = quorrin::testing::MovieTime(1946, 5, 6, 7, 8, 9);
    old.userDataModel = "Old Cam";
    quorrin::testing::MovieLayout keys;
    keys.creationDate = "2019-08-01T10:00:00+0200";
    // A Nikon camera's clip: its tags give the wall time and model; the movie header holds another time.
    quorrin::testing::MovieLayout nikon;
    // Differs from the time in the tags below, 04:31:08 against 13:31:08. The expected name holds
    // 133108 in both zones, so it shows that the tags win over the header and are taken as wall
    // time, without conversion.
    nikon.creationTime = quorrin::testing::MovieTime(2011, 9, 9, 4, 31, 8);
    // The length 48 has to be given because the text starts with and contains NUL bytes; without
    // it the string would be empty. It is the sum of the four pieces, 8 + 12 + 8 + 20, and has to
    // be changed along with them.
    nikon.userDataBoxes =
        quorrin::testing::IsoBox("NCDT", quorrin::testing::IsoBox("NCTG", std::string("\0\0\0\x02\0\x02\0\x0C"
                                                                                      "NIKON D7000\0"
                                                                                      "\0\0\0\x12\0\x02\0\x14"
                                                                                      "2011:09:09 13:31:08\0",
                                                                                      48)));
    // A complete movie with a usable recorded date. The file written from it below lacks the last
    // 8 bytes, and the table expects the file times for it, so a damaged movie box counts as no
    // date and not as a failure.
    const std::string cut = quorrin::testing::MovieFile(keys);
    dir.WriteFile("camera/long.mp4", quorrin::testing::MovieFile(wide));
    dir.WriteFile("camera/old.mp4", quorrin::testing::MovieFile(old));
    dir.WriteFile("camera/cut.mp4", cut.substr(0, cut.size() - 8));  // the movie box cut off
    dir.WriteFile("camera/tape.avi", quorrin::testing::AviFile("Sat Dec 24 18:00:00 2005"));
    dir.WriteFile("camera/DSC_0001.MOV", quorrin::testing::MovieFile(nikon));
    quorrin::testing::WriteJpeg(dir, "camera/IMG_0001.JPG",
                                {{"Exif.Photo.DateTimeOriginal", std::string("2019:05:04 13:02:11\0", 20)},
                                 {"Exif.Image.Model", std::string("Cam\0", 4)}});
    // Has to agree with the time given to the files in the zone loop below, 2 January 2023,
    // 03:04:05. It is the same text in both zones because the times are set anew on each zone's
    // clock.
    const std::string byFileTimes = "2023/01/20230102_030405_";
    // The rows stand in the byte order of the file names, capitals before small letters, because
    // the expected report is put together row by row in this order and compared as a whole. A new
    // clip needs its row at the right place, and a file in the camera folder without a row makes
    // the comparison fail.
    const struct {
        const char* file;
        std::string withVideoDates;  // the target below the save folder in Berlin; without the option byFileTimes + CRC
        std::string inShanghai;      // the same in Shanghai, where it differs
        // The report's date source when --video-dates is given. Without the option the loop
        // expects "file times" for the videos, whatever stands here.
        const char* dateSource;
        // Needed to build a video's name when it is filed by its file times. The empty text marks
        // the one picture, whose target and date source are the same with and without the option.
        const char* checksum;
    } cases[] = {
        {"DSC_0001.MOV", "2011/09/20110909_133108_NIKON D7000_959C2E0.MOV", "", "video", "959C2E0"},
        {"IMG_0001.JPG", "2019/05/20190504_130211_Cam_C038B450.JPG", "", "exif", ""},
        {"avchd.mts", "2012/03/20120304_151617_HDR-CX550VE_77D80F96.mts", "", "video", "77D80F96"},
        {"clip.mkv", "2021/07/20210714_113005_9EF406E6.mkv", "2021/07/20210714_173005_9EF406E6.mkv", "video",
         "9EF406E6"},
        {"clip.webm", "2021/01/20210101_003000_B3620C87.webm", "2021/01/20210101_073000_B3620C87.webm", "video",
         "B3620C87"},
        {"cut.mp4", byFileTimes + "7EE65E46.mp4", "", "file times", "7EE65E46"},
        {"day.mp4", "2019/06/20190601_150402_DB96E4F4.mp4", "", "video", "DB96E4F4"},
        {"exif.mov", "2020/02/20200229_235958_Pixel 5_40C6109A.mov", "", "video", "40C6109A"},
        {"faststart.mp4", "2020/01/20200101_001500_2D3B2A5.mp4", "2020/01/20200101_071500_2D3B2A5.mp4", "video",
         "2D3B2A5"},
        {"ffmpeg.mp4", "2021/07/20210714_113005_CACEB9A7.mp4", "2021/07/20210714_173005_CACEB9A7.mp4", "video",
         "CACEB9A7"},
        {"info.avi", "2013/05/20130502_000000_F033210C.avi", "", "video", "F033210C"},
        {"keys.mov", "2021/07/20210714_113005_iPhone 12_F893E5CF.mov", "", "video", "F893E5CF"},
        {"long.mp4", "2022/07/20220702_003000_881D9EDB.mp4", "2022/07/20220702_063000_881D9EDB.mp4", "video",
         "881D9EDB"},
        {"model.mov", "2017/06/20170601_100000_DC-GH5_620D8F06.mov", "2017/06/20170601_160000_DC-GH5_620D8F06.mov",
         "video", "620D8F06"},
        {"no_date.mp4", byFileTimes + "524A8E4F.mp4", "", "file times", "524A8E4F"},
        {"old.mp4", byFileTimes + "Old Cam_FD7FF0E3.mp4", "", "file times", "FD7FF0E3"},
        {"phone.3gp", "2018/03/20180325_013000_170FC9F6.3gp", "2018/03/20180325_083000_170FC9F6.3gp", "video",
         "170FC9F6"},
        {"tape.avi", "2005/12/20051224_180000_7EFA8C38.avi", "", "video", "7EFA8C38"},
        {"tape.dv", "2005/12/20051224_180000_39ED0107.dv", "", "video", "39ED0107"},
        {"xmp.mov", "2017/03/20170304_050607_54B29E66.mov", "", "video", "54B29E66"},
    };
    for (const char* zone : {"Europe/Berlin", "Asia/Shanghai"}) {
        // Has to be in force before the file times are set, since those are given as local time.
        // It lasts for one pass of the loop, so the next zone starts from the setting that was
        // there before.
        const quorrin::testing::ScopedTimeZone timeZone(zone);
        const bool shanghai = std::string_view(zone) == "Asia/Shanghai";
        for (const std::string& file : quorrin::testing::FilesBelow(dir.Path() / "camera")) {
            SetLastWrite(camera + file, 2023, 1, 2, 3, 4, 5);  // on this zone's clock
        }
        for (const bool videoDates : {false, true}) {
            SCOPED_TRACE(std::string(zone) + (videoDates ? " with --video-dates" : " without"));
            // The zone's name holds a slash, so it gives two folder levels, such as
            // Europe/Berlin/by-video. Each of the four runs gets its own save folder, and the
            // report lies beside it, where the listing of the filed files does not see it.
            const std::string save = dir.Text() + "/" + zone + (videoDates ? "/by-video" : "/by-file-times");
            const std::string report = save + ".csv";
            std::vector<std::string> arguments = {"--report", report, dir.Text() + "/camera", save};
            if (videoDates) {
                arguments.insert(arguments.begin(), "--video-dates");
            }
            const Outcome outcome = RunTool(dir, arguments);
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            std::string expectedReport = "source,target,outcome,date source,handling\r\n";
            std::vector<std::string> expectedFiles;
            for (const auto& c : cases) {
                const bool picture = *c.checksum == '\0';
                // An empty inShanghai means that the name does not move with the zone, as for
                // recorded wall times. Where it is filled, the gap to Berlin is six hours in
                // summer (clip.mkv, 11:30:05 and 17:30:05) and seven in winter (faststart.mp4,
                // 00:15 and 07:15).
                const std::string recorded = shanghai && !c.inShanghai.empty() ? c.inShanghai : c.withVideoDates;
                const std::string extension = recorded.substr(recorded.rfind('.'));
                // For tape.dv without the option this gives 2023/01/20230102_030405_39ED0107.dv.
                // The model is left out as well: old.mp4 loses "Old Cam" there, since without the
                // option nothing recorded in the video is used.
                const std::string target = videoDates || picture ? recorded : byFileTimes + c.checksum + extension;
                const std::string source = videoDates || picture ? c.dateSource : "file times";
                expectedFiles.push_back(target);
                expectedReport += camera + c.file + "," + save + "/" + target + ",filed," + source + ",copy\r\n";
                // Finds each file by its exact expected path and compares the whole content, so
                // two clips that had swapped names would be noticed.
                EXPECT_EQ(ReadFile(save + "/" + target), ReadFile(camera + c.file)) << c.file;
            }
            // The targets were gathered in the order of the source names, while the listing is in
            // the order of the target paths. The report is not sorted, because its order is part
            // of what is checked.
            std::sort(expectedFiles.begin(), expectedFiles.end());
            EXPECT_EQ(quorrin::testing::FilesBelow(save), expectedFiles);
            // One comparison covers the header, the order of the rows, the line ends and the
            // absence of further rows.
            EXPECT_EQ(ReadFile(report), expectedReport);
        }
    }
}

// Uses a real camera file where the other tests write their own EXIF data. The samples may not be
// installed, in which case the test is skipped and not failed.
TEST(PhotoBatchTool, NamesACameraPictureByItsExifDateAndModel)
{
    const auto samples = quorrin::testing::SamplePictureFolder();
    if (!samples) {
        GTEST_SKIP() << "no sample pictures";
    }
    TempDir dir;
    // copy_file does not make missing folders, so the camera folder has to exist first.
    fs::create_directories(dir.Path() / "camera");
    fs::copy_file(*samples / "Canon_40D.jpg", dir.Path() / "camera/Canon_40D.jpg");
    const Outcome outcome = RunTool(dir, {dir.Text() + "/camera", dir.Text() + "/sorted"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The file was copied a moment ago, so a name from 2008 can only come from the EXIF date. The
    // small .jpg is kept as it was, and the content has to be that of the sample to the last byte.
    EXPECT_EQ(ReadFile(dir.Path() / "sorted/2008/05/20080530_155601_Canon EOS 40D_8A4CA18C.jpg"),
              ReadFile(*samples / "Canon_40D.jpg"));
}

// Covers two things at once: the year folder as the only level, and a save folder given with a
// slash at its end, which must not change where the files go.
TEST(PhotoBatchTool, FilesIntoYearFoldersWithoutMonthFolders)
{
    SourceTree tree;
    const Outcome outcome = RunTool(tree.dir, {"--no-month-folders", tree.source, tree.save + "/"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadFile(tree.save + "/2020/20200228_184005_B90AFBD.mp4"), "video bytes");
    EXPECT_EQ(ReadFile(tree.save + "/2019/20190504_130211_C038B450.JPG"), "picture bytes");
}

// One file that cannot be filed must not keep the others from being filed. The same tree is first
// planned and then really filed; both runs count one file each way and both exit with 1, so a dry
// run can serve as a check beforehand.
TEST(PhotoBatchTool, ReportsEachFailedCopyAndExitsWithFailure)
{
    SourceTree tree;
    // A file where the 2020 folder should go: the video cannot be filed, the picture still is.
    tree.dir.WriteFile("sorted/2020", "not a folder");
    // A dry run tells the same in words of what would happen.
    const Outcome dry = RunTool(tree.dir, {"--dry-run", tree.source, tree.save});
    EXPECT_EQ(dry.status, 1);
    // The text is matched up to the month folder only, which is enough to tie the failing source
    // to its target. The wording differs from the real run's "cannot copy", checked further down.
    EXPECT_NE(dry.err.find("would fail to copy '" + tree.video + "' to '" + tree.save + "/2020/02/"), std::string::npos)
        << dry.err;
    EXPECT_NE(dry.out.find("Would file 1, would fail 1"), std::string::npos) << dry.out;

    const Outcome outcome = RunTool(tree.dir, {tree.source, tree.save});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("cannot copy '" + tree.video + "' to '" + tree.save + "/2020/02/"), std::string::npos)
        << outcome.err;
    // The system's own reason for a path that leads through a file, here sorted/2020. It tells the
    // user what stands in the way.
    EXPECT_NE(outcome.err.find("Not a directory"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.out.find("Filed 1, failed 1"), std::string::npos) << outcome.out;
    // The file in the way must neither be replaced by a folder nor written to, and the source of
    // the failed copy keeps its content.
    EXPECT_EQ(ReadFile(tree.save + "/2020"), "not a folder");
    EXPECT_EQ(ReadFile(tree.save + "/2019/05/20190504_130211_C038B450.JPG"), "picture bytes");
    EXPECT_EQ(ReadFile(tree.video), "video bytes");
}

// Runs `body` as a user without special rights (RunAsUnprivilegedUser), with a copy of the tool that user can run
// wherever the checkout lies; skips the test, saying why, where there can be none.
void WithTheToolAsUnprivilegedUser(const std::function<void(const std::string& tool)>& body)
{
    // Permission bits do not hold back root, so the tests that close files and folders with chmod
    // would prove nothing there. Hence the change of user, and a copy of the tool that this user
    // can reach.
    const quorrin::testing::ProgramForEveryone tool(QUORRIN_PHOTO_BATCH_PROGRAM);
    if (tool.Path().empty()) {
        // The skip leaves this helper only and not the test that called it. The callers therefore
        // keep everything they do inside body, where nothing runs after a skip.
        GTEST_SKIP() << "the tool cannot be run as another user: " << tool.Why();
    }
    quorrin::testing::RunAsUnprivilegedUser([&] { body(tool.Path()); });
}

// What cannot be read is named with its reason and never filed undated: a pipe, a link to a device, a link that
// leads nowhere. A link to a file is filed by that file's content; a move removes the link and leaves the file. A dry
// run says the same of each.
TEST(PhotoBatchTool, NamesWhatCannotBeReadAndFilesALinkByItsContent)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        SourceTree tree;
        // Lies outside the source folder, so it is reached through the link alone. Its time, 1
        // July 2018, 09:00, is the one expected in the filed name, which shows that the link's
        // target supplies the date.
        const std::string pointed = tree.dir.WriteFile("elsewhere/IMG_0009.JPG", "pointed bytes");
        SetLastWrite(pointed, 2018, 7, 1, 9, 0, 0);
        fs::create_symlink(pointed, tree.source + "/DCIM/IMG_0009.JPG");
        fs::create_symlink(tree.dir.Text() + "/missing.JPG", tree.source + "/DCIM/gone.JPG");
        fs::create_symlink("/dev/zero", tree.source + "/DCIM/zero.JPG");
        // No process writes to this pipe, so a tool that opened it for reading in the usual
        // blocking way would wait for ever, and the test with it.
        ASSERT_EQ(mkfifo((tree.source + "/DCIM/pipe.JPG").c_str(), 0600), 0);
        std::vector<std::string> arguments = {tree.source, tree.save};
        if (move) {
            arguments.insert(arguments.begin(), "--move");
        }
        std::vector<std::string> dryArguments = arguments;
        dryArguments.insert(dryArguments.begin(), "--dry-run");

        // The dry run has to come first: it leaves the tree as it is, whereas after a real move
        // the readable files would be gone from the source and the dry run would have nothing to
        // agree with.
        for (const bool dry : {true, false}) {
            const Outcome outcome = RunTool(tree.dir, dry ? dryArguments : arguments);
            EXPECT_EQ(outcome.status, 1) << outcome.err;
            for (const char* name : {"gone.JPG", "zero.JPG", "pipe.JPG"}) {
                EXPECT_NE(outcome.err.find("cannot read '" + tree.source + "/DCIM/" + name + "': "), std::string::npos)
                    << name << "\n"
                    << outcome.err;
            }
            EXPECT_NE(outcome.err.find("No such file or directory"), std::string::npos) << outcome.err;
            EXPECT_NE(outcome.err.find("not a file with content of its own"), std::string::npos) << outcome.err;
            // The three filed are the tree's own two files and the link to a file; the three
            // failed are the dangling link, the device and the pipe. The counts are the same for
            // copy and move, planned and real.
            EXPECT_NE(outcome.out.find(dry ? "Would file 3, would fail 3" : "Filed 3, failed 3"), std::string::npos)
                << outcome.out;
        }
        // Nothing in the save folder's root, no link among the filed files.
        std::vector<std::string> filed;
        for (const auto& entry : fs::recursive_directory_iterator(tree.save)) {
            if (!entry.is_directory()) {
                // symlink_status looks at the entry itself and does not follow it. With the
                // following variant a link copied as a link would pass for a regular file.
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry.path()))) << entry.path();
                filed.push_back(fs::relative(entry.path(), tree.save).string());
            }
        }
        std::sort(filed.begin(), filed.end());
        EXPECT_EQ(filed, (std::vector<std::string>{"2018/07/20180701_090000_F048FF91.JPG",
                                                   "2019/05/20190504_130211_C038B450.JPG",
                                                   "2020/02/20200228_184005_B90AFBD.mp4"}));
        EXPECT_EQ(ReadFile(tree.save + "/2018/07/20180701_090000_F048FF91.JPG"), "pointed bytes");
        EXPECT_EQ(ReadFile(pointed), "pointed bytes");
        // The link goes only with --move. The check does not follow links, so it tells whether the
        // link itself is there, and the line before has made sure that the file it points to is
        // unchanged.
        EXPECT_EQ(fs::exists(fs::symlink_status(tree.source + "/DCIM/IMG_0009.JPG")), !move);
        // Stays in place after a move as well, since its content was not filed. A check that
        // followed the link would say false here in either case, because the target is missing.
        EXPECT_TRUE(fs::exists(fs::symlink_status(tree.source + "/DCIM/gone.JPG")));
        EXPECT_TRUE(fs::exists(fs::symlink_status(tree.source + "/DCIM/pipe.JPG")));
    }
}

// A file the user may not read is that file's failure, named with the reason: never filed by its file times, never
// moved unread.
TEST(PhotoBatchTool, NamesAFileItMayNotReadAndLeavesItWhereItIs)
{
    WithTheToolAsUnprivilegedUser([](const std::string& tool) {
        SourceTree tree;
        // With mode 0 the owner cannot open the file, but its folder still allows it to be renamed
        // or removed. A move by renaming would thus succeed without reading it, which is what the
        // test rules out.
        ASSERT_EQ(chmod(tree.picture.c_str(), 0), 0);
        const Outcome outcome = quorrin::testing::RunProgram(tool, {"--move", tree.source, tree.save}, tree.dir);
        EXPECT_EQ(outcome.status, 1);
        // The whole error output is compared, so there is exactly one line for the file and no
        // second message about the failed move.
        EXPECT_EQ(outcome.err, "quorrin-photo-batch: cannot read '" + tree.picture + "': Permission denied\n");
        EXPECT_NE(outcome.out.find("Filed 1, failed 1"), std::string::npos) << outcome.out;
        EXPECT_TRUE(fs::exists(tree.picture));
        EXPECT_EQ(ReadFile(tree.save + "/2020/02/20200228_184005_B90AFBD.mp4"), "video bytes");
        // Counts the entries directly under the save folder. One means that not even an empty 2019
        // folder was made for the picture.
        EXPECT_EQ(std::distance(fs::directory_iterator(tree.save), fs::directory_iterator()), 1) << "only 2020";
    });
}

// Folders that cannot be listed are a failure of the run but not of a file: the readable files are
// filed, the failed count stays 0, and the exit status is 1 all the same. Without that status a
// user could take an incomplete copy of a card for a whole one.
TEST(PhotoBatchTool, NamesEveryFolderItCouldNotReadAndExitsWithFailure)
{
    WithTheToolAsUnprivilegedUser([](const std::string& tool) {
        SourceTree tree;
        tree.dir.WriteFile("camera/closed/IMG_0002.JPG", "not seen");
        tree.dir.WriteFile("camera/DCIM/shut/IMG_0003.JPG", "not seen either");
        // One closed folder lies at the top and one a level deeper, so the scan has to go on after
        // each, in the same folder and in the ones above.
        ASSERT_EQ(chmod((tree.source + "/closed").c_str(), 0), 0);
        ASSERT_EQ(chmod((tree.source + "/DCIM/shut").c_str(), 0), 0);
        const Outcome outcome = quorrin::testing::RunProgram(tool, {tree.source, tree.save}, tree.dir);
        EXPECT_EQ(outcome.status, 1);
        // The order is part of the check: DCIM/shut comes before closed, as capitals sort before
        // small letters in byte order.
        EXPECT_EQ(outcome.err, "quorrin-photo-batch: cannot read the folder '" + tree.source +
                                   "/DCIM/shut': Permission denied\n"
                                   "quorrin-photo-batch: cannot read the folder '" +
                                   tree.source + "/closed': Permission denied\n");
        // The files inside the closed folders cannot be known, so they are missing from this
        // count; the line about the folders not read is the summary's only hint of them.
        EXPECT_NE(outcome.out.find("Found 2 files"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("Filed 2, failed 0"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("Not read: 2 folders"), std::string::npos) << outcome.out;
        EXPECT_EQ(ReadFile(tree.save + "/2020/02/20200228_184005_B90AFBD.mp4"), "video bytes");
        EXPECT_EQ(ReadFile(tree.save + "/2019/05/20190504_130211_C038B450.JPG"), "picture bytes");
    });
}

TEST(PhotoBatchTool, CountsInWordsThatFitTheNumber)
{
    WithTheToolAsUnprivilegedUser([](const std::string& tool) {
        TempDir dir;
        dir.WriteFile("camera/only.mp4", "video bytes");
        dir.WriteFile("camera/closed/unseen.mp4", "not seen");
        ASSERT_EQ(chmod((dir.Text() + "/camera/closed").c_str(), 0), 0);
        const Outcome outcome =
            quorrin::testing::RunProgram(tool, {dir.Text() + "/camera", dir.Text() + "/sorted"}, dir);
        EXPECT_EQ(outcome.status, 1);
        // The word after the number is included in the text, so "1 files" would not match. In the
        // folder line below, the line end does the same, as "1 folders" would otherwise contain
        // the text looked for.
        EXPECT_NE(outcome.out.find("Found 1 file in"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("Not read: 1 folder\n"), std::string::npos) << outcome.out;
    });
}

// A file the tool refuses because of its name is counted like one that failed, while the two
// ordinary files beside it are filed. The three files under the save folder's control are told
// apart by the message "will not file", which differs from that of a failed read or copy.
TEST(PhotoBatchTool, CountsARefusedFileAsFailedAndExitsWithFailure)
{
    SourceTree tree;
    // A name whose extension holds a "\\", which would lead into a folder on the systems that take it for one.
    const std::string slashed = quorrin::testing::WriteJpeg(
        tree.dir, "camera/IMG_0009.j\\pg", {{"Exif.Photo.DateTimeOriginal", std::string("2019:05:04 13:02:11\0", 20)}});
    const Outcome outcome = RunTool(tree.dir, {tree.source, tree.save});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("will not file '" + slashed + "'"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.out.find("Filed 2, failed 1"), std::string::npos) << outcome.out;
    EXPECT_EQ(quorrin::testing::FilesBelow(tree.save).size(), 2u);
}

// Each case has to end with status 2, apart from the 1 of a run in which files failed, and with a
// message that names the trouble. The tree is shared by the cases, so a save folder made by one of
// them would show at once.
TEST(PhotoBatchTool, RefusesWrongArgumentsAndUnusableFoldersBeforeFilingAnything)
{
    SourceTree tree;
    const std::string aFile = tree.dir.WriteFile("plain.txt", "x");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // A part of the expected error output. One case points into tree.video, which works
        // because tree outlives the table and its strings are not changed.
        const char* message;
    };
    // The number of jobs is tried just outside its range on both sides, 0 and 65, the latter in
    // the form with an equals sign, and with a digit followed by a letter, which a lenient number
    // parser would read as 4.
    const std::vector<Case> cases = {
        {"no arguments", {}, "usage:"},
        {"one folder", {tree.source}, "usage:"},
        {"three folders", {tree.source, tree.save, tree.save}, "usage:"},
        {"an unknown option", {"--copy", tree.source, tree.save}, "unknown option --copy"},
        {"a report without its file", {tree.source, tree.save, "--report"}, "--report needs a FILE"},
        {"jobs without a number", {tree.source, tree.save, "--jobs"}, "--jobs needs a number N"},
        {"no jobs", {"--jobs", "0", tree.source, tree.save}, "--jobs needs a number from 1 to 64, not '0'"},
        {"too many jobs", {"--jobs=65", tree.source, tree.save}, "not '65'"},
        {"jobs that are no number", {"--jobs", "4x", tree.source, tree.save}, "not '4x'"},
        {"a report that is a file to be filed", {"--report", tree.video, tree.source, tree.save}, tree.video.c_str()},
        {"a missing source", {tree.dir.Text() + "/missing", tree.save}, "cannot read the source folder"},
        {"a file as source", {aFile, tree.save}, "cannot read the source folder"},
        {"a file as save folder", {tree.source, aFile}, "cannot use the save folder"},
        {"a save folder under a file", {tree.source, aFile + "/sorted"}, "cannot use the save folder"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunTool(tree.dir, c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.what;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.what << ": " << outcome.err;
        // Checked after each case, so the arguments have to be judged before the save folder is
        // made, even where only the last of them is wrong.
        EXPECT_FALSE(fs::exists(tree.save)) << c.what;
    }
    EXPECT_EQ(ReadFile(aFile), "x");
    // Guards the case in which the report is given the path of a source: opening it for writing
    // before the check would have emptied the video.
    EXPECT_EQ(ReadFile(tree.video), "video bytes");
}

// Both options work without any folders and print to standard output with status 0, unlike a call
// without arguments, which is an error.
TEST(PhotoBatchTool, ShowsItsUsageAndVersion)
{
    TempDir dir;
    const Outcome help = RunTool(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--dry-run", "--move", "--report FILE", "--no-month-folders", "--jobs N", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    // Holds the help text's line break and indentation, so wrapping that paragraph anew means
    // changing this text too.
    EXPECT_NE(help.out.find("but still write the\n                      report asked for with --report"),
              std::string::npos)
        << help.out;
    const Outcome version = RunTool(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match at the very start only, so this asks whether the output
    // begins with the text. What follows the "1." is left open.
    EXPECT_EQ(version.out.rfind("quorrin-photo-batch 1.", 0), 0u) << version.out;
}

// Follows links, as stat does. When the call fails, the test is marked as failed but goes on with
// a structure of zeros, so later comparisons may report further differences that follow from the
// first.
struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

// Every regular file beneath folder, with its content, by path relative to folder.
std::map<std::string, std::string> Tree(const std::string& folder)
{
    std::map<std::string, std::string> files;
    // Iterating over a folder that does not exist would throw; an absent folder counts as an empty
    // tree instead.
    if (!fs::exists(folder)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders are passed over, so two trees that differ only in an empty folder compare as
        // equal. Tests that care about made folders have to ask for them separately, as the
        // dry-run test does.
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
        }
    }
    return files;
}

// The "SOURCE -> TARGET (outcome)" lines of a dry run, in order.
std::vector<std::string> PlanLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) {
        // The arrow picks the lines of the plan out of the summary around them. Their order is
        // kept, since the tests compare it with the order of the scan.
        if (line.find(" -> ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Ties the plan to the deed: the targets listed by the dry run are the ones the real run is then
// seen to fill. Names given out earlier in the same plan have to be remembered, because the second
// video's clash is with a file that exists only in the plan.
TEST(PhotoBatchTool, ADryRunMakesNothingAndPlansTheTargetsThatTheRealRunThenMakes)
{
    SourceTree tree;
    // Clashes: a different file already holds the picture's name, a second video meets the first on one name,
    // and a copy of the first video is already filed.
    tree.dir.WriteFile("sorted/2019/05/20190504_130211_C038B450.JPG", "another picture");
    const std::string twin = tree.dir.WriteFile("camera/other/VID_0007.mp4", "other video bytes");
    SetLastWrite(twin, 2020, 2, 28, 18, 40, 5);
    const std::string report = tree.dir.Text() + "/plan.csv";
    // Taken after all the files are in place and before the first run, so each later difference
    // comes from the tool.
    const auto before = Tree(tree.dir.Text());

    const Outcome dry = RunTool(tree.dir, {"--dry-run", "--report", report, tree.source, tree.save});
    EXPECT_EQ(dry.status, 0) << dry.err;
    auto after = Tree(tree.dir.Text());
    // The three files a dry run may add: the report that was asked for and the captured output of
    // the program. Everything else has to be as before, contents included.
    after.erase("plan.csv");
    after.erase("stdout.txt");
    after.erase("stderr.txt");
    EXPECT_EQ(after, before);
    // Needed beside the comparison of the trees, which lists files only and would not notice an
    // empty year folder.
    EXPECT_FALSE(fs::exists(tree.save + "/2020"));
    // In the byte order of the source paths: DCIM, VID_0007.mp4, other. Each _2 has a different
    // cause: the picture meets a file on disk with other content, the twin meets the name planned
    // for the first video one line earlier.
    const std::vector<std::string> planned = {
        tree.picture + " -> " + tree.save + "/2019/05/20190504_130211_C038B450_2.JPG (would be filed)",
        tree.video + " -> " + tree.save + "/2020/02/20200228_184005_B90AFBD.mp4 (would be filed)",
        twin + " -> " + tree.save + "/2020/02/20200228_184005_B90AFBD_2.mp4 (would be filed)",
    };
    EXPECT_EQ(PlanLines(dry.out), planned);
    // A dry run speaks of what would happen, never in the words of a real run, and still writes its report.
    EXPECT_NE(dry.out.find("Dry run: nothing was made, copied, moved or changed but the report " + report),
              std::string::npos)
        << dry.out;
    EXPECT_NE(dry.out.find("Would file 3, would fail 0"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("Would file under a numbered name: 2"), std::string::npos) << dry.out;
    // Looks for the capitalized word of a real run's summary. The lines of the plan say "would be
    // filed" in small letters and do not match.
    EXPECT_EQ(dry.out.find("Filed"), std::string::npos) << dry.out;
    EXPECT_EQ(ReadFile(report),
              "source,target,outcome,date source,handling\r\n" + tree.picture + "," + tree.save +
                  "/2019/05/20190504_130211_C038B450_2.JPG,would be filed,file times,copy\r\n" + tree.video + "," +
                  tree.save + "/2020/02/20200228_184005_B90AFBD.mp4,would be filed,file times,copy\r\n" + twin + "," +
                  tree.save + "/2020/02/20200228_184005_B90AFBD_2.mp4,would be filed,file times,copy\r\n");

    const Outcome real = RunTool(tree.dir, {tree.source, tree.save});
    EXPECT_EQ(real.status, 0) << real.err;
    // The file that held the name first keeps its content; the newcomer takes the number.
    EXPECT_EQ(ReadFile(tree.save + "/2019/05/20190504_130211_C038B450.JPG"), "another picture");
    EXPECT_EQ(ReadFile(tree.save + "/2019/05/20190504_130211_C038B450_2.JPG"), "picture bytes");
    EXPECT_EQ(ReadFile(tree.save + "/2020/02/20200228_184005_B90AFBD.mp4"), "video bytes");
    EXPECT_EQ(ReadFile(tree.save + "/2020/02/20200228_184005_B90AFBD_2.mp4"), "other video bytes");

    // Planned again over the filled save folder: everything is already there.
    const Outcome again = RunTool(tree.dir, {"--dry-run", tree.source, tree.save});
    EXPECT_EQ(PlanLines(again.out).size(), 3u);
    EXPECT_NE(
        again.out.find(tree.video + " -> " + tree.save + "/2020/02/20200228_184005_B90AFBD.mp4 (is already there)"),
        std::string::npos)
        << again.out;
    // The picture counts as already there although the plain name holds other content: the search
    // goes on to the numbered name and finds its bytes in _2.JPG. Without that, each further run
    // would add another number.
    EXPECT_NE(again.out.find("Would file 0, would fail 0"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("Would renew 0, already there 3"), std::string::npos) << again.out;
}

// The save folder's parent is missing too, and that parent is what is looked for at the end, so
// even the first folder of the path must not be made.
TEST(PhotoBatchTool, ADryRunIntoASaveFolderThatIsNotThereLeavesItMissing)
{
    SourceTree tree;
    const std::string save = tree.dir.Text() + "/not/there";
    const Outcome outcome = RunTool(tree.dir, {"--dry-run", tree.source, save});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(PlanLines(outcome.out).size(), 2u) << outcome.out;
    EXPECT_FALSE(fs::exists(tree.dir.Path() / "not"));
}

// The two filed files take different ways through the second run: the video is left as it is, the
// picture was altered and has only its metadata set right. Inode numbers and change times tell
// this from a fresh copy, which the contents alone could not.
TEST(PhotoBatchTool, ARunOverItsOwnOutputCopiesNothingAndPutsBackChangedTimesAndBits)
{
    SourceTree tree;
    ASSERT_EQ(RunTool(tree.dir, {tree.source, tree.save}).status, 0);
    const std::string filedVideo = tree.save + "/2020/02/20200228_184005_B90AFBD.mp4";
    const std::string filedPicture = tree.save + "/2019/05/20190504_130211_C038B450.JPG";
    const struct stat videoBefore = StatOf(filedVideo);
    const struct stat pictureBefore = StatOf(filedPicture);
    // The filed picture's bits and time were changed since: the re-run puts the source's back, in place.
    ASSERT_EQ(chmod(filedPicture.c_str(), 0600), 0);
    SetLastWrite(filedPicture, 2001, 1, 1, 0, 0, 0);

    const std::string report = tree.dir.Text() + "/again.csv";
    const Outcome again = RunTool(tree.dir, {"--report", report, tree.source, tree.save});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Filed 0, failed 0"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("Renewed 1, already there 1"), std::string::npos) << again.out;
    const struct stat videoAfter = StatOf(filedVideo);
    const struct stat pictureAfter = StatOf(filedPicture);
    // A file that was replaced by a new copy would have another inode number; the same one means
    // that the old file is still in place.
    EXPECT_EQ(videoAfter.st_ino, videoBefore.st_ino);
    // The system moves this time forward on a write and also when the mode or the other times are
    // set, so if it is unchanged to the nanosecond, the tool did not even set equal values again.
    EXPECT_EQ(videoAfter.st_ctim.tv_sec, videoBefore.st_ctim.tv_sec);
    EXPECT_EQ(videoAfter.st_ctim.tv_nsec, videoBefore.st_ctim.tv_nsec);
    // Here the change time may move, but the inode has to stay: the mode and the time were put
    // back on the existing file.
    EXPECT_EQ(pictureAfter.st_ino, pictureBefore.st_ino);
    // The mask keeps the nine permission bits, leaving aside the file type and the special bits
    // that st_mode also holds.
    EXPECT_EQ(pictureAfter.st_mode & 0777, StatOf(tree.picture).st_mode & 0777);
    EXPECT_EQ(pictureAfter.st_mtim.tv_sec, StatOf(tree.picture).st_mtim.tv_sec);
    EXPECT_EQ(ReadFile(filedPicture), "picture bytes");
    EXPECT_EQ(ReadFile(filedVideo), "video bytes");
    EXPECT_EQ(ReadFile(report), "source,target,outcome,date source,handling\r\n" + tree.picture + "," + filedPicture +
                                    ",renewed,file times,copy\r\n" + tree.video + "," + filedVideo +
                                    ",already there,file times,copy\r\n");
}

// The last-write time has to be compared in full. A tool that looked at whole seconds would report
// this copy as already there and leave the difference in place.
TEST(PhotoBatchTool, RenewsACopyWhoseLastWriteTimeDiffersInNanosecondsOnly)
{
    SourceTree tree;
    ASSERT_EQ(RunTool(tree.dir, {tree.source, tree.save}).status, 0);
    const std::string filedVideo = tree.save + "/2020/02/20200228_184005_B90AFBD.mp4";
    struct stat before = StatOf(filedVideo);
    // The access time is handed back as it was and the seconds of the last write are kept; only
    // the fraction moves, by 500 nanoseconds.
    const timespec times[2] = {before.st_atim, {before.st_mtim.tv_sec, before.st_mtim.tv_nsec + 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, filedVideo.c_str(), times, 0), 0);

    const Outcome again = RunTool(tree.dir, {tree.source, tree.save});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Renewed 1, already there 1"), std::string::npos) << again.out;
    const struct stat source = StatOf(tree.video);
    const struct stat filed = StatOf(filedVideo);
    EXPECT_EQ(filed.st_mtim.tv_sec, source.st_mtim.tv_sec);
    // The fraction has to arrive too: setting the time in whole seconds would pass the check above
    // and leave the copy to be renewed again on the next run.
    EXPECT_EQ(filed.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
}

// A second run after a move that stopped between a copy and the removal of its original empties the card.
TEST(PhotoBatchTool, MovesFilesAndRemovesTheOriginalOfOneWhoseContentIsAlreadyFiled)
{
    SourceTree tree;
    // Same name and same time as the first video but other content, so both claim one target.
    // Losing either would be final in a move, which is why both contents are read back at the end.
    const std::string twin = tree.dir.WriteFile("camera/other/VID_0007.mp4", "other video bytes");
    SetLastWrite(twin, 2020, 2, 28, 18, 40, 5);
    // The picture is filed already (by an earlier copy).
    tree.dir.WriteFile("sorted/2019/05/20190504_130211_C038B450.JPG", "picture bytes");

    const Outcome outcome = RunTool(tree.dir, {"--move", tree.source, tree.save});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The two videos are filed; the picture is not among them, as its content was there before the
    // run. It is counted as already there, and once more in the line about removed originals.
    EXPECT_NE(outcome.out.find("Filed 2, failed 0"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("already there 1"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Already there, original removed: 1"), std::string::npos) << outcome.out;
    EXPECT_FALSE(fs::exists(tree.video));
    EXPECT_FALSE(fs::exists(twin));
    // This original goes although the run copied nothing for it: the content under its target name
    // is the same, and that is enough to remove it.
    EXPECT_FALSE(fs::exists(tree.picture));
    EXPECT_EQ(ReadFile(tree.save + "/2020/02/20200228_184005_B90AFBD.mp4"), "video bytes");
    EXPECT_EQ(ReadFile(tree.save + "/2020/02/20200228_184005_B90AFBD_2.mp4"), "other video bytes");
    EXPECT_EQ(ReadFile(tree.save + "/2019/05/20190504_130211_C038B450.JPG"), "picture bytes");
}

// With --skip-duplicates a content is filed once: the same picture under other names (a phone backup's copy, a renamed
// one) and a picture filed before under another name are duplicates naming that copy, whatever the job count; a burst
// of pictures that differ in a byte is filed whole; and a second run with other options adds nothing.
TEST(PhotoBatchTool, SkipsDuplicatesByContentWhateverTheirNames)
{
    TempDir dir;
    std::string picture(40000, 'p');
    for (std::size_t i = 0; i < picture.size(); ++i) {
        // Gives a pattern that repeats after 251 bytes, 0, 31, 62 and so on, with neighbouring
        // bytes always different. The size of 40000 bytes leaves room for shots that agree over a
        // long stretch before they differ.
        picture[i] = static_cast<char>(i * 31 % 251);
    }
    const std::string first = dir.WriteFile("camera/a/IMG_0001.JPG", picture);
    dir.WriteFile("camera/b/IMG_0001(1).JPG", picture);
    dir.WriteFile("camera/b/renamed.JPG", picture);
    // The burst: one byte differs, at the start, in the middle or near the end (a dozen whose first bytes agree, more
    // than are compared one by one).
    std::vector<std::size_t> differAt = {0, picture.size() / 2};
    // Adds the last ten positions, 39999 down to 39990, to the positions 0 and 20000 from above:
    // twelve shots in all.
    for (std::size_t k = 1; k <= 10; ++k) {
        differAt.push_back(picture.size() - k);
    }
    for (const std::size_t at : differAt) {
        std::string shot = picture;
        // An exclusive or with a value other than zero always changes the byte, so each shot
        // surely differs from the picture, and from the others, as each is changed at another
        // place.
        shot[at] ^= 0x5a;
        dir.WriteFile("camera/burst/IMG_" + std::to_string(at) + ".JPG", shot);
    }
    const std::string holiday = dir.WriteFile("camera/c/holiday.JPG", "filed before under another name");
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path() / "camera")) {
        if (entry.is_regular_file()) {
            // One time for all, so that neither date nor size sets the picture and the burst
            // apart. Only the bytes can.
            SetLastWrite(entry.path().string(), 2019, 5, 4, 13, 2, 11);
        }
    }
    std::map<std::string, std::string> reports;
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string(jobs) + " jobs");
        const std::string save = dir.Text() + "/sorted" + jobs;
        // Put into each round's own save folder, under a date and a name that no file of the
        // camera folder would get. Only a comparison of contents can link it to holiday.JPG.
        const std::string filedBefore = dir.WriteFile(
            "sorted" + std::string(jobs) + "/2018/01/20180101_000000_1234ABCD.JPG", "filed before under another name");
        const std::string report = dir.Text() + "/report" + jobs + ".csv";
        const Outcome outcome =
            RunTool(dir, {"--skip-duplicates", "--jobs", jobs, "--report", report, dir.Text() + "/camera", save});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // Sixteen sources: the picture and the burst of 12 are filed, which makes 13; the two
        // further copies of the picture and holiday.JPG are the 3 duplicates.
        EXPECT_NE(outcome.out.find("Filed 13, failed 0"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("Duplicates: 3"), std::string::npos) << outcome.out;
        const std::string text = ReadFile(report);
        const std::string firstTarget = save + "/2019/05/20190504_130211_" + "C038B450.JPG";
        // A duplicate's row names the copy that holds its content. That has to be the target of
        // a/IMG_0001.JPG, first in the scan, also when four jobs work at once and another copy
        // might be read sooner.
        EXPECT_NE(text.find(dir.Text() + "/camera/b/IMG_0001(1).JPG," + firstTarget + ",duplicate,"), std::string::npos)
            << text;
        EXPECT_NE(text.find(dir.Text() + "/camera/b/renamed.JPG," + firstTarget + ",duplicate,"), std::string::npos)
            << text;
        EXPECT_NE(text.find(holiday + "," + filedBefore + ",duplicate,"), std::string::npos) << text;
        EXPECT_EQ(quorrin::testing::FilesBelow(save).size(), 14u) << "the picture, the burst of 12, the earlier file";
        EXPECT_EQ(ReadFile(firstTarget), picture);
        std::string shown = text;
        for (std::size_t at; (at = shown.find(save)) != std::string::npos;) {
            shown.replace(at, save.size(), "SAVE");
        }
        reports[jobs] = shown;

        // Month folders off: every content is filed already.
        const Outcome again = RunTool(dir, {"--skip-duplicates", "--no-month-folders", dir.Text() + "/camera", save});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_NE(again.out.find("Filed 0, failed 0"), std::string::npos) << again.out;
        EXPECT_NE(again.out.find("Duplicates: 16"), std::string::npos) << again.out;
        EXPECT_EQ(quorrin::testing::FilesBelow(save).size(), 14u);
    }
    // The rows, their order and the copies named in them have to agree between one job and four,
    // after the save folder's path was replaced above.
    EXPECT_EQ(reports["1"], reports["4"]);
    EXPECT_EQ(ReadFile(first), picture);
}

// The names hold the characters that force a CSV field into quotes: a comma, a quotation mark and
// a line break. The fourth is plain and has to stay unquoted. Undoing the run from the report then
// shows that the tool can read back what it wrote.
TEST(PhotoBatchTool, ReportsEveryFileWithRfc4180Quoting)
{
    TempDir dir;
    const std::vector<std::string> names = {"a,b.mp4", "say \"hi\".mp4", "two\nlines.mp4", "plain.mp4"};
    for (const std::string& name : names) {
        SetLastWrite(dir.WriteFile("camera/" + name, name), 2020, 2, 28, 18, 40, 5);
    }
    // The report may lie in the save folder.
    const std::string report = dir.Text() + "/sorted/report.csv";
    fs::create_directories(dir.Path() / "sorted");
    const Outcome outcome =
        RunTool(dir, {"--no-month-folders", "--report", report, dir.Text() + "/camera", dir.Text() + "/sorted"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string text = ReadFile(report);
    const std::string camera = dir.Text() + "/camera/";
    const std::string sorted = dir.Text() + "/sorted/2020/20200228_184005_";
    // In the scan's byte order; each target's checksum is of the name.
    EXPECT_EQ(text.rfind("source,target,outcome,date source,handling\r\n", 0), 0u) << text;
    // The row's start is part of the text, so the quotes have to open the field. The checksum is
    // not, as the match ends after the time in the target's name.
    EXPECT_NE(text.find("\r\n\"" + camera + "a,b.mp4\"," + sorted), std::string::npos) << text;
    // A quotation mark inside a quoted field is written twice.
    EXPECT_NE(text.find("\"" + camera + "say \"\"hi\"\".mp4\","), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + camera + "two\nlines.mp4\","), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n" + camera + "plain.mp4," + sorted), std::string::npos) << text;
    // One carriage return for the header and one for each of the four rows. The line break inside
    // a name is a bare newline and adds none.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 5) << text;
    // Five columns give four commas a line: 4 in the header and 16 in the rows. The comma in
    // a,b.mp4 makes 21; the targets add none, since they carry the checksum and not the source's
    // name.
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 4 + 4 * 4 + 1) << text;  // a,b holds one more
    // Read back, the report names the same files: undoing the run removes every copy, and the folders made for them.
    const Outcome undone = RunTool(dir, {"--undo", report});
    EXPECT_EQ(undone.status, 0) << undone.err;
    // The report itself lies in the save folder but is not one of the filed files, so it has to
    // outlast the undoing.
    EXPECT_EQ(quorrin::testing::FilesBelow(dir.Path() / "sorted"), std::vector<std::string>{"report.csv"});
    EXPECT_FALSE(fs::exists(dir.Path() / "sorted/2020"));
}

// Where the dropped folder and the save folder hold each other, only the tool's own copies in the save folder are
// skipped, and the summary says why; every other file is filed, and a second run adds nothing.
TEST(PhotoBatchTool, FilesEveryFileButItsOwnCopiesWhereSourceAndSaveHoldEachOther)
{
    struct Case {
        const char* what;
        const char* source;  // relative to the temporary folder
        const char* save;
        // The four counts of a case belong together: found is the sum of filed, alreadyThere and
        // skipped, as in 4 = 2 + 1 + 1 for the first.
        std::size_t found;
        std::size_t filed;
        std::size_t alreadyThere;
        std::size_t skipped;
    };
    const Case cases[] = {
        // The tool's earlier copy is skipped, the picture it came from is already there; the user's own file in
        // the save folder and the one in "Sorted2" beside it are filed.
        {"save folder inside the source", "lib", "lib/Sorted", 4, 2, 1, 1},
        {"the same through links", "link-to-lib", "link-to-sorted", 4, 2, 1, 1},
        {"an import folder inside the library", "Pictures/Import", "Pictures", 1, 1, 0, 0},
        {"the library itself", "Pictures", "Pictures", 4, 3, 0, 1},
        {"a year folder of the library", "Pictures/2019", "Pictures", 2, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = [&](const std::string& relative, const std::string& content, int year, int month) {
            SetLastWrite(dir.WriteFile(relative, content), year, month, 4, 13, 2, 11);
        };
        // Both trees are made for each case, although a case uses only one of them, and each case
        // has a fresh temporary folder, so no case sees what another has filed.
        file("lib/DCIM/IMG_0001.JPG", "one", 2019, 5);
        file("lib/Sorted/2019/05/20190504_130211_C038B450.JPG", "one", 2019, 5);  // filed from IMG_0001.JPG
        file("lib/Sorted/mine.jpg", "mine", 2018, 3);
        // Looks like a copy made by the tool, and its folder's path begins with that of the save
        // folder, but it lies beside it. Comparing the paths as plain text, without regard to
        // where a folder name ends, would skip it wrongly.
        file("lib/Sorted2/2019/05/20190504_130211_C038B450.JPG", "beside", 2019, 5);
        fs::create_directory_symlink(dir.Path() / "lib", dir.Path() / "link-to-lib");
        fs::create_directory_symlink(dir.Path() / "lib/Sorted", dir.Path() / "link-to-sorted");
        file("Pictures/Import/IMG_0002.JPG", "two", 2020, 2);
        file("Pictures/loose.mp4", "loose", 2018, 3);
        // Has the shape of a name the tool gives and lies in the matching year and month folder,
        // so it counts as an earlier copy. beach.jpg lies under 2019 too but has a name of its
        // own, and is filed.
        file("Pictures/2019/05/20190504_130211_C038B450.JPG", "filed before", 2019, 5);
        file("Pictures/2019/beach.jpg", "beach", 2019, 7);
        const std::string source = dir.Text() + "/" + c.source;
        const std::string save = dir.Text() + "/" + c.save;
        // Resolves the links, so that the trees are read at their real place in the linked case
        // too. canonical needs the path to exist, which holds here because both save folders were
        // filled above.
        const std::string realSave = fs::canonical(save).string();

        const Outcome first = RunTool(dir, {source, save});
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_NE(first.out.find("Found " + std::to_string(c.found) + (c.found == 1 ? " file " : " files ")),
                  std::string::npos)
            << first.out;
        EXPECT_NE(first.out.find("Filed " + std::to_string(c.filed) + ", failed 0"), std::string::npos) << first.out;
        // The message repeats the save folder as it was typed, link and all, and not the resolved
        // path.
        EXPECT_NE(first.out.find("already there " + std::to_string(c.alreadyThere) + ", skipped " +
                                 std::to_string(c.skipped) + " (copies filed into " + save + " by an earlier run)"),
                  std::string::npos)
            << first.out;
        const auto filed = Tree(realSave);

        const Outcome second = RunTool(dir, {source, save});
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_NE(second.out.find("Filed 0, failed 0"), std::string::npos) << second.out;
        // The copies made by the first run now lie inside the source in some of the cases. If they
        // were taken for new files, the tree would grow with each run.
        EXPECT_EQ(Tree(realSave), filed);
    }
}

// An empty source is no error: the status is 0 and the summary counts 0 files. A notice that there
// are no pictures to handle goes to standard error, in Chinese, and is matched literally, so this
// source has to be compiled with its UTF-8 text intact.
TEST(PhotoBatchTool, SaysSoWhenTheSourceHoldsNoFiles)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "empty");
    const Outcome outcome = RunTool(dir, {dir.Text() + "/empty", dir.Text() + "/sorted"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("Found 0 files"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("没有要处理的图片"), std::string::npos) << outcome.err;
}

}  // namespace
