#pragma once
// Small videos for tests: MP4, MOV and 3GP files (ISO base media boxes) and AVI files with chosen records of their
// recording, written here box by box, and a few made by ffmpeg and exiftool (videos/, with the script that made them).

#include <cstdint>
#include <string>
#include <string_view>

namespace quorrin::testing {

// The folder of the videos made by ffmpeg and exiftool (see videos/make_videos.sh).
std::string MadeVideosFolder();

// The movie header's count of a UTC date and time: seconds since 1904-01-01 00:00 UTC.
std::uint64_t MovieTime(int year, int month, int day, int hour, int minute, int second);

// What one movie file holds. Texts left empty are left out.
struct MovieLayout {
    std::string majorBrand = "isom";
    bool movieFirst = false;  // the movie box before the media data (as "fast start" writes it), else after it
    bool hasMovieHeader = true;
    int headerVersion = 0;  // 0: 32-bit times, 1: 64-bit times
    std::uint64_t creationTime = 0;
    // QuickTime keys com.apple.quicktime.creationdate and .model, in a metadata box directly in the movie box (as
    // cameras write them) or in the user data (as ffmpeg does, a full box).
    std::string creationDate;
    std::string keyModel;
    bool keysInUserData = false;
    std::string userDataModel;  // a ©mod item of the user data, as QuickTime text
    std::string userDataDate;   // a ©day item of the user data, as QuickTime text
    std::string userDataBoxes;  // further boxes of the user data, as they are (a maker's, say)
    std::string movieBoxes;     // further boxes of the movie box, as they are
    std::size_t mediaBytes = 256;
};
// The movie header's modification time is this long after its creation time, so that reading one for the other shows.
constexpr std::uint64_t kModifiedLater = 400 * 86400 + 3723;

// The movie box alone, and the whole file: file-type box, movie box and media data.
std::string MovieBox(const MovieLayout& layout);
std::string MovieFile(const MovieLayout& layout);

// An AVI file whose header list holds the IDIT text `date` (none when empty), an INFO list with the ICRD text
// `infoDate` (none when empty) and a movie list whose one chunk holds `frame` (else `mediaBytes` bytes).
std::string AviFile(std::string_view date, std::size_t mediaBytes = 256, std::string_view infoDate = {},
                    std::string_view frame = {});

// One DIF sequence of a DV stream (12,000 bytes) whose first video auxiliary block holds the recording date pack
// (0x62) and time pack (0x63) with these bytes after their types, as the format writes them (binary-coded decimal).
std::string DvSequence(std::string_view datePack, std::string_view timePack);

// An MPEG-2 transport stream of `packetSize` (188, or 192 with a time code before each packet) holding one H.264
// video stream whose first access unit's SEI message has unregistered user data with the AVCHD record: the
// identifier, "MDPM", then `record` (its count of entries and the entries), escaped as H.264 requires. `leadingBytes`
// of other video data come before it.
std::string TransportStream(std::string_view record, std::size_t packetSize = 192, std::size_t leadingBytes = 0);

// A Matroska file (or WebM, by `docType`) whose segment information holds DateUTC `nanoseconds` after
// 2001-01-01 00:00 UTC; with `seekHead` the information comes after a cluster and a seek head points to it.
std::string MatroskaFile(std::int64_t nanoseconds, std::string_view docType = "matroska", bool seekHead = false);

// A box of the ISO base media format: 32-bit size (or 1 and a 64-bit size when `large`), type, contents.
std::string IsoBox(std::string_view type, std::string_view contents, bool large = false);

}  // namespace quorrin::testing
