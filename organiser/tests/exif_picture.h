#pragma once
// Test pictures for the filing tests: small real JPEG files with chosen EXIF fields, and files with chosen
// last-write times.

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pictures/test_pictures.h"
#include "tests/support/temp_dir.h"

namespace quorrin::testing {

struct ExifFields {
    std::optional<std::string> dateTimeOriginal;  // stored as given, no check of its shape
    std::optional<std::string> model;
};

// A value as exiv2 stores an ASCII text: with a terminating NUL unless it is empty or already has one.
inline std::string AsciiBytes(const std::string& text)
{
    return text.empty() || text.back() == '\0' ? text : text + '\0';
}

// Writes a JPEG with the given EXIF fields under dir and returns its full path. Pictures of different shades have
// different content.
inline std::string WriteExifPicture(const TempDir& dir, std::string_view relative, const ExifFields& fields,
                                    int shade = 0)
{
    std::vector<ExifEntry> entries;
    if (fields.dateTimeOriginal) {
        entries.push_back({"Exif.Photo.DateTimeOriginal", AsciiBytes(*fields.dateTimeOriginal)});
    }
    if (fields.model) {
        entries.push_back({"Exif.Image.Model", AsciiBytes(*fields.model)});
    }
    return WriteJpeg(dir, relative, entries, Exiv2::littleEndian, shade);
}

// Pictures DCIM/IMG_<k>.JPG under dir for k from 1 to count, taken by "Cam" on the k-th of May 2019 at 10:00, each
// of its own content; their full paths in that order.
inline std::vector<std::string> WriteMayPictures(const TempDir& dir, int count)
{
    std::vector<std::string> paths;
    for (int k = 1; k <= count; ++k) {
        const std::string day = (k < 10 ? "0" : "") + std::to_string(k);
        paths.push_back(WriteExifPicture(dir, "DCIM/IMG_" + std::to_string(k) + ".JPG",
                                         {"2019:05:" + day + " 10:00:00", "Cam"}, k * 20));
    }
    return paths;
}

// Sets a file's last-write (and last-access) time to a local "yyyy-MM-dd HH:mm:ss".
inline void SetLastWriteTime(const std::string& path, const std::string& localTime)
{
    std::tm fields{};
    if (std::sscanf(localTime.c_str(), "%d-%d-%d %d:%d:%d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec) != 6) {
        throw std::runtime_error("bad time " + localTime);
    }
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    fields.tm_isdst = -1;
    const timespec when{std::mktime(&fields), 0};
    const timespec times[2] = {when, when};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot set the time of " + path);
    }
}

}  // namespace quorrin::testing
