#pragma once
// Test pictures for the filing tests: small real JPEG files with chosen EXIF fields, and files with chosen
// last-write times.

#include <QBuffer>
#include <QImage>
#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace quorrin::testing {

struct ExifFields {
    std::optional<std::string> dateTimeOriginal;  // stored as given, no check of its shape
    std::optional<std::string> model;
};

// A decodable 16x16 JPEG; pictures of different shades have different content.
inline std::string JpegBytes(int shade)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(shade % 256, 80, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG")) {
        throw std::runtime_error("cannot encode a JPEG");
    }
    return bytes.toStdString();
}

// Writes a JPEG with the given EXIF fields under dir and returns its full path.
inline std::string WriteExifPicture(const TempDir& dir, std::string_view relative, const ExifFields& fields,
                                    int shade = 0)
{
    const std::string path = dir.WriteFile(relative, JpegBytes(shade));
    if (!fields.dateTimeOriginal && !fields.model) {
        return path;
    }
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    if (fields.dateTimeOriginal) {
        exif["Exif.Photo.DateTimeOriginal"] = *fields.dateTimeOriginal;
    }
    if (fields.model) {
        exif["Exif.Image.Model"] = *fields.model;
    }
    image->writeMetadata();
    return path;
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
