#include "organiser/batch_run.h"

#include "organiser/file_organiser.h"
#include "organiser/tests/exif_picture.h"
#include "tests/support/mounted_volume.h"
#include "tests/support/pictures/test_videos.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RecordingWindow;
using testing::TempDir;

// A window that asks the run to stop once a given file is done.
class StoppingWindow : public RecordingWindow {
public:
    StoppingWindow(std::atomic<bool>& stop, int stopAfter) : stop_(stop), stopAfter_(stopAfter) {}
    void SetProgressPosition(int position) override
    {
        RecordingWindow::SetProgressPosition(position);
        if (position == stopAfter_) {
            stop_.store(true);
        }
    }

private:
    std::atomic<bool>& stop_;
    int stopAfter_;
};

struct Batch {
    TempDir temp;
    std::string save = temp.Text() + "/Sorted";
    std::int32_t handlingMode = 0;
    std::int32_t monthFolders = 0;
    GdipImage image;
    std::atomic<bool> stop{false};
    bool compact = false;  // the batch tool's list in place of the window's
    std::size_t threads = 1;
    std::chrono::milliseconds progressEvery{0};  // every file's progress, unless a test paces it
    bool videoDates = false;                     // as the window runs

    Batch() { fs::create_directories(save); }

    // Pictures DCIM/IMG_<k>.JPG taken on the k-th of May 2019.
    std::vector<std::string> Pictures(int count) const
    {
        std::vector<std::string> paths;
        for (int k = 1; k <= count; ++k) {
            const std::string day = (k < 10 ? "0" : "") + std::to_string(k);
            paths.push_back(testing::WriteExifPicture(temp, "DCIM/IMG_" + std::to_string(k) + ".JPG",
                                                      {"2019:05:" + day + " 10:00:00", "Cam"}, k * 20));
        }
        return paths;
    }
    BatchTally Run(WindowOperations& window, std::vector<std::string> files, std::string saveFolder,
                   FileDone fileDone = {})
    {
        if (compact) {
            PathList list;
            for (const std::string& file : files) {
                const std::size_t nameStart = file.rfind('/') + 1;
                list.Append(std::string_view(file).substr(0, nameStart), std::string_view(file).substr(nameStart));
            }
            BatchJob job{window, {}, std::move(saveFolder), handlingMode, monthFolders, image};
            job.fileDone = std::move(fileDone);
            job.threads = threads;
            job.progressEvery = progressEvery;
            job.videoDates = videoDates;
            return RunBatchOverPathList(job, list, stop);
        }
        BatchJob job{window, std::move(files), std::move(saveFolder), handlingMode, monthFolders, image};
        job.fileDone = std::move(fileDone);
        job.threads = threads;
        job.progressEvery = progressEvery;
        job.videoDates = videoDates;
        return RunBatch(job, stop);
    }
    void Run(WindowOperations& window, std::vector<std::string> files) { Run(window, std::move(files), save); }
    std::vector<std::string> Filed() const { return testing::FilesBelow(save); }
};

// The window calls that show progress, in order.
std::vector<std::string> ProgressCalls(const RecordingWindow& window)
{
    std::vector<std::string> progress;
    for (const std::string& call : window.Calls()) {
        if (call.rfind("SetProgress", 0) == 0 || call.rfind("SetStatusText", 0) == 0) {
            progress.push_back(call);
        }
    }
    return progress;
}

// The window's list and the batch tool's compact list go through the same run, on one thread or on four.
class RunBatchOverEitherList : public ::testing::TestWithParam<std::tuple<bool, std::size_t>> {
protected:
    void SetUp() override
    {
        batch.compact = std::get<0>(GetParam());
        batch.threads = std::get<1>(GetParam());
    }
    Batch batch;
};

INSTANTIATE_TEST_SUITE_P(Lists, RunBatchOverEitherList,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(std::size_t{1}, std::size_t{4})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "PathList" : "Strings") +
                                    std::to_string(std::get<1>(info.param)) + "Threads";
                         });

