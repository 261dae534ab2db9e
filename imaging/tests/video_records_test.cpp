// What videos say of their recording: the records read from MP4, MOV, 3GP and AVI files made by ffmpeg and exiftool
// and box by box, the date and model chosen from them, and what reading them costs.

#include "imaging/picture/video_records.h"
#include "imaging/library/video_reading.h"
#include "imaging/picture/transport_stream_records.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "imaging/tests/picture_files.h"
#include "platform/file_system.h"
#include "tests/support/pictures/test_videos.h"
#include "tests/support/temp_dir.h"
#include "tests/support/time_zone.h"

namespace quorrin {

void PrintTo(VideoDateSource source, std::ostream* out)
{
    static constexpr const char* kNames[] = {"None",         "CreationDate", "MakerRecord", "XmpDate",
                                             "UserDataDate", "AvchdDate",    "DvPack",      "AviDate",
                                             "AviInfoDate",  "MovieHeader",  "MatroskaDate"};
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
constexpr auto kAviInfo = VideoDateSource::AviInfoDate;
constexpr auto kMaker = VideoDateSource::MakerRecord;
constexpr auto kXmp = VideoDateSource::XmpDate;
constexpr auto kDay = VideoDateSource::UserDataDate;
constexpr auto kAvchd = VideoDateSource::AvchdDate;
constexpr auto kDv = VideoDateSource::DvPack;
constexpr auto kMatroska = VideoDateSource::MatroskaDate;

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

// Each container's video as ffmpeg and exiftool make them, read in two time zones: Berlin keeps summer time, Shanghai
// none. Only UTC times (movie headers, Matroska's DateUTC) move with the zone, onto the local clock of their own day;
// the records of the wall time are taken as written.
TEST(VideoRecording, ReadFromVideosMadeByFfmpegAndExiftool)
{
    const struct {
        const char* file;
        Expected berlin;
        std::string shanghai;  // the date in Shanghai
    } cases[] = {
        // Movie box after the media data; the modification time differs from the creation time.
        {"ffmpeg.mp4", {"MP4", "2021-07-14 11:30:05", kHeader, ""}, "2021-07-14 17:30:05"},
        {"faststart.mp4", {"MP4", "2020-01-01 00:15:00", kHeader, ""}, "2020-01-01 07:15:00"},  // the movie box first
        {"no_date.mp4", {"MP4", "", kNone, ""}, ""},                                            // a zero time
        {"phone.3gp", {"3GP", "2018-03-25 01:30:00", kHeader, ""}, "2018-03-25 08:30:00"},  // before summer time began
        // The keys' wall time as written, whatever the offset and the movie header say.
        {"keys.mov", {"MOV", "2021-07-14 11:30:05", kKeys, "iPhone 12"}, "2021-07-14 11:30:05"},
        {"exif.mov", {"MOV", "2020-02-29 23:59:58", kKeys, "Pixel 5"}, "2020-02-29 23:59:58"},
        {"model.mov", {"MOV", "2017-06-01 10:00:00", kHeader, "DC-GH5"}, "2017-06-01 16:00:00"},
        // ©day's wall time as written (+01:00), not the movie header's 10:00 UTC: in the item list and the user data.
        {"day.mp4", {"MP4", "2019-06-01 15:04:02", kDay, ""}, "2019-06-01 15:04:02"},
        {"day.mov", {"MOV", "2019-06-01 15:04:02", kDay, ""}, "2019-06-01 15:04:02"},
        // XMP alone (the movie header is zero): in the XMP uuid box, and in the user data.
        {"xmp.mp4", {"MP4", "2018-04-05 06:07:08", kXmp, ""}, "2018-04-05 06:07:08"},
        {"xmp.mov", {"MOV", "2017-03-04 05:06:07", kXmp, ""}, "2017-03-04 05:06:07"},
        // DateUTC, on the local clock.
        {"clip.mkv", {"MKV", "2021-07-14 11:30:05", kMatroska, ""}, "2021-07-14 17:30:05"},
        {"clip.webm", {"WebM", "2021-01-01 00:30:00", kMatroska, ""}, "2021-01-01 07:30:00"},
        {"info.avi", {"AVI", "2013-05-02 00:00:00", kAviInfo, ""}, "2013-05-02 00:00:00"},  // a date alone
        {"tape.dv", {"DV", "2005-12-24 18:00:00", kDv, ""}, "2005-12-24 18:00:00"},
        {"avchd.mts", {"MTS", "2012-03-04 15:16:17", kAvchd, "HDR-CX550VE"}, "2012-03-04 15:16:17"},
    };
    for (const char* zone : {"Europe/Berlin", "Asia/Shanghai"}) {
        const ScopedTimeZone timeZone(zone);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " in " + zone);
            Expected expected = c.berlin;
            if (std::string_view(zone) == "Asia/Shanghai") {
                expected.date = c.shanghai;
            }
            const std::string path = testing::MadeVideosFolder() + "/" + c.file;
            VideoRecording recording;
            ASSERT_TRUE(ReadVideoRecording(path, recording));
            ExpectRecording(recording, expected);

            // The same through a file the caller holds open, at its offsets only.
            const FileDescriptor file = OpenForReading(path);
            FileStatus status;
            ASSERT_TRUE(StatusOfOpenFile(file, status));
            ASSERT_EQ(lseek(file.Get(), 5, SEEK_SET), 5);
            VideoRecording fromOpen;
            ASSERT_TRUE(ReadOpenVideoRecording(file, status, fromOpen));
            ExpectRecording(fromOpen, expected);
            EXPECT_EQ(lseek(file.Get(), 0, SEEK_CUR), 5);
        }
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

// The 4 bytes of a DV pack after its type.
std::string_view Pack(const char (&bytes)[5]) { return {bytes, 4}; }

// A little-endian TIFF structure with one directory of ASCII entries, as makers keep EXIF-style records in videos.
std::string AsciiTiff(const std::vector<std::pair<std::uint16_t, std::string>>& entries)
{
    const auto little = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i) {
            text += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return text;
    };
    std::string directory = little(static_cast<std::uint32_t>(entries.size()), 2);
    std::string values;
    const std::size_t valuesStart = 8 + 2 + entries.size() * 12 + 4;
    for (const auto& [tag, text] : entries) {
        const std::string value = text + '\0';
        directory += little(tag, 2) + little(2, 2) + little(static_cast<std::uint32_t>(value.size()), 4) +
                     little(static_cast<std::uint32_t>(valuesStart + values.size()), 4);
        values += value;
    }
    return "II*" + std::string(1, '\0') + little(8, 4) + directory + little(0, 4) + values;
}

// Each container's records, written box by box, chunk by chunk, packet by packet: which record gives the date and
// model where a file holds several, the zones and clocks they are written in, and what is not a date.
TEST(VideoRecording, EachContainerGivesTheDateOfItsRecords)
{
    using testing::IsoBox;
    const ScopedTimeZone berlin("Europe/Berlin");
    const auto movie = [](const std::function<void(MovieLayout&)>& set) {
        MovieLayout layout = Header(MovieTime(2019, 6, 1, 10, 0, 0));
        set(layout);
        return MovieFile(layout);
    };
    const std::string nikon = IsoBox("NCDT", IsoBox("NCHD", "0100") + IsoBox("NCTH", std::string(64, '\xAA')) +
                                                 IsoBox("NCTG", std::string("\0\0\0\x02\0\x02\0\x0C"
                                                                            "NIKON D7000\0"
                                                                            "\0\0\0\x12\0\x02\0\x14"
                                                                            "2011:09:09 13:31:08\0",
                                                                            48)));
    const std::string canon =
        IsoBox("uuid", std::string("\x85\xC0\xB6\x87\x82\x0F\x11\xE0\x81\x11\xF4\xCE\x46\x2B\x6A\x48", 16) +
                           IsoBox("CMT1", AsciiTiff({{272, "Canon EOS R5"}})) +
                           IsoBox("CMT2", AsciiTiff({{36867, "2021:03:04 05:06:07"}})));
    const std::string exifTiff = AsciiTiff({{36867, "2016:10:11 12:13:14"}});
    const std::string panasonic =
        IsoBox("PANA", std::string(4, '\0') + std::string("DMC-GH4\0\0\0\0\0\0\0\0\0", 16) +
                           std::string("\xFF\xD8\xFF\xE1", 4) + static_cast<char>((exifTiff.size() + 8) >> 8) +
                           static_cast<char>((exifTiff.size() + 8) & 0xFF) + std::string("Exif\0\0", 6) + exifTiff);
    const std::string sony = IsoBox(
        "meta",
        std::string(4, '\0') + IsoBox("hdlr", std::string(8, '\0') + "nrtm" + std::string(13, '\0')) +
            IsoBox("xml ", std::string(4, '\0') +
                               "<?xml version=\"1.0\"?><NonRealTimeMeta><CreationDate value=\"2019-06-01T15:04:02"
                               "+01:00\"/><Device manufacturer=\"Sony\" modelName=\"ILCE-7M3\"/></NonRealTimeMeta>"));
    const std::string xmp = IsoBox("XMP_",
                                   "<x:xmpmeta><rdf:RDF><rdf:Description xmp:CreateDate=\"2018-02-03T04:05\" "
                                   "xmp:ModifyDate=\"2020-01-01T00:00:00\"/></rdf:RDF></x:xmpmeta>");
    const std::string mdpm = std::string("\x02\x18\x12\x20\x12\x03\x19\x04\x15\x16\x17", 11);
    const std::string pal = testing::DvSequence(Pack("\xFF\xE4\x12\x05"), Pack("\xC0\x00\x30\x18"));

    const struct {
        const char* what;
        std::string bytes;
        Expected expected;
    } cases[] = {
        // MP4: ©day and XMP state the wall time and come before the movie header's UTC; the keys before them.
        {"©day",
         movie([](auto& l) { l.userDataDate = "2019-06-01T15:04:02+01:00"; }),
         {"MP4", "2019-06-01 15:04:02", kDay, ""}},
        {"©day, a year alone",
         movie([](auto& l) { l.userDataDate = "2019"; }),
         {"MP4", "2019-06-01 12:00:00", kHeader, ""}},
        {"keys before ©day",
         movie([](auto& l) {
             l.userDataDate = "2019-06-01T15:04:02+01:00";
             l.creationDate = "2019-06-01T16:00:00+02:00";
         }),
         {"MP4", "2019-06-01 16:00:00", kKeys, ""}},
        {"XMP before ©day, without seconds",
         movie([&](auto& l) {
             l.userDataDate = "2019-06-01T15:04:02+01:00";
             l.userDataBoxes = xmp;
         }),
         {"MP4", "2018-02-03 04:05:00", kXmp, ""}},
        // Makers' records: the wall time and model; the movie header then holds the wall time too.
        {"Nikon",
         movie([&](auto& l) { l.userDataBoxes = nikon; }),
         {"MP4", "2011-09-09 13:31:08", kMaker, "NIKON D7000"}},
        {"Canon",
         movie([&](auto& l) { l.movieBoxes = canon; }),
         {"MP4", "2021-03-04 05:06:07", kMaker, "Canon EOS R5"}},
        {"Panasonic",
         movie([&](auto& l) { l.userDataBoxes = panasonic; }),
         {"MP4", "2016-10-11 12:13:14", kMaker, "DMC-GH4"}},
        {"Sony", movie([&](auto& l) { l.movieBoxes = sony; }), {"MP4", "2019-06-01 15:04:02", kMaker, "ILCE-7M3"}},
        {"the user data's model before a maker's",
         movie([&](auto& l) {
             l.userDataBoxes = nikon;
             l.userDataModel = "D7000";
         }),
         {"MP4", "2011-09-09 13:31:08", kMaker, "D7000"}},
        {"GoPro: the movie header as written",
         movie([](auto& l) { l.userDataBoxes = IsoBox("FIRM", "HD7.01.01.90.00"); }),
         {"MP4", "2019-06-01 10:00:00", kHeader, ""}},
        {"Nikon without a date: the movie header as written",
         movie([](auto& l) { l.userDataBoxes = IsoBox("NCDT", IsoBox("NCHD", "0100")); }),
         {"MP4", "2019-06-01 10:00:00", kHeader, ""}},
        // AVI: IDIT before ICRD; ICRD as ISO 8601 without seconds, or a date alone; DV in AVI.
        {"IDIT and ICRD",
         testing::AviFile("Wed Jul 14 11:30:05 2021", 64, "2013-05-02"),
         {"AVI", "2021-07-14 11:30:05", kAvi, ""}},
        {"ICRD", testing::AviFile("", 64, "2013-05-02T22:01+09:00"), {"AVI", "2013-05-02 22:01:00", kAviInfo, ""}},
        {"ICRD, a date alone", testing::AviFile("", 64, "2013-05-02"), {"AVI", "2013-05-02 00:00:00", kAviInfo, ""}},
        {"ICRD, odd text", testing::AviFile("", 64, "May 2013"), {"AVI", "", kNone, ""}},
        {"DV in AVI", testing::AviFile("", 64, "", pal), {"AVI", "2005-12-24 18:30:00", kDv, ""}},
        // DV: the packs in binary-coded decimal; a year from 90 is of the 1900s; packs of 0xFF are none.
        {"DV", pal, {"DV", "2005-12-24 18:30:00", kDv, ""}},
        {"DV, 1999",
         testing::DvSequence(Pack("\xFF\xC1\x02\x99"), Pack("\xC0\x59\x59\x23")),
         {"DV", "1999-02-01 23:59:59", kDv, ""}},
        {"DV without a clock",
         testing::DvSequence(Pack("\xFF\xFF\xFF\xFF"), Pack("\xFF\xFF\xFF\xFF")),
         {"DV", "", kNone, ""}},
        {"DV, 31 April",
         testing::DvSequence(Pack("\xFF\xF1\x04\x05"), Pack("\xC0\x00\x00\x00")),
         {"DV", "", kNone, ""}},
        // AVCHD: 192- and 188-byte packets; the zone is recorded, the wall time taken as written; escaped zeros.
        {"MTS", testing::TransportStream(mdpm), {"MTS", "2012-03-04 15:16:17", kAvchd, ""}},
        {"188-byte packets", testing::TransportStream(mdpm, 188, 1000), {"MTS", "2012-03-04 15:16:17", kAvchd, ""}},
        {"west of UTC, half an hour",
         testing::TransportStream(std::string("\x02\x18\x2B\x20\x12\x03\x19\x04\x15\x16\x17", 11)),
         {"MTS", "2012-03-04 15:16:17", kAvchd, ""}},
        {"zeros escaped",
         testing::TransportStream(std::string("\x02\x18\x12\x20\x10\x01\x19\x01\x00\x00\x00", 11)),
         {"MTS", "2010-01-01 00:00:00", kAvchd, ""}},
        {"no date entries",
         testing::TransportStream(std::string("\x01\x13\x01\x02\x03\x04", 6)),
         {"MTS", "", kNone, ""}},
        {"a month of 13",
         testing::TransportStream(std::string("\x02\x18\x12\x20\x12\x13\x19\x04\x15\x16\x17", 11)),
         {"MTS", "", kNone, ""}},
        // Matroska: DateUTC on the local clock, found directly or through the seek head; before 2001 too.
        {"MKV", testing::MatroskaFile(679999805000000000), {"MKV", "2022-07-20 10:50:05", kMatroska, ""}},
        {"WebM through the seek head",
         testing::MatroskaFile(679999805000000000, "webm", true),
         {"WebM", "2022-07-20 10:50:05", kMatroska, ""}},
        {"an hour and a half second before 2001",
         testing::MatroskaFile(-3600500000000),
         {"MKV", "2000-12-31 23:59:59", kMatroska, ""}},
        {"in the future", testing::MatroskaFile(900000000000000000), {"MKV", "", kNone, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadOnlyFile file(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        VideoRecords records;
        ASSERT_TRUE(ReadVideoRecords(file, records));
        ExpectRecording(RecordingOf(records, kNow), c.expected);
    }
}

// Every date a video holds is listed, the one filing takes first, each as its record holds it and as filing would
// take it (empty where it is not usable).
TEST(VideoRecording, ListsEveryDateFound)
{
    const ScopedTimeZone shanghai("Asia/Shanghai");
    MovieLayout layout = Header(MovieTime(2019, 6, 1, 10, 0, 0));
    layout.userDataDate = "2019-06-01T15:04:02+01:00";
    layout.creationDate = "0000-00-00T00:00:00Z";
    const std::string bytes = MovieFile(layout);
    const ReadOnlyFile file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    VideoRecords records;
    ASSERT_TRUE(ReadVideoRecords(file, records));
    const VideoRecording recording = RecordingOf(records, kNow);
    ASSERT_EQ(recording.found.size(), 3u);
    const struct {
        VideoDateSource source;
        const char* stored;
        const char* date;
        bool localClock;
    } expected[] = {
        {kDay, "2019-06-01T15:04:02+01:00", "2019-06-01 15:04:02", false},
        {kKeys, "0000-00-00T00:00:00Z", "", false},
        {kHeader, "2019-06-01 10:00:00 UTC", "2019-06-01 18:00:00", true},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recording.found[i].source, expected[i].source);
        EXPECT_EQ(recording.found[i].stored, expected[i].stored);
        EXPECT_EQ(recording.found[i].date, expected[i].date);
        EXPECT_EQ(recording.found[i].localClock, expected[i].localClock);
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

// An AVCHD clip is read from its start in steps, no further than its record, and never past 4 MiB; the other
// containers' media is passed by its headers.
TEST(VideoRecording, ReadsAClipNoFurtherThanItsBounds)
{
    const std::string record("\x02\x18\x12\x20\x12\x03\x19\x04\x15\x16\x17", 11);
    const std::string tail(8u << 20, '\0');  // the rest of the clip: never read
    const struct {
        const char* what;
        std::string bytes;
        std::string date;
        std::uint64_t mostBytesRead;
    } cases[] = {
        {"a record at the start", testing::TransportStream(record) + tail, "2012-03-04 15:16:17", 1024 * 192 + 1024},
        {"a record after 3 MiB", testing::TransportStream(record, 192, 3u << 20) + tail, "2012-03-04 15:16:17",
         kMaxTransportStreamBytes + 1024},
        {"a record after 5 MiB", testing::TransportStream(record, 192, 5u << 20) + tail, "",
         kMaxTransportStreamBytes + 1024},
        {"a Matroska cluster", testing::MatroskaFile(679999805000000000) + tail, "2022-07-20 10:50:05", 1024},
        {"an AVI movie list", testing::AviFile("", 8u << 20, "2013-05-02"), "2013-05-02 00:00:00", 2048},
    };
    const ScopedTimeZone berlin("Europe/Berlin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadOnlyFile file(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        VideoRecords records;
        ASSERT_TRUE(ReadVideoRecords(file, records));
        EXPECT_EQ(RecordingOf(records, kNow).date, c.date);
        EXPECT_LE(file.BytesRead(), c.mostBytesRead);
    }
}

}  // namespace
}  // namespace quorrin
