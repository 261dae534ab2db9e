/*
 * Runs OrganiseFile on real files in a temporary folder and checks where a picture or video ends
 * up, what becomes of its source and what is logged. Filing sets the stage: it makes the save
 * folder, writes sources below "DCIM" and lends one image object and one window to the calls of a
 * test, so the log adds up across them. Expectations are read back from the disk, the returned
 * path and that log. Times stands in for the file-time reader where a test needs fixed dates. The
 * last two tests call OrganiseFile directly, to receive a PlacementResult or to plan without
 * writing.
 */
#include "app/window_run.h"

#include "organiser/tests/exif_picture.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using testing::ExifFields;
using testing::ReadFile;
using testing::RecordingWindow;
using testing::TempDir;

// File times as a test wants them; nullopt stands for a file that cannot be opened.
FileTimeReader Times(std::optional<std::pair<std::string, std::string>> times)
{
    // The times are captured by value, so the reader stays usable after Times has returned. When
    // it fails it leaves both output strings untouched; only the return value tells.
    return [times](const std::string&, std::string& creation, std::string& lastWrite) {
        if (!times) {
            return false;
        }
        creation = times->first;
        lastWrite = times->second;
        return true;
    };
}

// A source folder "DCIM" and a save folder "Sorted" side by side in a fresh temporary folder.
struct Filing {
    // Must stay declared before save, whose initialiser calls temp.Text(): members are constructed
    // in the order of declaration.
    TempDir temp;
    std::string save = temp.Text() + "/Sorted";
    RecordingWindow window;
    GdipImage image;

    Filing() { fs::create_directories(save); }

    // A different shade gives a picture with other content under the same name and EXIF fields,
    // which the tests on name clashes rely on.
    std::string Picture(std::string_view relative, const ExifFields& fields, int shade = 0) const
    {
        return testing::WriteExifPicture(temp, "DCIM/" + std::string(relative), fields, shade);
    }
    std::string File(std::string_view relative, std::string_view content) const
    {
        return temp.WriteFile("DCIM/" + std::string(relative), content);
    }
    // Hands over no reader, so a source without a usable EXIF date is filed by the times the file
    // really has on disk.
    std::string Organise(const std::string& source, std::int32_t mode = kHandlingCopy, std::int32_t month = 1)
    {
        return OrganiseFile(source, save, mode, month, image, window);
    }
    // Only the reader's address is passed on. A temporary from Times(...) is still good here,
    // because it lives until the end of the full expression that contains the call.
    std::string Organise(const std::string& source, std::int32_t mode, std::int32_t month, const FileTimeReader& times)
    {
        return OrganiseFile(source, save, mode, month, image, window, {.readFileTimes = &times});
    }
    std::vector<std::string> Filed() const { return testing::FilesBelow(save); }
    // The copy-failure line as it stands, and under it the reason.
    std::string CopyFailureLine(const std::string& source, const std::string& target, const std::string& reason) const
    {
        // The log is compared as a whole, so the line breaks before, between and after the two
        // parts count as well.
        return "\r\n复制失败提示：" + source + " ----> " + target + "\r\n原因：" + reason + "\r\n";
    }
};

// The model holds characters that do not reach the file name: "Alpha <7>, Mk#2" is filed as "Alpha
// 7 Mk2", losing the angle brackets, the comma and the hash. The date becomes "20190504_130211" in
// the name and "2019/05" in the folders.
const ExifFields kExample{"2019:05:04 13:02:11", "Alpha <7>, Mk#2"};
// The reason given when the picture's date would lead out of the year or month folder.
const std::string kExampleName = "20190504_130211_Alpha 7 Mk2_C038B450.JPG";

TEST(OrganiseFile, CopiesAPictureUnderItsExifDateAndModelIntoItsMonthFolder)
{
    Filing filing;
    const std::string source = filing.Picture("IMG_0001.JPG", kExample);

    const std::string target = filing.Organise(source);

    EXPECT_EQ(target, filing.save + "/2019/05/" + kExampleName);
    EXPECT_EQ(filing.Filed(), std::vector<std::string>{"2019/05/" + kExampleName});
    // The comparison sits inside EXPECT_TRUE so that a mismatch does not print the bytes of two
    // pictures.
    EXPECT_TRUE(ReadFile(target) == ReadFile(source)) << "content differs";
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(filing.window.LogText(), "");
}

