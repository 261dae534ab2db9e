// The window's run: the options read from the controls, the run's events as the window shows them (its progress, its
// message boxes, its log lines, "完成" and its summary), on one thread or on several.
#include "app/window_run.h"

#include "app/run_texts.h"
#include "organiser/tests/exif_picture.h"
#include "tests/support/mounted_volume.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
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
    std::size_t threads = 1;
    std::chrono::milliseconds progressEvery{0};    // every file's progress, unless a test paces it
    std::vector<UnreadableFolder> foldersNotRead;  // the drop's

    Batch() { fs::create_directories(save); }

    std::vector<std::string> Pictures(int count) const { return testing::WriteMayPictures(temp, count); }
    // The start button's reading of the options, then the batch on this thread.
    RunTally Run(WindowOperations& window, std::vector<std::string> files, std::string saveFolder)
    {
        RunOptions options = ReadRunOptions(window, handlingMode, monthFolders);
        options.layout.saveFolder = std::move(saveFolder);
        options.threads = threads;
        options.progressEvery = progressEvery;
        WindowRun run{window, std::move(files), std::move(options), image, foldersNotRead};
        return RunBatch(run, stop);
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

// On one thread or on four.
class RunBatchOnThreads : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override { batch.threads = GetParam(); }
    Batch batch;
};

INSTANTIATE_TEST_SUITE_P(Threads, RunBatchOnThreads, ::testing::Values(std::size_t{1}, std::size_t{4}),
                         [](const auto& info) { return std::to_string(info.param) + "Threads"; });

TEST_P(RunBatchOnThreads, FilesEveryEntryInOrderShowingTheCountAndThenDone)
{
    RecordingWindow window;

    batch.Run(window, batch.Pictures(3));

    EXPECT_EQ(ProgressCalls(window),
              (std::vector<std::string>{"SetProgressRange 0 3", "SetProgressPosition 1", "SetStatusText 5 1/3",
                                        "SetProgressPosition 2", "SetStatusText 5 2/3", "SetProgressPosition 3",
                                        "SetStatusText 5 3/3", "SetStatusText 5 完成"}));
    // The last words are the run's summary, after "完成": in the log view and in the window's summary line.
    const std::string summary =
        "整理结束。共 3 个文件：已整理 3 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 0 个。";
    const std::vector<std::string> calls = window.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"SetStatusText 5 完成", "AppendLogText \r\n" + summary + "\r\n",
                                        "ShowRunSummary " + summary}));
    EXPECT_EQ(window.ProgressPosition(), 3);
    EXPECT_EQ(batch.Filed(), (std::vector<std::string>{"2019/05/20190501_100000_Cam_A9764F51.JPG",
                                                       "2019/05/20190502_100000_Cam_EED63581.JPG",
                                                       "2019/05/20190503_100000_Cam_D3B61C31.JPG"}));
    EXPECT_TRUE(window.Messages().empty());
}

TEST_P(RunBatchOnThreads, TellsTheUserWhenTheListOrTheSaveFolderIsMissingAndFilesNothing)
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
        batch.threads = GetParam();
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
TEST_P(RunBatchOnThreads, RefusesASaveFolderItCannotWriteToBeforeTheFirstFile)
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
        const RunTally tally = batch.Run(window, pictures, save);
        EXPECT_FALSE(tally.started);
        ASSERT_FALSE(window.Messages().empty());
        EXPECT_TRUE(window.Messages().back().starts_with("保存目录不能写入：" + save + "\r\n原因："))
            << window.Messages().back();
        EXPECT_TRUE(!fs::is_directory(save) || testing::FilesBelow(save).empty());
    }
}