TEST_P(RunBatchOverEitherList, FilesEveryEntryInOrderShowingTheCountAndThenDone)
{
    RecordingWindow window;

    batch.Run(window, batch.Pictures(3));

    EXPECT_EQ(ProgressCalls(window),
              (std::vector<std::string>{"SetProgressRange 0 3", "SetProgressPosition 1", "SetStatusText 5 1/3",
                                        "SetProgressPosition 2", "SetStatusText 5 2/3", "SetProgressPosition 3",
                                        "SetStatusText 5 3/3", "SetStatusText 5 完成"}));
    // The last word is the run's summary, after "完成".
    const std::vector<std::string> calls = window.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "SetStatusText 5 完成");
    EXPECT_EQ(calls.back(),
              "AppendLogText \r\n整理结束。共 3 个文件：已整理 3 个，编号命名 0 个，已存在 0 个，"
              "已更新 0 个，跳过已整理的 0 个，失败 0 个。\r\n");
    EXPECT_EQ(window.ProgressPosition(), 3);
    EXPECT_EQ(batch.Filed(), (std::vector<std::string>{"2019/05/20190501_100000_Cam_A9764F51.JPG",
                                                       "2019/05/20190502_100000_Cam_EED63581.JPG",
                                                       "2019/05/20190503_100000_Cam_D3B61C31.JPG"}));
    EXPECT_TRUE(window.Messages().empty());
}

TEST_P(RunBatchOverEitherList, TellsTheUserWhenTheListOrTheSaveFolderIsMissingAndFilesNothing)
{
    struct Case {
        bool withFiles;
        bool withSaveFolder;
        const char* expectedCalls[2];
    };
    const Case cases[] = {
        {false, false, {"SetProgressRange 0 0", "ShowMessage 信息： 没有要处理的图片，请导入需要处理的图片！"}},
        {false, true, {"SetProgressRange 0 0", "ShowMessage 信息： 没有要处理的图片，请导入需要处理的图片！"}},
        {true, false, {"SetProgressRange 0 2", "ShowMessage 信息： 请指定保存目录！"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedCalls[1]);
        Batch batch;
        batch.compact = std::get<0>(GetParam());
        batch.threads = std::get<1>(GetParam());
        RecordingWindow window;
        // A year no real picture has, so that filing below an empty save folder would show at the root.
        std::vector<std::string> files;
        if (c.withFiles) {
            files = {testing::WriteExifPicture(batch.temp, "DCIM/a.jpg", {"3917:05:01 10:00:00", {}}),
                     testing::WriteExifPicture(batch.temp, "DCIM/b.jpg", {"3917:05:02 10:00:00", {}})};
        }
        batch.Run(window, files, c.withSaveFolder ? batch.save : std::string());

        EXPECT_EQ(window.Calls(), (std::vector<std::string>{c.expectedCalls[0], c.expectedCalls[1]}));
        EXPECT_TRUE(batch.Filed().empty());
        EXPECT_FALSE(fs::exists("/3917"));
        EXPECT_FALSE(fs::exists("3917"));
        for (const std::string& file : files) {
            EXPECT_TRUE(fs::exists(file));
        }
    }
}

// A save folder that cannot take files is refused when the run starts, naming it, as the batch tool refuses it.
TEST_P(RunBatchOverEitherList, RefusesASaveFolderItCannotWriteToBeforeTheFirstFile)
{
    RecordingWindow window;
    const std::vector<std::string> pictures = batch.Pictures(2);
    const std::string underAFile = batch.temp.WriteFile("file", "x") + "/Sorted";
    std::vector<std::string> saveFolders = {underAFile};
    testing::MountedVolume card(testing::VolumeKind::Tmpfs, 1);
    if (card.Mounted() && card.MakeReadOnly()) {
        saveFolders.push_back(card.Path());
    } else {
        std::printf("Not tried on a read-only medium: %s\n", card.Why().c_str());
    }
    for (const std::string& save : saveFolders) {
        SCOPED_TRACE(save);
        const BatchTally tally = batch.Run(window, pictures, save);
        EXPECT_FALSE(tally.started);
        ASSERT_FALSE(window.Messages().empty());
        EXPECT_TRUE(window.Messages().back().starts_with("保存目录不能写入：" + save + "\r\n原因："))
            << window.Messages().back();
        EXPECT_TRUE(!fs::is_directory(save) || testing::FilesBelow(save).empty());
    }
}

// A full disk stops the run at the first file that does not fit, with one message in place of a failure block per
// file; the files not tried are counted, and no folder the run made is left empty.
TEST_P(RunBatchOverEitherList, StopsAtTheFirstFileThatFindsTheDiskFull)
{
    const testing::MountedVolume disk(testing::VolumeKind::Tmpfs, 1);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small file system: " << disk.Why();
    }
    // More files than a run examines ahead, in twelve month folders: the ones never filed would leave empty folders.
    std::vector<std::string> pictures;
    for (int k = 0; k < 100; ++k) {
        const int month = k % 12 + 1;
        pictures.push_back(batch.temp.WriteFile("DCIM/MVI_" + std::to_string(k) + ".MP4", std::string(32 * 1024, 'v')));
        testing::SetLocalLastWriteTime(pictures.back(), 2019, month, 1, 10, 0, 0);
    }
    RecordingWindow window;
    const std::string save = disk.Path() + "/Sorted";

    const BatchTally tally = batch.Run(window, pictures, save);
    for (auto it = fs::recursive_directory_iterator(save); it != fs::recursive_directory_iterator(); ++it) {
        EXPECT_FALSE(it->is_directory() && fs::is_empty(it->path())) << it->path() << " left empty";
    }

    EXPECT_TRUE(tally.outOfRoom);
    EXPECT_TRUE(tally.stopped);
    EXPECT_GE(tally.failed, 1u);
    EXPECT_GT(tally.NotTried(), 0u);
    EXPECT_EQ(tally.filed + tally.failed + tally.NotTried(), pictures.size());
    const std::string log = window.LogText();
    EXPECT_EQ(log.find("复制失败提示"), std::string::npos) << log;
    const auto message = log.find("保存目录所在的磁盘空间不足，整理已停止：");
    ASSERT_NE(message, std::string::npos) << log;
    EXPECT_EQ(log.find("保存目录所在的磁盘空间不足，整理已停止：", message + 1), std::string::npos) << log;
    EXPECT_NE(log.find("整理已停止：保存目录所在的磁盘空间不足"), std::string::npos) << log;
    EXPECT_NE(window.StatusText(5), "完成");
}

