// Examining a file: a video is read for the date and model it recorded only where the run asks for it, and then the
// file times are not needed; pictures are examined as always. A file whose reading fails on the way is unfileable,
// never dated by its file times.
#include "organiser/file_examination.h"

#include "organiser/tests/exif_picture.h"
#include "platform/file_descriptor.h"
#include "tests/support/pictures/test_videos.h"
#include "tests/support/temp_dir.h"
#include "tests/support/time_zone.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace quorrin {
namespace {

using testing::TempDir;

TEST(ExamineFile, ReadsAVideosOwnDateAndModelOnlyWhenAsked)
{
    const testing::ScopedTimeZone berlin("Europe/Berlin");
    TempDir dir;
    testing::MovieLayout cut;
    cut.creationTime = testing::MovieTime(2022, 7, 1, 22, 30, 0);
    const std::string cutBytes = testing::MovieFile(cut);
    const struct {
        std::string path;
        const char* date;  // with video dates
        const char* model;
    } cases[] = {
        {testing::MadeVideosFolder() + "/keys.mov", "2021-07-14 11:30:05", "iPhone 12"},
        {testing::MadeVideosFolder() + "/model.mov", "2017-06-01 10:00:00", "DC-GH5"},
        {testing::MadeVideosFolder() + "/no_date.mp4", "", ""},
        {dir.WriteFile("tape.avi", testing::AviFile("Sat Dec 24 18:00:00 2005")), "2005-12-24 18:00:00", ""},
        // The movie box cut off by the end of the file: no records.
        {dir.WriteFile("cut.mp4", cutBytes.substr(0, cutBytes.size() - 8)), "", ""},
        // A picture is no video, whatever its date.
        {testing::WriteExifPicture(dir, "IMG_0001.JPG", {std::nullopt, "Cam"}), "", ""},
    };
    GdipImage image;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ExaminedFile examined;
        ExamineFile(c.path, image, nullptr, examined, true);
        EXPECT_EQ(examined.facts.videoDate, c.date);
        EXPECT_EQ(examined.facts.videoModel, c.model);
        // The file times are read only where the video gives no date.
        EXPECT_EQ(examined.facts.lastWriteText.empty(), std::string(c.date) != "");
        EXPECT_TRUE(examined.Opened() != nullptr);

        ExamineFile(c.path, image, nullptr, examined);
        EXPECT_EQ(examined.facts.videoDate, "");
        EXPECT_EQ(examined.facts.videoModel, "");
        EXPECT_NE(examined.facts.lastWriteText, "");
    }
}

// Reads from this offset on fail as on a bad sector.
std::uint64_t failFrom = 0;

int FailFromOffset(std::uint64_t offset, std::size_t size) { return offset + size > failFrom ? EIO : 0; }

TEST(ExamineFile, AReadThatFailsMakesTheFileUnfileable)
{
    TempDir dir;
    // A model this long puts the picture's metadata beyond the first read of the file.
    const std::string longModel(6000, 'M');
    const std::string farMetadata = testing::WriteExifPicture(dir, "far.JPG", {"2019:05:01 10:00:00", longModel});
    const std::string nearMetadata = testing::WriteExifPicture(dir, "near.JPG", {"2019:05:01 10:00:00", "Cam"});
    const std::string text = dir.WriteFile("notes.txt", std::string(10000, 'x'));
    testing::MovieLayout clip;
    clip.creationTime = testing::MovieTime(2022, 7, 1, 22, 30, 0);
    clip.mediaBytes = 10000;
    const std::string video = dir.WriteFile("clip.mp4", testing::MovieFile(clip));
    GdipImage image;
    {
        ExaminedFile examined;
        ExamineFile(farMetadata, image, nullptr, examined);
        ASSERT_FALSE(examined.unfileable);
        ASSERT_EQ(examined.facts.model, longModel);
        ExamineFile(video, image, nullptr, examined, true);
        ASSERT_FALSE(examined.unfileable);
        ASSERT_NE(examined.facts.videoDate, "");
    }
    const struct {
        const std::string& path;
        std::uint64_t failFrom;
    } cases[] = {
        {farMetadata, 0},     // the first read
        {farMetadata, 5000},  // a read in the middle of the metadata
        {nearMetadata, 0},    // all of it in the first read
        {text, 0},            // what the file is cannot be told
        {video, 5000},        // the video's records, after its media data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " from " + std::to_string(c.failFrom));
        failFrom = c.failFrom;
        detail::SetReadFaultHook(FailFromOffset);
        ExaminedFile examined;
        ExamineFile(c.path, image, nullptr, examined, true);
        detail::SetReadFaultHook(nullptr);
        EXPECT_EQ(examined.unfileable, std::error_code(EIO, std::generic_category()));
        EXPECT_EQ(examined.facts.dateTaken, "");
        EXPECT_EQ(examined.facts.lastWriteText, "");
        EXPECT_EQ(examined.facts.creationText, "");
        EXPECT_EQ(examined.Opened(), nullptr);
    }
}

}  // namespace
}  // namespace quorrin