// A full disk stops the run at the first file that does not fit, with one message in place of a failure block per
// file; the files not tried are counted, and no folder the run made is left empty.
TEST_P(RunBatchOnThreads, StopsAtTheFirstFileThatFindsTheDiskFull)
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

    const RunTally tally = batch.Run(window, pictures, save);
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
    // The missing file's line (it could not be read, so it has no target), the system's reason under it, and a
    // summary that leads with the failure.
    const std::string log = window.LogText();
    const auto line = log.find("\r\n复制失败提示：" + files[1] + " 不能读取\r\n");
    ASSERT_NE(line, std::string::npos) << log;
    const auto reason = log.find("\r\n原因：" + std::generic_category().message(ENOENT) + "\r\n", line);
    EXPECT_EQ(reason, log.find("\r\n", line + 2)) << log;
    EXPECT_NE(log.find("\r\n整理结束，但有 1 个文件失败。"), std::string::npos) << log;
    EXPECT_EQ(window.StatusText(5), "完成");
    EXPECT_EQ(window.ProgressPosition(), 3);
}

// The folders the drop could not read are the run's first lines and are counted in its summary; every name in the
// run's lines is shown whole, a control byte written out.
TEST(RunBatch, TellsTheFoldersNotReadFirstAndShowsEveryNameWhole)
{
    Batch batch;
    RecordingWindow window;
    const std::string folder = batch.temp.Text() +
                               "/DCIM/lock\x1A"
                               "ed";
    batch.foldersNotRead = {{folder, EACCES}};
    std::vector<std::string> files = batch.Pictures(2);
    const std::string gone = batch.temp.Text() + "/odd\x1Aname.jpg";
    files.insert(files.begin(), gone);
    const std::string shownFolder = batch.temp.Text() + "/DCIM/lock\\x1Aed";
    const std::string shownGone = batch.temp.Text() + "/odd\\x1Aname.jpg";

    batch.Run(window, files);

    const std::string summary =
        "整理结束，但有 1 个文件夹无法读取，1 个文件失败。共 3 个文件：已整理 2 个，编号命名 0 个，"
        "已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 1 个，无法读取的文件夹 1 个。";
    const std::string log = window.LogText();
    EXPECT_EQ(log.substr(0, log.find("\r\n复制失败提示")),
              "\r\n无法读取文件夹：" + shownFolder + "\r\n原因：" + std::generic_category().message(EACCES) + "\r\n")
        << log;
    EXPECT_NE(log.find("\r\n复制失败提示：" + shownGone + " 不能读取\r\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("\r\n" + summary + "\r\n")) << log;
    EXPECT_EQ(window.RunSummary(), summary);
}

// A folder of the drop that cannot be read, as the real scan finds it (as a user without special rights, for whom
// the missing right counts): the run of the drop's list names it first and counts it, beside the files it filed.
TEST(RunBatch, NamesAndCountsADroppedFolderThatCannotBeRead)
{
    testing::RunAsUnprivilegedUser([] {
        Batch batch;
        const std::vector<std::string> pictures = batch.Pictures(2);
        const fs::path locked = batch.temp.Path() / "DCIM" / "locked";
        fs::create_directories(locked);
        std::ofstream(locked / "IMG_9.JPG") << "x";
        fs::permissions(locked, fs::perms::none);
        RecordingWindow window;
        std::vector<std::string> list;

        const FolderScanResult scan = ScanDroppedItems({batch.temp.Text() + "/DCIM"}, list, window);
        fs::permissions(locked, fs::perms::owner_all);
        batch.foldersNotRead = scan.unreadableFolders;
        batch.Run(window, list);

        EXPECT_EQ(list, pictures);
        EXPECT_EQ(batch.Filed().size(), 2u);
        EXPECT_TRUE(window.LogText().starts_with("\r\n无法读取文件夹：" + locked.string() + "\r\n原因：" +
                                                 std::generic_category().message(EACCES) + "\r\n"))
            << window.LogText();
        EXPECT_TRUE(window.RunSummary().starts_with("整理结束，但有 1 个文件夹无法读取。共 2 个文件："))
            << window.RunSummary();
    });
}

// A stop ends the run after the files in flight: on one thread the current file, on several the files begun by then.
// Either way what is filed is a beginning of the list, and the progress and the summary say how far the run got.
TEST_P(RunBatchOnThreads, EndsAfterTheFilesInFlightWhenAStopIsRequested)
{
    StoppingWindow window(batch.stop, 1);

    const RunTally tally = batch.Run(window, batch.Pictures(3), batch.save);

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
TEST_P(RunBatchOnThreads, ShowsTheProgressPacedAndAlwaysTheLastFile)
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

TEST(RunSummary, SaysHowTheRunEndedAndCountsEveryOutcome)
{
    struct Case {
        RunTally tally;
        std::size_t foldersNotRead;
        const char* line;
    };
    const auto tally = [](std::size_t total, std::size_t filed, std::size_t numbered, std::size_t alreadyThere,
                          std::size_t renewed, std::size_t skipped, std::size_t failed) {
        RunTally t;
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
    RunTally stopped = tally(5, 2, 0, 0, 0, 0, 0);
    stopped.handled = 2;
    stopped.stopped = true;
    RunTally outOfRoom = tally(9, 2, 0, 0, 0, 0, 1);
    outOfRoom.handled = 3;
    outOfRoom.stopped = outOfRoom.outOfRoom = true;
    RunTally foldersOnly = tally(2, 0, 0, 0, 0, 0, 0);
    foldersOnly.foldersOnly = 2;
    RunTally systemFiles = tally(3, 1, 0, 0, 0, 0, 0);
    systemFiles.systemFiles = 2;
    // How the run ended, then the same counts every time.
    const Case cases[] = {
        {tally(7, 3, 1, 1, 1, 2, 0), 0,
         "整理结束。"
         "共 7 个文件：已整理 2 个，编号命名 1 个，已存在 1 个，已更新 1 个，跳过已整理的 2 个，失败 0 个。"},
        {tally(4, 2, 0, 1, 0, 0, 1), 0,
         "整理结束，但有 1 个文件失败。"
         "共 4 个文件：已整理 2 个，编号命名 0 个，已存在 1 个，已更新 0 个，跳过已整理的 0 个，失败 1 个。"},
        {tally(3, 0, 0, 0, 0, 0, 3), 0,
         "整理失败，没有一个文件整理成功。"
         "共 3 个文件：已整理 0 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 3 个。"},
        {tally(5, 0, 0, 0, 0, 2, 3), 0,
         "整理失败，没有一个文件整理成功。"
         "共 5 个文件：已整理 0 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 2 个，失败 3 个。"},
        {tally(3, 0, 0, 1, 0, 2, 0), 0,
         "整理结束，没有需要新整理的文件。"
         "共 3 个文件：已整理 0 个，编号命名 0 个，已存在 1 个，已更新 0 个，跳过已整理的 2 个，失败 0 个。"},
        {stopped, 0,
         "整理已中止，处理了 2/5 个文件。"
         "共 5 个文件：已整理 2 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 0 个。"},
        {outOfRoom, 0,
         "整理已停止：保存目录所在的磁盘空间不足，处理了 3/9 个文件，6 个文件没有处理。"
         "共 9 个文件：已整理 2 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 1 个。"},
        {foldersOnly, 0,
         "整理结束。"
         "共 2 个文件：已整理 0 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 0 个，"
         "只建了文件夹 2 个。"},
        // Folders of the list that could not be read come first, with the failed files, and are counted last.
        {tally(4, 4, 0, 0, 0, 0, 0), 2,
         "整理结束，但有 2 个文件夹无法读取。"
         "共 4 个文件：已整理 4 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 0 个，"
         "无法读取的文件夹 2 个。"},
        {tally(4, 3, 0, 0, 0, 0, 1), 1,
         "整理结束，但有 1 个文件夹无法读取，1 个文件失败。"
         "共 4 个文件：已整理 3 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 1 个，"
         "无法读取的文件夹 1 个。"},
        {tally(3, 0, 0, 3, 0, 0, 0), 1,
         "整理结束，但有 1 个文件夹无法读取。"
         "共 3 个文件：已整理 0 个，编号命名 0 个，已存在 3 个，已更新 0 个，跳过已整理的 0 个，失败 0 个，"
         "无法读取的文件夹 1 个。"},
        {systemFiles, 0,
         "整理结束。"
         "共 3 个文件：已整理 1 个，编号命名 0 个，已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 0 个，"
         "系统文件未整理 2 个。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunSummary(c.tally, c.foldersNotRead), c.line);
    }
}

}  // namespace
}  // namespace quorrin