TEST(RunBatch, ReadsTheHandlingAndMonthOptionsFromTheControlsAtTheStart)
{
    struct Case {
        bool copy;
        bool move;
        bool month;
        std::int32_t modeBefore;
        std::int32_t modeAfter;
        const char* filed;  // empty: nothing copied or moved
        bool sourceStays;
    };
    const Case cases[] = {
        {true, false, true, 0, kHandlingCopy, "2019/05/20190501_100000_Cam_A9764F51.JPG", true},
        {false, true, false, 0, kHandlingMove, "2019/20190501_100000_Cam_A9764F51.JPG", false},
        {true, true, false, 0, kHandlingMove, "2019/20190501_100000_Cam_A9764F51.JPG", false},
        {false, false, true, 0, 0, "", true},  // neither: the mode stays, only the folder is made
        {false, false, false, kHandlingMove, kHandlingMove, "2019/20190501_100000_Cam_A9764F51.JPG", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("copy ") + (c.copy ? "on" : "off") + ", move " + (c.move ? "on" : "off") +
                     ", mode before " + std::to_string(c.modeBefore));
        Batch batch;
        RecordingWindow window;
        window.SetChecked(Control::单选框_复制, c.copy);
        window.SetChecked(Control::单选框_移动, c.move);
        window.SetChecked(Control::选择框_按月创建文件夹分类, c.month);
        batch.handlingMode = c.modeBefore;
        batch.monthFolders = 7;
        const std::vector<std::string> files = batch.Pictures(1);

        batch.Run(window, files);

        EXPECT_EQ(batch.handlingMode, c.modeAfter);
        EXPECT_EQ(batch.monthFolders, c.month ? 1 : 0);
        const std::string filed = c.filed;
        EXPECT_EQ(batch.Filed(), filed.empty() ? std::vector<std::string>{} : std::vector<std::string>{filed});
        EXPECT_EQ(fs::exists(files[0]), c.sourceStays);
        EXPECT_TRUE(fs::is_directory(batch.save + (c.month ? "/2019/05" : "/2019")));
    }
}

