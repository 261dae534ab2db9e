#pragma once
// Small real JPEG files with chosen EXIF entries, stored exactly as given, for tests of the layers that read
// or file pictures.

#include <exiv2/exiv2.hpp>

#include <QImage>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quorrin::testing {

// One EXIF entry: an exiv2 key such as "Exif.Photo.DateTimeOriginal", its TIFF type and its stored bytes (an
// ASCII value gets no terminating NUL unless the bytes hold one).
struct ExifEntry {
    std::string key;
    std::string bytes;
    Exiv2::TypeId type = Exiv2::asciiString;
};

// A decodable 16x16 JPEG; pictures of different shades have different content.
std::string JpegBytes(int shade = 0);

// A picture with detail in every pixel (no two neighbours alike), so that a block moved to the wrong place or
// mirrored the wrong way shows; and a picture as a JPEG file made at `quality` (libjpeg's scaling, 4:2:0 colour).
QImage DetailedPicture(int width, int height);
std::string JpegAt(const QImage& image, int quality);

// Adds the entries to the EXIF block of the picture file at path, written in the given byte order.
void TagPicture(const std::string& path, const std::vector<ExifEntry>& entries,
                Exiv2::ByteOrder order = Exiv2::littleEndian);

// Writes a JPEG (with the entries, when there are any) under dir and returns its full path.
std::string WriteJpeg(const TempDir& dir, std::string_view relative, const std::vector<ExifEntry>& entries,
                      Exiv2::ByteOrder order = Exiv2::littleEndian, int shade = 0);

}  // namespace quorrin::testing