TEST(OrganiseFile, CopiesAVideoUnderItsEarlierFileDayIntoItsYearFolder)
{
    Filing filing;
    const std::string source = filing.File("VID_0007.mp4", "not a picture");

    // The last write (28 February) is earlier than the creation (1 March), so it gives both the
    // year folder and the name. Month 0 leaves out the month folder, and without a model the name
    // has no piece between the time and the final code.
    const std::string target =
        filing.Organise(source, kHandlingCopy, 0, Times({{"2020-03-01 09:15:00", "2020-02-28 18:40:05"}}));

    EXPECT_EQ(target, filing.save + "/2020/20200228_184005_B90AFBD.mp4");
    EXPECT_EQ(filing.Filed(), std::vector<std::string>{"2020/20200228_184005_B90AFBD.mp4"});
    EXPECT_EQ(ReadFile(target), "not a picture");
}

TEST(OrganiseFile, ReadsTheFileTimesOfAFileWithoutExifDate)
{
    Filing filing;
    const std::string source = filing.File("clip.mp4", "video");
    // An old last-write time is enough to fix the result, since the earlier of the two file times
    // counts.
    testing::SetLastWriteTime(source, "2020-02-28 18:40:05");

    // The creation time is either today's or, where none is recorded, the last-write time: the last write wins.
    EXPECT_EQ(filing.Organise(source), filing.save + "/2020/02/20200228_184005_AF10EDC0.mp4");
    EXPECT_EQ(filing.Filed(), std::vector<std::string>{"2020/02/20200228_184005_AF10EDC0.mp4"});
}

TEST(OrganiseFile, FilesAPictureWithAZeroExifDateByItsFileTimes)
{
    Filing filing;
    const std::string source = filing.Picture("IMG_0002.JPG", {"0000:00:00 00:00:00", "Beta"});

    // Only the date falls back to the file times: the model "Beta" from the EXIF fields still
    // appears in the name.
    filing.Organise(source, kHandlingCopy, 1, Times({{"2018-11-05 07:08:09", "2018-11-06 10:00:00"}}));

    EXPECT_EQ(filing.Filed(), std::vector<std::string>{"2018/11/20181105_070809_Beta_8798CE80.JPG"});
}

TEST(OrganiseFile, FilesUnderDoubledSeparatorsWhenNoDateIsKnown)
{
    Filing filing;
    const std::string source = filing.File("clip.mp4", "video");

    // The reader reports failure, so year, month and date are all empty. The path is then the save
    // folder, "/", nothing, "/", nothing, "/" and "_AF10EDC0.mp4", which makes three separators in
    // a row.
    const std::string target = filing.Organise(source, kHandlingCopy, 1, Times(std::nullopt));

    // Empty year and month pieces only double the separators: the file still lands in the save folder.
    EXPECT_EQ(target, filing.save + "///_AF10EDC0.mp4");
    EXPECT_EQ(filing.Filed(), std::vector<std::string>{"_AF10EDC0.mp4"});
}

// A date that is no date (written with slashes, or of pieces that would lead out of the year folder) goes by the
// file times, as a picture without a date does.
TEST(OrganiseFile, FilesAPictureWhoseDateIsNoneByItsFileTimes)
{
    // The entries fail in different ways: wrong separators, path pieces instead of a date, a good
    // year with dots for the month, a good date with a path behind it, a backslash among the
    // digits, and blanks between colons that stand in the right places.
    const char* dates[] = {
        "2019/05/04 13:02:11",  "../../../../tmp/x",  "..", ".", "2019:..:01 00:00:00", "2019:05:04/../../x",
        "20\\9:05:04 13:02:11", "    :  :     :  :  "};
    for (const char* date : dates) {
        for (const std::int32_t monthFolders : {0, 1}) {
            SCOPED_TRACE(std::string(date) + " month folders " + std::to_string(monthFolders));
            // A fresh folder for each round: a file left by the round before would hold the
            // expected name and could push this one to "_2".
            Filing filing;
            const std::string source = filing.Picture("IMG_0001.JPG", {date, "Alpha"});
            filing.Organise(source, kHandlingCopy, monthFolders,
                            Times({{"2018-11-05 07:08:09", "2018-11-06 10:00:00"}}));

            EXPECT_EQ(filing.Filed(),
                      std::vector<std::string>{monthFolders == 1 ? "2018/11/20181105_070809_Alpha_C038B450.JPG"
                                                                 : "2018/20181105_070809_Alpha_C038B450.JPG"});
            EXPECT_EQ(filing.window.LogText(), "");
            // This folder would lie beside the save folder, where Filed() does not look.
            EXPECT_FALSE(fs::exists(filing.temp.Path() / "tmp"));
        }
    }
}

