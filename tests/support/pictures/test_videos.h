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
    std::size_t mediaBytes = 256;
};

// The movie box alone, and the whole file: file-type box, movie box and media data.
std::string MovieBox(const MovieLayout& layout);
std::string MovieFile(const MovieLayout& layout);

// An AVI file whose header list holds the IDIT text `date` (none when empty), and a movie list of `mediaBytes`.
std::string AviFile(std::string_view date, std::size_t mediaBytes = 256);

// A box of the ISO base media format: 32-bit size (or 1 and a 64-bit size when `large`), type, contents.
std::string IsoBox(std::string_view type, std::string_view contents, bool large = false);

}  // namespace quorrin::testing
