// A run over real files: its events in order, its refusals, its stop, the organiser's own copies left where they are,
// over the window's list and the batch tool's compact list, on one thread or on four.
#include "organiser/filing_run.h"

#include "organiser/tests/exif_picture.h"
#include "tests/support/pictures/test_videos.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

// Every event as a line ("started 3", "refused 0", "progress 1/3", "ended"), every file's result, and the tally.
class RecordingEvents : public RunEvents {
public:
    std::function<void(const FileResult& file)> onFile;  // runs inside FileDone

    void RunStarted(std::size_t count) override { lines.push_back("started " + std::to_string(count)); }
    void RunRefused(RunRefusal why, const std::error_code& error) override
    {
        lines.push_back("refused " + std::to_string(static_cast<int>(why)));
        refusedBecause = error;
    }
    void FileDone(const FileResult& file) override
    {
        files.push_back(file);
        if (onFile) {
            onFile(file);
        }
    }
    void Progress(std::size_t done, std::size_t count) override
    {
        lines.push_back("progress " + std::to_string(done) + "/" + std::to_string(count));
    }
    void RunEnded(const RunTally& tally) override
    {
        lines.push_back("ended");
        ended = tally;
    }

    std::vector<std::string> lines;
    std::vector<FileResult> files;
    std::error_code refusedBecause;
    RunTally ended;
};

struct Filing {
    TempDir temp;
    std::string save = temp.Text() + "/Sorted";
    GdipImage image;
    std::atomic<bool> stop{false};
    bool compact = false;  // the batch tool's list in place of the window's
    RunOptions options = [] {
        RunOptions options;
        options.progressEvery = std::chrono::milliseconds(0);  // every file's progress
        return options;
    }();

    Filing() { fs::create_directories(save); }

    std::vector<std::string> Pictures(int count) const { return testing::WriteMayPictures(temp, count); }
    RunTally File(const std::vector<std::string>& files, const std::string& saveFolder, RunEvents& events)
    {
        options.layout.saveFolder = saveFolder;
        if (compact) {
            PathList list;
            for (const std::string& file : files) {
                const std::size_t nameStart = file.rfind('/') + 1;
                list.Append(std::string_view(file).substr(0, nameStart), std::string_view(file).substr(nameStart));
            }
            return RunFiling(list, options, image, events, stop);
        }
        return RunFiling(files, options, image, events, stop);
    }
    RunTally File(const std::vector<std::string>& files, RunEvents& events) { return File(files, save, events); }
    RunTally File(const std::vector<std::string>& files, const std::string& saveFolder)
    {
        RecordingEvents events;
        return File(files, saveFolder, events);
    }
    std::vector<std::string> Filed() const { return testing::FilesBelow(save); }
};

// The window's list and the batch tool's compact list go through the same run, on one thread or on four.
class RunFilingOverEitherList : public ::testing::TestWithParam<std::tuple<bool, std::size_t>> {
protected:
    void SetUp() override
    {
        run.compact = std::get<0>(GetParam());
        run.options.threads = std::get<1>(GetParam());
    }
    Filing run;
};

INSTANTIATE_TEST_SUITE_P(Lists, RunFilingOverEitherList,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(std::size_t{1}, std::size_t{4})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "PathList" : "Strings") +
                                    std::to_string(std::get<1>(info.param)) + "Threads";
                         });

TEST_P(RunFilingOverEitherList, ReportsEveryFileInListOrderWithItsProgressThenItsEnd)
{
    const std::vector<std::string> pictures = run.Pictures(3);
    RecordingEvents events;

    const RunTally tally = run.File(pictures, events);

    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"started 3", "progress 1/3", "progress 2/3", "progress 3/3", "ended"}));
    ASSERT_EQ(events.files.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events.files[i].position, i + 1);
        EXPECT_EQ(events.files[i].source, pictures[i]);
        EXPECT_EQ(events.files[i].placement.outcome, PlacementOutcome::Placed);
        EXPECT_EQ(events.files[i].dateSource, DateSource::Exif);
    }
    EXPECT_TRUE(tally.started);
    EXPECT_FALSE(tally.stopped);
    EXPECT_EQ(tally.filed, 3u);
    EXPECT_EQ(events.ended.filed, 3u);
    EXPECT_EQ(run.Filed(), (std::vector<std::string>{"2019/05/20190501_100000_Cam_A9764F51.JPG",
                                                     "2019/05/20190502_100000_Cam_EED63581.JPG",
                                                     "2019/05/20190503_100000_Cam_D3B61C31.JPG"}));
}

