// What videos say of their recording: the records read from MP4, MOV, 3GP and AVI files made by ffmpeg and exiftool
// and box by box, the date and model chosen from them, and what reading them costs.

#include "imaging/picture/video_records.h"
#include "imaging/library/video_reading.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "imaging/tests/picture_files.h"
#include "platform/file_system.h"
#include "tests/support/pictures/test_videos.h"
#include "tests/support/temp_dir.h"
#include "tests/support/time_zone.h"

namespace quorrin {

void PrintTo(VideoDateSource source, std::ostream* out)
{
    static constexpr const char* kNames[] = {"None", "CreationDate", "MovieHeader", "AviDate"};
    *out << kNames[static_cast<int>(source)];
}

namespace {

using testing::MovieFile;
using testing::MovieLayout;
using testing::MovieTime;
using testing::ScopedTimeZone;
using testing::TempDir;

constexpr auto kNone = VideoDateSource::None;
constexpr auto kKeys = VideoDateSource::CreationDate;
constexpr auto kHeader = VideoDateSource::MovieHeader;
constexpr auto kAvi = VideoDateSource::AviDate;

// 2024-06-01 12:00:00 UTC, the present of the tables below.
constexpr std::int64_t kNow = 1717243200;

struct Expected {
    std::string kind;
    std::string date;
    VideoDateSource source;
    std::string model;
};

void ExpectRecording(const VideoRecording& recording, const Expected& expected)
{
    EXPECT_EQ(recording.kind, expected.kind);
    EXPECT_EQ(recording.date, expected.date);
    EXPECT_EQ(recording.dateSource, expected.source);
    EXPECT_EQ(recording.model, expected.model);
}

MovieLayout Header(std::uint64_t creationTime, int version = 0)
{
    MovieLayout layout;
    layout.creationTime = creationTime;
    layout.headerVersion = version;
    return layout;
}

MovieLayout Keys(std::string creationDate, std::uint64_t creationTime = MovieTime(2023, 5, 6, 7, 8, 9))
{
    MovieLayout layout = Header(creationTime);
    layout.creationDate = std::move(creationDate);
    return layout;
}

TEST(VideoRecording, ReadFromVideosMadeByFfmpegAndExiftool)
{
    // Berlin keeps summer time: the movie header's UTC times land on the local clock of their own day.
    const ScopedTimeZone berlin("Europe/Berlin");
    const struct {
        const char* file;
        Expected expected;
    } cases[] = {
        {"ffmpeg.mp4", {"MP4", "2021-07-14 11:30:05", kHeader, ""}},     // movie box after the media data
        {"faststart.mp4", {"MP4", "2020-01-01 00:15:00", kHeader, ""}},  // movie box first; the next year locally
        {"no_date.mp4", {"MP4", "", kNone, ""}},                         // a zero time
        {"phone.3gp", {"3GP", "2018-03-25 01:30:00", kHeader, ""}},      // half an hour before summer time began
        // The keys' wall time as written, whatever the offset and the movie header say.
        {"keys.mov", {"MOV", "2021-07-14 11:30:05", kKeys, "iPhone 12"}},
        {"exif.mov", {"MOV", "2020-02-29 23:59:58", kKeys, "Pixel 5"}},
        {"model.mov", {"MOV", "2017-06-01 10:00:00", kHeader, "DC-GH5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testing::MadeVideosFolder() + "/" + c.file;
        VideoRecording recording;
        ASSERT_TRUE(ReadVideoRecording(path, recording));
        ExpectRecording(recording, c.expected);

        // The same through a file the caller holds open, at its offsets only.
        const FileDescriptor file = OpenForReading(path);
        FileStatus status;
        ASSERT_TRUE(StatusOfOpenFile(file, status));
        ASSERT_EQ(lseek(file.Get(), 5, SEEK_SET), 5);
        VideoRecording fromOpen;
        ASSERT_TRUE(ReadOpenVideoRecording(file, status, fromOpen));
        ExpectRecording(fromOpen, c.expected);
        EXPECT_EQ(lseek(file.Get(), 0, SEEK_CUR), 5);
    }
}

TEST(VideoRecording, ChosenFromTheFirstUsableRecord)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    const auto withModels = [](std::string keyModel, std::string userDataModel, bool keysInUserData) {
        MovieLayout layout = Keys("2022-01-02T03:04:05Z");
        layout.keyModel = std::move(keyModel);
        layout.userDataModel = std::move(userDataModel);
        layout.keysInUserData = keysInUserData;
        return layout;
    };
    const auto video = [](const MovieLayout& layout) { return MovieFile(layout); };
    MovieLayout faststart = Header(MovieTime(2021, 1, 1, 12, 0, 0));
    faststart.movieFirst = true;
    MovieLayout withoutHeader = Keys("");
    withoutHeader.hasMovieHeader = false;
    MovieLayout thirdGeneration = Header(MovieTime(2021, 1, 1, 12, 0, 0));
    thirdGeneration.majorBrand = "3g2a";
    MovieLayout quickTime = Header(MovieTime(2021, 1, 1, 12, 0, 0));
    quickTime.majorBrand = "qt  ";
    const std::string truncated = video(Keys("2022-01-02T03:04:05Z"));
    const std::string oldQuickTime =
        testing::MovieBox(Header(MovieTime(2008, 8, 8, 8, 8, 8))) + testing::IsoBox("mdat", std::string(64, 'M'));

    const struct {
        const char* what;
        std::string bytes;
        std::int64_t now;
        Expected expected;
    } cases[] = {
        // The movie header: UTC, on the local clock of its day; 32 or 64 bits.
        {"header", video(Header(MovieTime(2021, 1, 1, 12, 0, 0))), kNow, {"MP4", "2021-01-01 13:00:00", kHeader, ""}},
        {"fast start", video(faststart), kNow, {"MP4", "2021-01-01 13:00:00", kHeader, ""}},
        {"64-bit header",
         video(Header(MovieTime(2022, 7, 1, 22, 30, 0), 1)),
         kNow,
         {"MP4", "2022-07-02 00:30:00", kHeader, ""}},
        // After 2040 the time needs more than 32 bits.
        {"64-bit header after 2040",
         video(Header(MovieTime(2045, 3, 4, 5, 6, 7), 1)),
         2524608000,
         {"MP4", "2045-03-04 06:06:07", kHeader, ""}},
        // Unusable: zero, before 1970-01-02 (1946: a count from 1970 read as one from 1904), later than a day from now.
        {"zero", video(Header(0)), kNow, {"MP4", "", kNone, ""}},
        {"1946", video(Header(MovieTime(1946, 1, 2, 3, 4, 5))), kNow, {"MP4", "", kNone, ""}},
        {"1970-01-01", video(Header(MovieTime(1970, 1, 1, 23, 59, 59))), kNow, {"MP4", "", kNone, ""}},
        {"1970-01-02",
         video(Header(MovieTime(1970, 1, 2, 0, 0, 0))),
         kNow,
         {"MP4", "1970-01-02 01:00:00", kHeader, ""}},
        {"a day from now",
         video(Header(MovieTime(2024, 6, 2, 12, 0, 0))),
         kNow,
         {"MP4", "2024-06-02 14:00:00", kHeader, ""}},
        {"a day and a second from now", video(Header(MovieTime(2024, 6, 2, 12, 0, 1))), kNow, {"MP4", "", kNone, ""}},
        {"64-bit far future", video(Header(~std::uint64_t{0}, 1)), kNow, {"MP4", "", kNone, ""}},
        // The keys' creation date: its wall time, the offset not applied; unusable ones give way to the header.
        {"keys, offset", video(Keys("2022-01-02T03:04:05+0900")), kNow, {"MP4", "2022-01-02 03:04:05", kKeys, ""}},
        {"keys, negative offset",
         video(Keys("2022-01-02T23:04:05-05:00")),
         kNow,
         {"MP4", "2022-01-02 23:04:05", kKeys, ""}},
        {"keys, fractions and Z",
         video(Keys("2022-01-02T03:04:05.123Z")),
         kNow,
         {"MP4", "2022-01-02 03:04:05", kKeys, ""}},
        {"keys, no offset", video(Keys("2022-01-02 03:04:05")), kNow, {"MP4", "2022-01-02 03:04:05", kKeys, ""}},
        {"keys, zero", video(Keys("0000-00-00T00:00:00Z")), kNow, {"MP4", "2023-05-06 09:08:09", kHeader, ""}},
        {"keys, 1946", video(Keys("1946-01-02T03:04:05+0100")), kNow, {"MP4", "2023-05-06 09:08:09", kHeader, ""}},
        {"keys, 30 February", video(Keys("2022-02-30T03:04:05Z")), kNow, {"MP4", "2023-05-06 09:08:09", kHeader, ""}},
        {"keys, date only", video(Keys("2022-01-02")), kNow, {"MP4", "2023-05-06 09:08:09", kHeader, ""}},
        {"keys, trailing text",
         video(Keys("2022-01-02T03:04:05+0100x")),
         kNow,
         {"MP4", "2023-05-06 09:08:09", kHeader, ""}},
        // A day after now by its instant: 2024-06-03 01:00 at +14:00 is 2024-06-02 11:00 UTC.
        {"keys, ahead by its offset",
         video(Keys("2024-06-03T01:00:00+1400")),
         kNow,
         {"MP4", "2024-06-03 01:00:00", kKeys, ""}},
        {"keys, too late", video(Keys("2024-06-02T12:00:01Z", 0)), kNow, {"MP4", "", kNone, ""}},
        {"neither keys nor header", video(withoutHeader), kNow, {"MP4", "", kNone, ""}},
        // The model: the keys', else the user data's; keys in the movie box or in the user data.
        {"models",
         video(withModels("iPhone 15 Pro", "DC-GH5", false)),
         kNow,
         {"MP4", "2022-01-02 03:04:05", kKeys, "iPhone 15 Pro"}},
        {"keys in the user data",
         video(withModels("iPhone 15 Pro", "DC-GH5", true)),
         kNow,
         {"MP4", "2022-01-02 03:04:05", kKeys, "iPhone 15 Pro"}},
        {"user data model",
         video(withModels("", "DC-GH5", false)),
         kNow,
         {"MP4", "2022-01-02 03:04:05", kKeys, "DC-GH5"}},
        // Kinds: by the major brand; an old QuickTime file has no file-type box.
        {"3GP", video(thirdGeneration), kNow, {"3GP", "2021-01-01 13:00:00", kHeader, ""}},
        {"MOV", video(quickTime), kNow, {"MOV", "2021-01-01 13:00:00", kHeader, ""}},
        {"old QuickTime", oldQuickTime, kNow, {"MOV", "2008-08-08 10:08:08", kHeader, ""}},
        // A movie box cut off by the end of the file is not read: the file times stand in.
        {"truncated movie box", truncated.substr(0, truncated.size() - 20), kNow, {"MP4", "", kNone, ""}},
        // AVI: the IDIT text, as asctime or EXIF writes a date.
        {"AVI", testing::AviFile("Wed Jul 14 11:30:05 2021\n"), kNow, {"AVI", "2021-07-14 11:30:05", kAvi, ""}},
        {"AVI, padded day",
         testing::AviFile("THU MAR  3 09:44:56 2005"),
         kNow,
         {"AVI", "2005-03-03 09:44:56", kAvi, ""}},
        {"AVI, EXIF date", testing::AviFile("2005:08:17 11:42:43"), kNow, {"AVI", "2005-08-17 11:42:43", kAvi, ""}},
        {"AVI, 1970", testing::AviFile("Thu Jan  1 00:00:00 1970"), kNow, {"AVI", "", kNone, ""}},
        {"AVI, odd text", testing::AviFile("Wed Jux 14 11:30:05 2021"), kNow, {"AVI", "", kNone, ""}},
        {"AVI without a date", testing::AviFile(""), kNow, {"AVI", "", kNone, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadOnlyFile file(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        VideoRecords records;
        ASSERT_TRUE(ReadVideoRecords(file, records));
        ExpectRecording(RecordingOf(records, c.now), c.expected);
    }
}

TEST(VideoRecording, NoneForFilesThatAreNoVideos)
{
    TempDir dir;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"HEIC", testing::StillPictureFile("heic", {"mif1", "heic"})},
        {"CR3", testing::VideoFile("crx ", {"crx ", "isom"})},
        {"JPEG", testing::JpegBytes()},
        {"text", "moov is a word"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VideoRecording recording;
        recording.model = "left over";
        EXPECT_FALSE(ReadVideoRecording(dir.WriteFile("file", c.bytes), recording));
        ExpectRecording(recording, {"", "", kNone, ""});
    }
    VideoRecording recording;
    EXPECT_FALSE(ReadVideoRecording(dir.Text(), recording));
    EXPECT_FALSE(ReadVideoRecording(dir.Text() + "/missing.mp4", recording));
}

std::string BigEndian32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

TEST(VideoRecording, TakesNoTextFromBeyondTheBoxThatHoldsIt)
{
    using testing::IsoBox;
    const std::string header = IsoBox("mvhd", std::string(4, '\0') + BigEndian32(3700000000u) + std::string(92, '\0'));
    const std::string model = "Sneaky Model";
    // A metadata box whose one key, com.apple.quicktime.model, claims `keySize` bytes, and whose item holds the model.
    const auto keysMetadata = [&](std::uint32_t keySize, std::size_t padding) {
        const std::string key = "com.apple.quicktime.model";
        const std::string keys = IsoBox("keys", BigEndian32(0) + BigEndian32(1) + BigEndian32(keySize) + "mdta" + key);
        const std::string item = IsoBox(BigEndian32(1), IsoBox("data", BigEndian32(1) + BigEndian32(0) + model));
        return IsoBox("meta", keys + IsoBox("ilst", item) + IsoBox("free", std::string(padding, '\0')));
    };
    const auto file = [&](const std::string& movieContents) {
        return IsoBox("ftyp", std::string("isom\0\0\0\0isom", 12)) + IsoBox("moov", movieContents) +
               IsoBox("mdat", std::string(64, 'M'));
    };
    const struct {
        const char* what;
        std::string bytes;
        bool creationTime;
    } cases[] = {
        // The ©mod text claims 64 bytes, more than its item holds (the media data's bytes follow).
        {"model text", file(header + IsoBox("udta", IsoBox("\xA9mod", BigEndian32(0x00400000) + model))), true},
        {"short header", file(IsoBox("mvhd", std::string(7, '\0'))), false},
        {"key size", file(header + keysMetadata(8 + 25 + 1, 0)), true},
        // A metadata box over the limit is passed by its header; the boxes after it are still read.
        {"large metadata box", file(keysMetadata(8 + 25, 1u << 20) + header), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadOnlyFile video(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        VideoRecords records;
        ASSERT_TRUE(ReadVideoRecords(video, records));
        EXPECT_EQ(records.movie.userDataModel, "");
        EXPECT_EQ(records.movie.keyModel, "");
        EXPECT_EQ(records.movie.hasCreationTime, c.creationTime);
    }
    // The same metadata box within the limit gives its model.
    const std::string fits = file(keysMetadata(8 + 25, 1000) + header);
    const ReadOnlyFile video(reinterpret_cast<const std::uint8_t*>(fits.data()), fits.size());
    VideoRecords records;
    ASSERT_TRUE(ReadVideoRecords(video, records));
    EXPECT_EQ(records.movie.keyModel, model);
}

// A 4 GiB video whose movie box follows its media data, as cameras write them: only the boxes' headers and the few
// boxes of the movie box that hold the records are read, never the media data.
TEST(VideoRecording, ReadsOnlyBoxHeadersAndTheMovieBoxOfAFourGigabyteVideo)
{
    TempDir dir;
    const std::string path = (dir.Path() / "long.mp4").string();
    MovieLayout layout = Keys("2021-07-14T11:30:05+0200");
    layout.keyModel = "iPhone 12";
    layout.userDataModel = "ignored";
    const std::string head = testing::IsoBox("ftyp", std::string("qt  \0\0\2\0qt  ", 12));
    const std::uint64_t mediaSize = (std::uint64_t{4} << 30) + 16;
    const std::string movie = testing::MovieBox(layout);
    {
        // The media data box's 64-bit header, then nothing written: the file is sparse.
        std::string start = head + std::string("\0\0\0\1mdat", 8);
        for (int shift = 56; shift >= 0; shift -= 8) {
            start += static_cast<char>((mediaSize >> shift) & 0xFF);
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const auto movieAt = static_cast<off_t>(head.size() + mediaSize);
        const bool written = ::pwrite(fd, start.data(), start.size(), 0) == static_cast<ssize_t>(start.size()) &&
                             ::pwrite(fd, movie.data(), movie.size(), movieAt) == static_cast<ssize_t>(movie.size());
        ::close(fd);
        if (!written) {
            GTEST_SKIP() << "the temporary folder cannot hold a sparse 4 GiB file";
        }
    }
    ASSERT_GT(std::filesystem::file_size(path), mediaSize);

    const ReadOnlyFile file(path);
    VideoRecords records;
    ASSERT_TRUE(ReadVideoRecords(file, records));
    ExpectRecording(RecordingOf(records, kNow), {"MOV", "2021-07-14 11:30:05", kKeys, "iPhone 12"});
    // The file-type box (looked at for the signatures, the brands and the walk), the media data's header and the
    // movie box, at most: never a byte of the 4 GiB between them.
    EXPECT_LE(file.BytesRead(), 3 * head.size() + 16 + movie.size())
        << "bytes read of a " << std::filesystem::file_size(path) << "-byte file";
}

}  // namespace
}  // namespace quorrin