// The reason under a failed copy is what stopped it: a year folder in which the month folder may not be made gives
// "Permission denied", not the missing folder that the copy then met.
TEST(OrganiseFile, GivesWhyTheTargetFolderCouldNotBeMadeAsTheReason)
{
    // Root is not held back by folder permissions, so the failure can only be provoked as an
    // ordinary user. Filing is built inside the body so that its folders belong to that user and
    // the owner permissions apply.
    testing::RunAsUnprivilegedUser([] {
        Filing filing;
        const std::string source = filing.Picture("IMG_0001.JPG", kExample);
        const fs::path year = filing.save + "/2019";
        fs::create_directories(year);
        // Without the write permission the year folder can still be entered and listed, but making
        // "05" in it fails with EACCES.
        fs::permissions(year, fs::perms::owner_read | fs::perms::owner_exec);

        const std::string target = filing.Organise(source);

        EXPECT_EQ(filing.window.LogText(),
                  filing.CopyFailureLine(source, target, std::generic_category().message(EACCES)));
        fs::permissions(year, fs::perms::owner_all);
    });
}

TEST(OrganiseFile, LogsTheExactLineForAFailedCopyAndNothingForAFailedMove)
{
    Filing filing;
    const std::string source = filing.Picture("IMG_0001.JPG", kExample);
    // A file where the year folder belongs: the month folder cannot be made.
    filing.temp.WriteFile("Sorted/2019", "in the way");

    // The intended path is returned even though nothing could be filed there.
    const std::string target = filing.Organise(source, kHandlingCopy, 1);
    EXPECT_EQ(target, filing.save + "/2019/05/" + kExampleName);
    const std::string line = filing.CopyFailureLine(source, target, std::generic_category().message(ENOTDIR));
    EXPECT_EQ(filing.window.LogText(), line);

    filing.Organise(source, kHandlingMove, 1);
    // The log still holds the one line from the failed copy, so equality shows that the failed
    // move added nothing.
    EXPECT_EQ(filing.window.LogText(), line);
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(ReadFile(filing.save + "/2019"), "in the way");
}

TEST(OrganiseFile, KeepsEveryOneOfDifferentFilesThatMeetOnOneNameAndRenewsThemOnTheNextRun)
{
    Filing filing;
    // Name, date and model are the same for all three, so they compete for one target name; only
    // the shade makes their content differ.
    const std::vector<std::string> sources = {filing.Picture("a/IMG_0001.JPG", kExample, 10),
                                              filing.Picture("b/IMG_0001.JPG", kExample, 120),
                                              filing.Picture("c/IMG_0001.JPG", kExample, 240)};
    const std::string stem = "2019/05/20190504_130211_Alpha 7 Mk2_C038B450";
    const std::vector<std::string> expected = {stem + ".JPG", stem + "_2.JPG", stem + "_3.JPG"};

    // In the second run the names are already taken. The picture from "b" has to pass over the
    // first name, which holds other content, and settle on "_2", which holds its own; otherwise
    // "_4" and further names would appear.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        for (const std::string& source : sources) {
            filing.Organise(source);
        }
        EXPECT_EQ(filing.Filed(), expected);
        EXPECT_TRUE(ReadFile(filing.save + "/" + stem + ".JPG") == ReadFile(sources[0])) << "content differs";
        EXPECT_TRUE(ReadFile(filing.save + "/" + stem + "_2.JPG") == ReadFile(sources[1])) << "content differs";
        EXPECT_TRUE(ReadFile(filing.save + "/" + stem + "_3.JPG") == ReadFile(sources[2])) << "content differs";
    }
    EXPECT_EQ(filing.window.LogText(), "");
}