// A run without files or without a save folder, or whose save folder cannot take files, says why and files nothing.
TEST_P(RunFilingOverEitherList, IsRefusedWithoutFilesWithoutASaveFolderOrWithOneItCannotWriteTo)
{
    const std::vector<std::string> pictures = run.Pictures(2);
    const std::string underAFile = run.temp.WriteFile("file", "x") + "/Sorted";
    struct Case {
        std::vector<std::string> files;
        std::string save;
        const char* lines[2];
        bool withReason;  // the system's reason why the save folder cannot take files
    };
    const Case cases[] = {
        {{}, run.save, {"started 0", "refused 0"}, false},
        {pictures, "", {"started 2", "refused 1"}, false},
        {pictures, underAFile, {"started 2", "refused 2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[1]);
        RecordingEvents events;
        const RunTally tally = run.File(c.files, c.save, events);
        EXPECT_EQ(events.lines, (std::vector<std::string>{c.lines[0], c.lines[1]}));
        EXPECT_EQ(static_cast<bool>(events.refusedBecause), c.withReason);
        EXPECT_FALSE(tally.started);
        EXPECT_TRUE(run.Filed().empty());
        for (const std::string& file : c.files) {
            EXPECT_TRUE(fs::exists(file));
        }
    }
}

// A stop ends the run after the files in flight: on one thread the current file, on several the files begun by then.
// Either way what is filed is a beginning of the list, and the end and the progress say how far the run got.
TEST_P(RunFilingOverEitherList, EndsAfterTheFilesInFlightWhenAStopIsRequested)
{
    RecordingEvents events;
    events.onFile = [&](const FileResult& file) {
        if (file.position == 1) {
            run.stop = true;
        }
    };

    const RunTally tally = run.File(run.Pictures(3), events);

    const std::vector<std::string> names = {"2019/05/20190501_100000_Cam_A9764F51.JPG",
                                            "2019/05/20190502_100000_Cam_EED63581.JPG",
                                            "2019/05/20190503_100000_Cam_D3B61C31.JPG"};
    const std::size_t handled = tally.handled;
    if (run.options.threads == 1) {
        EXPECT_EQ(handled, 1u);
    }
    ASSERT_GE(handled, 1u);
    EXPECT_EQ(run.Filed(), std::vector<std::string>(names.begin(), names.begin() + handled));
    EXPECT_EQ(events.files.size(), handled);
    EXPECT_EQ(tally.stopped, handled < 3);
    EXPECT_EQ(events.ended.stopped, handled < 3);
    EXPECT_EQ(events.lines.end()[-2], "progress " + std::to_string(handled) + "/3");
}

TEST_P(RunFilingOverEitherList, CountsEveryOutcomeAndHandsOutEachFilesResult)
{
    const std::vector<std::string> pictures = run.Pictures(3);
    run.File({pictures[0]}, run.save);
    // The second picture's name is taken by another content; the fourth file is missing.
    run.temp.WriteFile("Sorted/2019/05/20190502_100000_Cam_EED63581.JPG", "another");
    std::vector<std::string> files = pictures;
    files.push_back(run.temp.Text() + "/DCIM/missing.JPG");
    files.push_back(run.save + "/2019/05/20190501_100000_Cam_A9764F51.JPG");  // its own copy

    std::vector<std::pair<std::size_t, PlacementOutcome>> seen;
    std::vector<DateSource> dateSources;
    RecordingEvents events;
    events.onFile = [&](const FileResult& file) {
        EXPECT_EQ(file.source, files[file.position - 1]);
        seen.emplace_back(file.position, file.placement.outcome);
        dateSources.push_back(file.dateSource);
        if (file.position == 4) {
            EXPECT_EQ(file.placement.target, "");
            EXPECT_EQ(file.placement.error, std::errc::no_such_file_or_directory);
        }
    };
    const RunTally tally = run.File(files, events);

    EXPECT_TRUE(tally.started);
    EXPECT_FALSE(tally.stopped);
    EXPECT_EQ(tally.total, 5u);
    EXPECT_EQ(tally.handled, 5u);
    EXPECT_EQ(tally.filed, 2u);
    EXPECT_EQ(tally.filedNumbered, 1u);
    EXPECT_EQ(tally.alreadyThere, 1u);
    EXPECT_EQ(tally.renewed, 0u);
    EXPECT_EQ(tally.failed, 1u);
    EXPECT_EQ(tally.skipped, 1u);
    const std::vector<std::pair<std::size_t, PlacementOutcome>> expected = {{1, PlacementOutcome::AlreadyThere},
                                                                            {2, PlacementOutcome::PlacedNumbered},
                                                                            {3, PlacementOutcome::Placed},
                                                                            {4, PlacementOutcome::Failed},
                                                                            {5, PlacementOutcome::Skipped}};
    EXPECT_EQ(seen, expected);
    // The missing file fails unread, with no target and no date (never filed by file times it has not got); the copy
    // is skipped by its name, unexamined.
    const std::vector<DateSource> expectedSources = {DateSource::Exif, DateSource::Exif, DateSource::Exif,
                                                     DateSource::None, DateSource::None};
    EXPECT_EQ(dateSources, expectedSources);
    EXPECT_FALSE(events.ended.stopped);
    EXPECT_EQ(events.lines.end()[-2], "progress 5/5");
}

// A run files a video by its file times, as the window does, unless its options ask for the date the video recorded.
TEST_P(RunFilingOverEitherList, FilesAVideoByItsFileTimesUnlessItsOptionsAskForTheDateItRecorded)
{
    const std::string video = run.temp.WriteFile("DCIM/keys.mov", ReadFile(testing::MadeVideosFolder() + "/keys.mov"));
    testing::SetLastWriteTime(video, "2023-01-02 03:04:05");
    std::vector<std::string> targets;
    std::vector<DateSource> sources;
    RecordingEvents events;
    events.onFile = [&](const FileResult& file) {
        targets.push_back(file.placement.target);
        sources.push_back(file.dateSource);
    };
    run.File({video}, events);
    run.options.videoDates = true;
    run.File({video}, events);
    const std::vector<std::string> expectedTargets = {run.save + "/2023/01/20230102_030405_F893E5CF.mov",
                                                      run.save + "/2021/07/20210714_113005_iPhone 12_F893E5CF.mov"};
    EXPECT_EQ(targets, expectedTargets);
    EXPECT_EQ(sources, (std::vector<DateSource>{DateSource::FileTimes, DateSource::Video}));
    EXPECT_EQ(run.Filed(), (std::vector<std::string>{"2021/07/20210714_113005_iPhone 12_F893E5CF.mov",
                                                     "2023/01/20230102_030405_F893E5CF.mov"}));
}

// A save folder inside the dropped folder: only the organiser's own copies in it are left where they are, however
// the save folder and the dropped folder are written (links, ".", ".."). A file of the user's in the save folder is
// filed, and a folder whose name only begins with the save folder's name is no part of it. A second run adds nothing.
TEST(RunFiling, SkipsOnlyItsOwnCopiesInASaveFolderInsideTheDroppedFolderHoweverBothAreWritten)
{
    struct Case {
        const char* save;     // relative to the temporary folder
        const char* dropped;  // how the paths of the second run begin
    };
    const Case cases[] = {
        {"DCIM/Sorted", "DCIM"},    {"DCIM/./Sorted/", "DCIM"},      {"DCIM/sub/../Sorted", "DCIM"},
        {"link-to-sorted", "DCIM"}, {"DCIM/Sorted", "link-to-dcim"}, {"DCIM/Sorted", "DCIM/sub/.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.save) + " from " + c.dropped);
        Filing run;
        const std::string inner = run.temp.Text() + "/DCIM/Sorted";
        fs::create_directories(inner);
        fs::create_directories(run.temp.Path() / "DCIM/sub");
        fs::create_symlink(inner, run.temp.Path() / "link-to-sorted");
        fs::create_symlink(run.temp.Path() / "DCIM", run.temp.Path() / "link-to-dcim");
        std::vector<std::string> files = run.Pictures(2);
        // The user's own picture in the save folder, and one in a folder beside it named like its own copies.
        files.push_back(
            testing::WriteExifPicture(run.temp, "DCIM/Sorted/mine.JPG", {"2018:03:02 10:00:00", "Cam"}, 90));
        files.push_back(testing::WriteExifPicture(run.temp, "DCIM/Sorted2/2019/05/20190501_100000_Cam_A9764F51.JPG",
                                                  {"2019:05:01 10:00:00", "Cam"}, 120));
        const std::string save = run.temp.Text() + "/" + c.save;

        const RunTally first = run.File(files, save);
        EXPECT_EQ(first.filed, 4u);
        EXPECT_EQ(first.skipped, 0u);
        const std::vector<std::string> filed = testing::FilesBelow(inner);
        EXPECT_EQ(filed, (std::vector<std::string>{"2018/03/20180302_100000_Cam_3C2DAC5E.JPG",
                                                   "2019/05/20190501_100000_Cam_A9764F51.JPG",
                                                   "2019/05/20190501_100000_Cam_DF780DC3.JPG",
                                                   "2019/05/20190502_100000_Cam_EED63581.JPG", "mine.JPG"}));

        // The same folder scanned again: its own copies are among the files now.
        std::vector<std::string> again;
        const std::string dropped = run.temp.Text() + "/" + c.dropped;
        for (const std::string& name : testing::FilesBelow(run.temp.Path() / "DCIM")) {
            again.push_back(dropped + "/" + name);
        }
        const RunTally second = run.File(again, save);
        EXPECT_EQ(second.handled, 8u);
        EXPECT_EQ(second.skipped, 4u);
        EXPECT_EQ(second.alreadyThere, 4u);
        EXPECT_EQ(testing::FilesBelow(inner), filed);
        EXPECT_FALSE(second.stopped);
    }
}

// A picture whose EXIF date is blank (spaces and colons) is filed by its file times. The copy that earlier versions
// filed under the blank date ("-  -/") is still known as the organiser's own by its picture's date and model: a run
// over a folder that holds the save folder leaves it where it is.
TEST_P(RunFilingOverEitherList, FilesABlankDateByFileTimesAndSkipsTheCopyEarlierVersionsFiledUnderIt)
{
    const std::string save = run.temp.Text() + "/DCIM/Sorted";
    const std::string picture =
        testing::WriteExifPicture(run.temp, "DCIM/IMG_0001.JPG", {"    :  :     :  :  ", "Cam"}, 40);
    const std::string earlier = save + "/-  -/__________Cam_C038B450.JPG";
    fs::create_directories(save + "/-  -");
    fs::copy_file(picture, earlier);

    const RunTally tally = run.File({picture, earlier}, save);

    EXPECT_EQ(tally.filed, 1u);
    EXPECT_EQ(tally.skipped, 1u);
    const std::vector<std::string> filed = testing::FilesBelow(save);
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(filed[0], "-  -/__________Cam_C038B450.JPG");
    EXPECT_TRUE(filed[1].ends_with("_Cam_C038B450.JPG")) << filed[1];
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(filed[1][0]))) << filed[1];
}

// What only a system keeps on a disk below the scanned folder is listed but not filed, unless every file is asked for;
// the scanned folder itself may be such a folder (taken out of a trash on purpose).
TEST_P(RunFilingOverEitherList, ListsTheFilesOnlyASystemKeepsButFilesThemOnlyWhenAskedTo)
{
    const auto write = [&](const char* name) { return run.temp.WriteFile(name, name); };
    const std::vector<std::string> files = {
        write("card/$RECYCLE.BIN/S-1-5/IMG_9.JPG"),
        write("card/.Trashes/501/IMG_8.JPG"),
        write("card/DCIM/._IMG_0001.JPG"),
        write("card/DCIM/.DS_Store"),
        write("card/DCIM/IMG_0001.JPG"),
        write("card/DCIM/Thumbs.db"),
    };
    for (const bool allFiles : {false, true}) {
        SCOPED_TRACE(allFiles);
        const std::string save = run.temp.Text() + (allFiles ? "/All" : "/Sorted");
        run.options.scannedFrom = {run.temp.Text() + "/card/"};
        run.options.allFiles = allFiles;
        RecordingEvents events;
        const RunTally tally = run.File(files, save, events);

        EXPECT_EQ(tally.systemFiles, allFiles ? 0u : 5u);
        EXPECT_EQ(tally.filed, allFiles ? 6u : 1u);
        EXPECT_EQ(testing::FilesBelow(save).size(), tally.filed);
        ASSERT_EQ(events.files.size(), files.size());
        for (const FileResult& file : events.files) {
            const bool system = !file.source.ends_with("DCIM/IMG_0001.JPG") && !allFiles;
            EXPECT_EQ(file.placement.outcome == PlacementOutcome::SystemFile, system) << file.source;
            EXPECT_EQ(file.dateSource == DateSource::None, system) << file.source;
        }
    }
    // A trash dropped by itself is the user's choice.
    run.options.scannedFrom = {run.temp.Text() + "/card/.Trashes"};
    run.options.allFiles = false;
    EXPECT_EQ(run.File({files[1]}, run.temp.Text() + "/Trash").filed, 1u);
}

// With keepTogether a shot's files go into one folder under one stem, dated by its best member; files that merely
// share a name are filed each by itself; a name another content holds numbers the whole shot; a second run adds
// nothing. The same tree on one thread and on four.
TEST_P(RunFilingOverEitherList, KeepsAShotsFilesTogetherUnderOneStem)
{
    const auto picture = [&](const char* name, const char* date, const char* model, int shade) {
        return testing::WriteExifPicture(run.temp, std::string("card/") + name, {date, model}, shade);
    };
    const auto other = [&](const char* name, const char* content, const char* written) {
        const std::string path = run.temp.WriteFile(std::string("card/") + name, content);
        testing::SetLastWriteTime(path, written);
        return path;
    };
    const std::vector<std::string> files = {
        picture("DSC_0003.JPG", "2019:05:04 13:02:11", "A", 10),        // another camera's, taken apart
        picture("DSC_0003.RW2", "2019:05:04 13:02:30", "B", 20),        //
        picture("IMG_0001.CR2", "2008:05:30 15:56:01", "Canon", 30),    // a RAW, its JPEG and their sidecars
        other("IMG_0001.CR2.xmp", "<xmp/>", "2025-01-05 08:00:00"),     //
        picture("IMG_0001.JPG", "2008:05:30 15:56:01", "Canon", 40),    //
        other("IMG_0001.xmp", "<xmp 2/>", "2025-01-05 08:00:00"),       //
        picture("IMG_0004.HEIC", "2016:09:01 10:00:00", "iPhone", 50),  // its JPEG's name is held: both _2
        picture("IMG_0004.JPG", "2016:09:01 10:00:00", "iPhone", 60),   //
        other("MVI_0002.AVI", "clip", "2024-03-02 10:00:00"),           // a clip dated by its thumbnail
        picture("MVI_0002.THM", "2009:01:02 03:04:05", "Canon", 70),    //
        other("notes.txt", "notes", "2024-03-02 10:00:00"),             // alone
    };
    run.temp.WriteFile("Sorted/2016/09/20160901_100000_iPhone_F480AFAF.JPG", "someone else's");
    run.options.keepTogether = true;
    RecordingEvents events;
    const RunTally tally = run.File(files, events);

    EXPECT_EQ(tally.filed, files.size());
    EXPECT_EQ(run.Filed(), (std::vector<std::string>{
                               "2008/05/20080530_155601_Canon_84EA5B20.CR2",
                               "2008/05/20080530_155601_Canon_84EA5B20.CR2.xmp",
                               "2008/05/20080530_155601_Canon_84EA5B20.JPG",
                               "2008/05/20080530_155601_Canon_84EA5B20.xmp",
                               "2009/01/20090102_030405_Canon_C67AAD24.AVI",
                               "2009/01/20090102_030405_Canon_C67AAD24.THM",
                               "2016/09/20160901_100000_iPhone_F480AFAF.JPG",
                               "2016/09/20160901_100000_iPhone_F480AFAF_2.HEIC",
                               "2016/09/20160901_100000_iPhone_F480AFAF_2.JPG",
                               "2019/05/20190504_130211_A_D13CA969.JPG",
                               "2019/05/20190504_130230_B_AC2748D5.RW2",
                               "2024/03/20240302_100000_2694521B.txt",
                           }));
    ASSERT_EQ(events.files.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(events.files[i].source, files[i]);  // side by side in the list: list order
        EXPECT_EQ(events.files[i].position, i + 1);
    }
    EXPECT_EQ(events.files[3].dateSource, DateSource::Exif);  // a sidecar takes its shot's date source
    EXPECT_EQ(events.files[8].dateSource, DateSource::Exif);

    const RunTally again = run.File(files, run.save);
    EXPECT_EQ(again.alreadyThere, files.size());
    EXPECT_EQ(run.Filed().size(), 12u);
}

// A shot whose members lie apart in the list (their names differ in case) is filed as one at the place of its first
// member; the progress counts the files done.
TEST_P(RunFilingOverEitherList, FilesAShotWhoseMembersLieApartAtThePlaceOfTheFirst)
{
    const std::vector<std::string> files = {
        testing::WriteExifPicture(run.temp, "card/IMG_0009.JPG", {"2019:05:04 13:02:11", "Cam"}, 10),
        testing::WriteExifPicture(run.temp, "card/IMG_0010.JPG", {"2019:05:04 13:05:00", "Cam"}, 20),
        run.temp.WriteFile("card/img_0009.xmp", "<xmp/>"),
    };
    run.options.keepTogether = true;
    RecordingEvents events;
    run.File(files, events);

    ASSERT_EQ(events.files.size(), 3u);
    EXPECT_EQ(events.files[0].source, files[0]);
    EXPECT_EQ(events.files[1].source, files[2]);
    EXPECT_EQ(events.files[1].position, 3u);
    EXPECT_EQ(events.files[2].source, files[1]);
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"started 3", "progress 1/3", "progress 2/3", "progress 3/3", "ended"}));
    EXPECT_EQ(testing::FilesBelow(run.save)[1], "2019/05/20190504_130211_Cam_8A31D312.xmp");
}