TEST(RunBatch, GoesOnAfterAFailedCopy)
{
    Batch batch;
    RecordingWindow window;
    std::vector<std::string> files = batch.Pictures(3);
    fs::remove(files[1]);

    batch.Run(window, files);

    EXPECT_EQ(batch.Filed(), (std::vector<std::string>{"2019/05/20190501_100000_Cam_A9764F51.JPG",
                                                       "2019/05/20190503_100000_Cam_D3B61C31.JPG"}));
    // The missing file's line, the system's reason under it, and a summary that leads with the failure.
    const std::string log = window.LogText();
    const auto line = log.find("\r\n复制失败提示：" + files[1] + " ----> ");
    ASSERT_NE(line, std::string::npos) << log;
    const auto reason = log.find("\r\n原因：" + std::generic_category().message(ENOENT) + "\r\n", line);
    EXPECT_EQ(reason, log.find("\r\n", line + 2)) << log;
    EXPECT_NE(log.find("\r\n整理结束，但有 1 个文件失败。"), std::string::npos) << log;
    EXPECT_EQ(window.StatusText(5), "完成");
    EXPECT_EQ(window.ProgressPosition(), 3);
}

// A stop ends the run after the files in flight: on one thread the current file, on several the files begun by then.
// Either way what is filed is a beginning of the list, and the progress and the summary say how far the run got.
TEST_P(RunBatchOverEitherList, EndsAfterTheFilesInFlightWhenAStopIsRequested)
{
    StoppingWindow window(batch.stop, 1);

    const BatchTally tally = batch.Run(window, batch.Pictures(3), batch.save);

    const std::vector<std::string> names = {"2019/05/20190501_100000_Cam_A9764F51.JPG",
                                            "2019/05/20190502_100000_Cam_EED63581.JPG",
                                            "2019/05/20190503_100000_Cam_D3B61C31.JPG"};
    const std::size_t handled = tally.handled;
    if (batch.threads == 1) {
        EXPECT_EQ(handled, 1u);
    }
    ASSERT_GE(handled, 1u);
    EXPECT_EQ(batch.Filed(), std::vector<std::string>(names.begin(), names.begin() + handled));
    EXPECT_EQ(tally.filed, handled);
    EXPECT_EQ(tally.stopped, handled < 3);
    EXPECT_EQ(window.StatusText(5), handled < 3 ? std::to_string(handled) + "/3" : std::string("完成"));
    EXPECT_EQ(window.ProgressPosition(), static_cast<int>(handled));
}

// The progress is shown at most once per interval, and for the last file always: the window is not told of every
// file.
TEST_P(RunBatchOverEitherList, ShowsTheProgressPacedAndAlwaysTheLastFile)
{
    batch.progressEvery = std::chrono::hours(1);
    RecordingWindow window;

    batch.Run(window, batch.Pictures(4));

    EXPECT_EQ(ProgressCalls(window), (std::vector<std::string>{"SetProgressRange 0 4", "SetProgressPosition 4",
                                                               "SetStatusText 5 4/4", "SetStatusText 5 完成"}));
}