TEST(OrganiseFile, MovesADifferentFileToTheNextFreeNameAndRemovesTheOriginalOfAnAlreadyFiledOne)
{
    Filing filing;
    const std::string first = filing.Picture("a/IMG_0001.JPG", kExample, 10);
    const std::string second = filing.Picture("b/IMG_0001.JPG", kExample, 120);
    // Both contents are read now because the moves below remove the sources.
    const std::string firstContent = ReadFile(first);
    const std::string secondContent = ReadFile(second);
    const std::string target = filing.Organise(first, kHandlingCopy);

    // The same file again: the filed copy already holds it, so the move has nothing to copy and the original goes.
    EXPECT_EQ(filing.Organise(first, kHandlingMove), target);
    EXPECT_FALSE(fs::exists(first));

    // The plain name holds the first picture, whose content differs, so this one goes to "_2"
    // instead of replacing it.
    const std::string secondTarget = filing.Organise(second, kHandlingMove);
    EXPECT_EQ(secondTarget, filing.save + "/2019/05/20190504_130211_Alpha 7 Mk2_C038B450_2.JPG");
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(ReadFile(secondTarget) == secondContent) << "content differs";
    EXPECT_TRUE(ReadFile(target) == firstContent) << "the filed copy changed";
}

TEST(OrganiseFile, FilesUnderTheNextNameWhenAFolderOrALinkHoldsTheTargetName)
{
    const std::string stem = "2019/05/20190504_130211_Alpha 7 Mk2_C038B450";
    for (const std::int32_t mode : {kHandlingCopy, kHandlingMove}) {
        for (const bool folder : {true, false}) {
            SCOPED_TRACE(std::string(mode == kHandlingCopy ? "copy, " : "move, ") + (folder ? "folder" : "link"));
            Filing filing;
            const std::string source = filing.Picture("IMG_0001.JPG", kExample);
            const std::string content = ReadFile(source);
            const fs::path taken = filing.save + "/" + stem + ".JPG";
            fs::create_directories(taken.parent_path());
            if (folder) {
                fs::create_directory(taken);
                filing.temp.WriteFile("Sorted/" + stem + ".JPG/inside.txt", "kept");
            } else {
                // Read through the link, the target would seem to hold the same content already. A
                // move that took it for a filed copy would remove the source and leave the link
                // pointing at nothing.
                fs::create_symlink(source, taken);  // the name already leads to the source itself
            }

            const std::string target = filing.Organise(source, mode);

            EXPECT_EQ(target, filing.save + "/" + stem + "_2.JPG");
            EXPECT_TRUE(ReadFile(target) == content) << "content differs";
            EXPECT_EQ(filing.window.LogText(), "");
            if (folder) {
                EXPECT_TRUE(fs::is_directory(taken));
                EXPECT_EQ(ReadFile(taken / "inside.txt"), "kept");
            } else {
                // is_symlink looks at the link itself. After a move the source is gone and the
                // link dangles, so fs::exists would be false here.
                EXPECT_TRUE(fs::is_symlink(taken));
                EXPECT_EQ(fs::read_symlink(taken), source);
            }
            EXPECT_EQ(fs::exists(source), mode == kHandlingCopy);
        }
    }
}

TEST(OrganiseFile, OnlyMakesTheFolderWhenNeitherCopyingNorMoving)
{
    Filing filing;
    const std::string source = filing.Picture("IMG_0001.JPG", kExample);

    filing.Organise(source, 0, 1);

    // The mode decides only what happens to the file; the year and month folders are made all the
    // same. Filed() stays empty because it lists files, not folders.
    EXPECT_TRUE(fs::is_directory(filing.save + "/2019/05"));
    EXPECT_TRUE(filing.Filed().empty());
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(filing.window.LogText(), "");
}