TEST(RunFiling, MakesATargetFolderAgainThatWentAwayDuringTheRun)
{
    Filing run;
    // Pictures of one month and of the next: the year folder goes after the first, which made it. The second goes into
    // a month below the year the run knows it made, the third into the month folder the run met already.
    const std::vector<std::string> files = {
        testing::WriteExifPicture(run.temp, "DCIM/a/IMG_1.JPG", {"2019:05:01 10:00:00", "Cam"}, 30),
        testing::WriteExifPicture(run.temp, "DCIM/b/IMG_2.JPG", {"2019:06:02 10:00:00", "Cam"}, 200),
        testing::WriteExifPicture(run.temp, "DCIM/b/IMG_3.JPG", {"2019:05:02 10:00:00", "Cam"}, 120)};

    RecordingEvents events;
    events.onFile = [&](const FileResult& file) {
        if (file.position == 1) {
            fs::remove_all(run.save + "/2019");
        }
    };
    const RunTally tally = run.File(files, events);

    EXPECT_EQ(tally.filed, 3u);
    const std::vector<std::string> filed = run.Filed();
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(filed[0].substr(0, 8), "2019/05/");
    EXPECT_EQ(filed[1].substr(0, 8), "2019/06/");
    EXPECT_EQ(tally.failed, 0u);
}

}  // namespace
}  // namespace quorrin