TEST(RunBatch, ASecondRunOverTheSameListReplacesOnlyItsOwnCopies)
{
    Batch batch;
    RecordingWindow window;
    // Same name, same date, same model, different pictures.
    const std::vector<std::string> files = {
        testing::WriteExifPicture(batch.temp, "DCIM/a/IMG_1.JPG", {"2019:05:01 10:00:00", "Cam"}, 30),
        testing::WriteExifPicture(batch.temp, "DCIM/b/IMG_1.JPG", {"2019:05:01 10:00:00", "Cam"}, 200)};
    const std::vector<std::string> expected = {"2019/05/20190501_100000_Cam_A9764F51.JPG",
                                               "2019/05/20190501_100000_Cam_A9764F51_2.JPG"};

    batch.Run(window, files);
    batch.Run(window, files);

    EXPECT_EQ(batch.Filed(), expected);
    EXPECT_TRUE(ReadFile(batch.save + "/" + expected[0]) == ReadFile(files[0])) << "content differs";
    EXPECT_TRUE(ReadFile(batch.save + "/" + expected[1]) == ReadFile(files[1])) << "content differs";
    EXPECT_EQ(window.LogText(),
              "\r\n整理结束。共 2 个文件：已整理 1 个，编号命名 1 个，已存在 0 个，已更新 0 个，"
              "跳过已整理的 0 个，失败 0 个。\r\n"
              "\r\n整理结束，没有需要新整理的文件。共 2 个文件：已整理 0 个，编号命名 0 个，"
              "已存在 2 个，已更新 0 个，跳过已整理的 0 个，失败 0 个。\r\n");
}

TEST_P(RunBatchOverEitherList, CountsEveryOutcomeAndHandsOutEachFilesResult)
{
    RecordingWindow window;
    const std::vector<std::string> pictures = batch.Pictures(3);
    batch.Run(window, {pictures[0]});
    // The second picture's name is taken by another content; the fourth file is missing.
    batch.temp.WriteFile("Sorted/2019/05/20190502_100000_Cam_EED63581.JPG", "another");
    std::vector<std::string> files = pictures;
    files.push_back(batch.temp.Text() + "/DCIM/missing.JPG");
    files.push_back(batch.save + "/2019/05/20190501_100000_Cam_A9764F51.JPG");  // its own copy

    std::vector<std::pair<std::size_t, PlacementOutcome>> seen;
    std::vector<DateSource> dateSources;
    const BatchTally tally = batch.Run(
        window, files, batch.save,
        [&](std::size_t position, const std::string& source, const PlacementResult& result, DateSource dateSource) {
            EXPECT_EQ(source, files[position - 1]);
            seen.emplace_back(position, result.outcome);
            dateSources.push_back(dateSource);
        });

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
    // The missing file is dated by its (unreadable) file times; the copy is skipped by its name, unexamined.
    const std::vector<DateSource> expectedSources = {DateSource::Exif, DateSource::Exif, DateSource::Exif,
                                                     DateSource::FileTimes, DateSource::None};
    EXPECT_EQ(dateSources, expectedSources);
    EXPECT_EQ(window.StatusText(5), "完成");
    EXPECT_EQ(window.ProgressPosition(), 5);
}

// A run files a video by its file times, as the window does, unless its job asks for the date the video recorded.
TEST_P(RunBatchOverEitherList, FilesAVideoByItsFileTimesUnlessTheJobAsksForTheDateItRecorded)
{
    const std::string video =
        batch.temp.WriteFile("DCIM/keys.mov", ReadFile(testing::MadeVideosFolder() + "/keys.mov"));
    testing::SetLastWriteTime(video, "2023-01-02 03:04:05");
    RecordingWindow window;
    std::vector<std::string> targets;
    std::vector<DateSource> sources;
    const auto note = [&](std::size_t, const std::string&, const PlacementResult& result, DateSource source) {
        targets.push_back(result.target);
        sources.push_back(source);
    };
    batch.Run(window, {video}, batch.save, note);
    batch.videoDates = true;
    batch.Run(window, {video}, batch.save, note);
    const std::vector<std::string> expectedTargets = {batch.save + "/2023/01/20230102_030405_F893E5CF.mov",
                                                      batch.save + "/2021/07/20210714_113005_iPhone 12_F893E5CF.mov"};
    EXPECT_EQ(targets, expectedTargets);
    EXPECT_EQ(sources, (std::vector<DateSource>{DateSource::FileTimes, DateSource::Video}));
    EXPECT_EQ(batch.Filed(), (std::vector<std::string>{"2021/07/20210714_113005_iPhone 12_F893E5CF.mov",
                                                       "2023/01/20230102_030405_F893E5CF.mov"}));
}

