// The headless batch tool, run as a separate program on small trees.
#include "tests/support/sample_pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using quorrin::testing::ReadFile;
using quorrin::testing::TempDir;
namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

Outcome RunTool(const TempDir& scratch, const std::vector<std::string>& arguments)
{
    std::string command = Quoted(QUORRIN_PHOTO_BATCH_PROGRAM);
    for (const std::string& argument : arguments) {
        command += " " + Quoted(argument);
    }
    const fs::path out = scratch.Path() / "stdout.txt";
    const fs::path err = scratch.Path() / "stderr.txt";
    command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string()) + " </dev/null";
    const int result = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    outcome.out = ReadFile(out);
    outcome.err = ReadFile(err);
    return outcome;
}

// Sets a file's last-write time to a local date and time; its creation (now) is later, so this time files it.
void SetLastWrite(const std::string& path, int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A source tree of two files that are no pictures, so their file times name them.
struct SourceTree {
    TempDir dir;
    std::string source = dir.Text() + "/camera";
    std::string save = dir.Text() + "/sorted";
    std::string video = dir.WriteFile("camera/VID_0007.mp4", "video bytes");
    std::string picture = dir.WriteFile("camera/DCIM/IMG_0001.JPG", "picture bytes");

    SourceTree()
    {
        SetLastWrite(video, 2020, 2, 28, 18, 40, 5);
        SetLastWrite(picture, 2019, 5, 4, 13, 2, 11);
    }
};

TEST(PhotoBatchTool, FilesEveryFileOfTheTreeIntoMonthFoldersAndLeavesTheSourceAlone)
{
    SourceTree tree;
    const Outcome outcome = RunTool(tree.dir, {tree.source, tree.save});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Found 2 files"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Filed 2, failed 0"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadFile(tree.save + "/2020/02/20200228_184005_B90AFBD.mp4"), "video bytes");
    EXPECT_EQ(ReadFile(tree.save + "/2019/05/20190504_130211_C038B450.JPG"), "picture bytes");
    EXPECT_EQ(ReadFile(tree.video), "video bytes");
    EXPECT_EQ(ReadFile(tree.picture), "picture bytes");
}

TEST(PhotoBatchTool, NamesACameraPictureByItsExifDateAndModel)
{
    const auto samples = quorrin::testing::SamplePictureFolder();
    if (!samples) {
        GTEST_SKIP() << "no sample pictures";
    }
    TempDir dir;
    fs::create_directories(dir.Path() / "camera");
    fs::copy_file(*samples / "Canon_40D.jpg", dir.Path() / "camera/Canon_40D.jpg");
    const Outcome outcome = RunTool(dir, {dir.Text() + "/camera", dir.Text() + "/sorted"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadFile(dir.Path() / "sorted/2008/05/20080530_155601_Canon EOS 40D_8A4CA18C.jpg"),
              ReadFile(*samples / "Canon_40D.jpg"));
}

TEST(PhotoBatchTool, FilesIntoYearFoldersWithoutMonthFolders)
{
    SourceTree tree;
    const Outcome outcome = RunTool(tree.dir, {"--no-month-folders", tree.source, tree.save + "/"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadFile(tree.save + "/2020/20200228_184005_B90AFBD.mp4"), "video bytes");
    EXPECT_EQ(ReadFile(tree.save + "/2019/20190504_130211_C038B450.JPG"), "picture bytes");
}

TEST(PhotoBatchTool, ReportsEachFailedCopyAndExitsWithFailure)
{
    SourceTree tree;
    // A file where the 2020 folder should go: the video cannot be filed, the picture still is.
    tree.dir.WriteFile("sorted/2020", "not a folder");
    const Outcome outcome = RunTool(tree.dir, {tree.source, tree.save});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("复制失败提示：" + tree.video + " ----> "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.out.find("Filed 1, failed 1"), std::string::npos) << outcome.out;
    EXPECT_EQ(ReadFile(tree.save + "/2020"), "not a folder");
    EXPECT_EQ(ReadFile(tree.save + "/2019/05/20190504_130211_C038B450.JPG"), "picture bytes");
    EXPECT_EQ(ReadFile(tree.video), "video bytes");
}

TEST(PhotoBatchTool, NamesEveryFolderItCouldNotReadAndExitsWithFailure)
{
    quorrin::testing::RunAsUnprivilegedUser([] {
        SourceTree tree;
        tree.dir.WriteFile("camera/closed/IMG_0002.JPG", "not seen");
        tree.dir.WriteFile("camera/DCIM/shut/IMG_0003.JPG", "not seen either");
        ASSERT_EQ(chmod((tree.source + "/closed").c_str(), 0), 0);
        ASSERT_EQ(chmod((tree.source + "/DCIM/shut").c_str(), 0), 0);
        const Outcome outcome = RunTool(tree.dir, {tree.source, tree.save});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "quorrin-photo-batch: cannot read the folder '" + tree.source +
                                   "/DCIM/shut': Permission denied\n"
                                   "quorrin-photo-batch: cannot read the folder '" +
                                   tree.source + "/closed': Permission denied\n");
        EXPECT_NE(outcome.out.find("Found 2 files"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("Filed 2, failed 0"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("Not read: 2 folders"), std::string::npos) << outcome.out;
        EXPECT_EQ(ReadFile(tree.save + "/2020/02/20200228_184005_B90AFBD.mp4"), "video bytes");
        EXPECT_EQ(ReadFile(tree.save + "/2019/05/20190504_130211_C038B450.JPG"), "picture bytes");
    });
}

TEST(PhotoBatchTool, RefusesWrongArgumentsAndUnusableFoldersBeforeFilingAnything)
{
    SourceTree tree;
    const std::string aFile = tree.dir.WriteFile("plain.txt", "x");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no arguments", {}, "usage:"},
        {"one folder", {tree.source}, "usage:"},
        {"three folders", {tree.source, tree.save, tree.save}, "usage:"},
        {"an unknown option", {"--move", tree.source, tree.save}, "unknown option --move"},
        {"a missing source", {tree.dir.Text() + "/missing", tree.save}, "cannot read the source folder"},
        {"a file as source", {aFile, tree.save}, "cannot read the source folder"},
        {"a file as save folder", {tree.source, aFile}, "cannot use the save folder"},
        {"a save folder under a file", {tree.source, aFile + "/sorted"}, "cannot use the save folder"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunTool(tree.dir, c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.what;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.what << ": " << outcome.err;
        EXPECT_FALSE(fs::exists(tree.save)) << c.what;
    }
    EXPECT_EQ(ReadFile(aFile), "x");
}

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