TEST(OrganiseFile, HandsOutWhatHappenedBesideTheTargetPath)
{
    struct Case {
        const char* what;
        std::string saveFolder;  // relative to the temporary folder; "" for none
        ExifFields fields;
        std::int32_t mode;
        PlacementOutcome outcome;
        const char* reason;  // null: nothing logged
    };
    // Has to outlive the table below, which keeps only the pointer from c_str().
    const std::string notAFolder = std::generic_category().message(ENOTDIR);
    const std::vector<Case> cases = {
        {"filed", "Sorted", kExample, kHandlingCopy, PlacementOutcome::Placed, nullptr},
        {"a date that is none: by the file times",
         "Sorted",
         {"../../x:05:04 13:02:11", "Cam"},
         kHandlingCopy,
         PlacementOutcome::Placed,
         nullptr},
        {"no save folder", "", kExample, kHandlingCopy, PlacementOutcome::Refused, "没有指定保存目录"},
        {"neither copying nor moving", "Sorted", kExample, 0, PlacementOutcome::FolderOnly, nullptr},
        {"the year folder is a file, copying", "Blocked", kExample, kHandlingCopy, PlacementOutcome::Failed,
         notAFolder.c_str()},
        {"the year folder is a file, moving", "Blocked", kExample, kHandlingMove, PlacementOutcome::Failed, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Filing filing;
        // Written in every round, but met only by the cases that save into "Blocked": there "2019"
        // is a file, so no month folder can be made below it.
        filing.temp.WriteFile("Blocked/2019", "in the way");
        const std::string source = filing.Picture("IMG_0001.JPG", c.fields);
        // An empty save folder must stay empty; joined to the temporary folder it would name a
        // real place and the call would not be refused.
        const std::string save = c.saveFolder.empty() ? std::string() : filing.temp.Text() + "/" + c.saveFolder;
        PlacementResult result;
        const std::string target =
            OrganiseFile(source, save, c.mode, 1, filing.image, filing.window, {.result = &result});
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.target, target);
        // An error code comes with Failed and with no other outcome. A refusal logs its reason but
        // carries no code, while a failed move carries a code but logs nothing.
        EXPECT_EQ(result.outcome == PlacementOutcome::Failed, static_cast<bool>(result.error));
        EXPECT_EQ(filing.window.LogText(),
                  c.reason == nullptr ? std::string() : filing.CopyFailureLine(source, target, c.reason));
        EXPECT_TRUE(fs::exists(source) || c.outcome == PlacementOutcome::Placed);
    }
}

TEST(OrganiseFile, ADryRunMakesNoFolderAlsoWhereAPlannedNameMeetsAVanishedSource)
{
    Filing filing;
    // Neither "New" nor "Sorted" below it exists, so a folder made by mistake shows up in the
    // final check.
    const std::string save = filing.temp.Text() + "/New/Sorted";
    // Two files of one day and one name: the second meets the name the dry run gave the first, in a folder the
    // run knows by then, and cannot be read to compare.
    const std::string first = filing.File("a/clip.mp4", "first");
    // This path is only put together and never written, so the source is missing from the start.
    const std::string vanished = filing.temp.Text() + "/DCIM/b/clip.mp4";
    const FileTimeReader times = Times(std::pair{"2020-01-02 03:04:05", "2020-01-02 03:04:05"});
    DryRunPlacer planner;
    PlacementResult result;
    // The aids hold only addresses, so the reader, planner and result must outlive both calls.
    // Sharing one planner lets the second call meet the name planned for the first; sharing one
    // result means it has to be checked before the next call overwrites it.
    const OrganiseFileAids aids{.readFileTimes = &times, .placer = &planner, .result = &result};

    OrganiseFile(first, save, kHandlingCopy, 1, filing.image, filing.window, aids);
    // The dry run reports Placed as a real copy would, although nothing has been written.
    EXPECT_EQ(result.outcome, PlacementOutcome::Placed);
    OrganiseFile(vanished, save, kHandlingCopy, 1, filing.image, filing.window, aids);
    EXPECT_EQ(result.outcome, PlacementOutcome::Failed);
    EXPECT_EQ(result.error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(filing.temp.Path() / "New"));
}

}  // namespace
}  // namespace quorrin