// A save folder inside the dropped folder: only the organiser's own copies in it are left where they are, however
// the save folder and the dropped folder are written (links, ".", ".."). A file of the user's in the save folder is
// filed, and a folder whose name only begins with the save folder's name is no part of it. A second run adds nothing.
TEST(RunBatch, SkipsOnlyItsOwnCopiesInASaveFolderInsideTheDroppedFolderHoweverBothAreWritten)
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
        Batch batch;
        RecordingWindow window;
        const std::string inner = batch.temp.Text() + "/DCIM/Sorted";
        fs::create_directories(inner);
        fs::create_directories(batch.temp.Path() / "DCIM/sub");
        fs::create_symlink(inner, batch.temp.Path() / "link-to-sorted");
        fs::create_symlink(batch.temp.Path() / "DCIM", batch.temp.Path() / "link-to-dcim");
        std::vector<std::string> files = batch.Pictures(2);
        // The user's own picture in the save folder, and one in a folder beside it named like its own copies.
        files.push_back(
            testing::WriteExifPicture(batch.temp, "DCIM/Sorted/mine.JPG", {"2018:03:02 10:00:00", "Cam"}, 90));
        files.push_back(testing::WriteExifPicture(batch.temp, "DCIM/Sorted2/2019/05/20190501_100000_Cam_A9764F51.JPG",
                                                  {"2019:05:01 10:00:00", "Cam"}, 120));
        const std::string save = batch.temp.Text() + "/" + c.save;

        const BatchTally first = batch.Run(window, files, save);
        EXPECT_EQ(first.filed, 4u);
        EXPECT_EQ(first.skipped, 0u);
        const std::vector<std::string> filed = testing::FilesBelow(inner);
        EXPECT_EQ(filed, (std::vector<std::string>{"2018/03/20180302_100000_Cam_3C2DAC5E.JPG",
                                                   "2019/05/20190501_100000_Cam_A9764F51.JPG",
                                                   "2019/05/20190501_100000_Cam_DF780DC3.JPG",
                                                   "2019/05/20190502_100000_Cam_EED63581.JPG", "mine.JPG"}));

        // The same folder scanned again: its own copies are among the files now.
        std::vector<std::string> again;
        const std::string dropped = batch.temp.Text() + "/" + c.dropped;
        for (const std::string& name : testing::FilesBelow(batch.temp.Path() / "DCIM")) {
            again.push_back(dropped + "/" + name);
        }
        const BatchTally second = batch.Run(window, again, save);
        EXPECT_EQ(second.handled, 8u);
        EXPECT_EQ(second.skipped, 4u);
        EXPECT_EQ(second.alreadyThere, 4u);
        EXPECT_EQ(testing::FilesBelow(inner), filed);
        EXPECT_EQ(window.StatusText(5), "完成");
    }
}

// A copy filed under a date of another shape (a blank EXIF date of spaces and colons) is known by its own picture's
// date and model: a run over a folder that holds the save folder leaves it, and adds nothing.
TEST_P(RunBatchOverEitherList, SkipsItsOwnCopyFiledUnderABlankDate)
{
    RecordingWindow window;
    const std::string save = batch.temp.Text() + "/DCIM/Sorted";
    const std::string picture =
        testing::WriteExifPicture(batch.temp, "DCIM/IMG_0001.JPG", {"    :  :     :  :  ", "Cam"}, 40);
    const BatchTally first = batch.Run(window, {picture}, save);
    EXPECT_EQ(first.filed, 1u);
    const std::vector<std::string> filed = testing::FilesBelow(save);
    EXPECT_EQ(filed, std::vector<std::string>{"-  -/__________Cam_C038B450.JPG"});

    const BatchTally second = batch.Run(window, {picture, save + "/" + filed[0]}, save);

    EXPECT_EQ(second.skipped, 1u);
    EXPECT_EQ(second.alreadyThere, 1u);
    EXPECT_EQ(second.filed, 0u);
    EXPECT_EQ(testing::FilesBelow(save), filed);
}

TEST(RunBatch, MakesATargetFolderAgainThatWentAwayDuringTheRun)
{
    Batch batch;
    RecordingWindow window;
    // Pictures of one month and of the next: the year folder goes after the first, which made it. The second goes into
    // a month below the year the run knows it made, the third into the month folder the run met already.
    const std::vector<std::string> files = {
        testing::WriteExifPicture(batch.temp, "DCIM/a/IMG_1.JPG", {"2019:05:01 10:00:00", "Cam"}, 30),
        testing::WriteExifPicture(batch.temp, "DCIM/b/IMG_2.JPG", {"2019:06:02 10:00:00", "Cam"}, 200),
        testing::WriteExifPicture(batch.temp, "DCIM/b/IMG_3.JPG", {"2019:05:02 10:00:00", "Cam"}, 120)};

    const BatchTally tally = batch.Run(
        window, files, batch.save, [&](std::size_t position, const std::string&, const PlacementResult&, DateSource) {
            if (position == 1) {
                fs::remove_all(batch.save + "/2019");
            }
        });

    EXPECT_EQ(tally.filed, 3u);
    const std::vector<std::string> filed = batch.Filed();
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(filed[0].substr(0, 8), "2019/05/");
    EXPECT_EQ(filed[1].substr(0, 8), "2019/06/");
    EXPECT_EQ(window.LogText().find("复制失败提示"), std::string::npos) << window.LogText();
}

TEST(RunSummaryLine, SaysHowTheRunEndedAndCountsEveryOutcome)
{
    struct Case {
        BatchTally tally;
        const char* line;
    };
    const auto tally = [](std::size_t total, std::size_t filed, std::size_t numbered, std::size_t alreadyThere,
                          std::size_t renewed, std::size_t skipped, std::size_t failed) {
        BatchTally t;
        t.total = t.handled = total;
        t.filed = filed;
        t.filedNumbered = numbered;
        t.alreadyThere = alreadyThere;
        t.renewed = renewed;
        t.skipped = skipped;
        t.failed = failed;
        t.started = true;
        return t;
    };
    BatchTally stopped = tally(5, 2, 0, 0, 0, 0, 0);
    stopped.handled = 2;
    stopped.stopped = true;
    BatchTally outOfRoom = tally(9, 2, 0, 0, 0, 0, 1);
    outOfRoom.handled = 3;
    outOfRoom.stopped = outOfRoom.outOfRoom = true;
    BatchTally foldersOnly = tally(2, 0, 0, 0, 0, 0, 0);
    foldersOnly.foldersOnly = 2;
    // How the run ended, then the same counts every time.
    const Case cases[] = {
        {tally(7, 3, 1, 1, 1, 2, 0),
         "整理结束。"
         "共 7 个文件：已整理 2 个，编号命名 1 个，已存在 1 个，已更新 1 个，跳过已整理的 2 个，失败 0 个。"},
        {tally(4, 2, 0, 1, 0, 0, 1),
         "整理结束，但有 1 个文件失败。"
         "共 4 个文件：已整理 2 个，编号命名 0 个，已存在 1 个，已更新 0 个，跳过已整理的 0 个，失败 1 个。"},
        {tally(3, 0, 0, 0, 0, 0, 3),
         "整理失败，没有一个文件整理成功。"
         "共 3 个文件：已整理 0 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 3 个。"},
        {tally(5, 0, 0, 0, 0, 2, 3),
         "整理失败，没有一个文件整理成功。"
         "共 5 个文件：已整理 0 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 2 个，失败 3 个。"},
        {tally(3, 0, 0, 1, 0, 2, 0),
         "整理结束，没有需要新整理的文件。"
         "共 3 个文件：已整理 0 个，编号命名 0 个，已存在 1 个，已更新 0 个，跳过已整理的 2 个，失败 0 个。"},
        {stopped,
         "整理已中止，处理了 2/5 个文件。"
         "共 5 个文件：已整理 2 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 0 个。"},
        {outOfRoom,
         "整理已停止：保存目录所在的磁盘空间不足，处理了 3/9 个文件，6 个文件没有处理。"
         "共 9 个文件：已整理 2 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 1 个。"},
        {foldersOnly,
         "整理结束。"
         "共 2 个文件：已整理 0 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 0 个，"
         "只建了文件夹 2 个。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunSummaryLine(c.tally), "\r\n" + std::string(c.line) + "\r\n");
    }
}

}  // namespace
}  // namespace quorrin
