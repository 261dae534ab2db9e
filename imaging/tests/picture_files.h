#pragma once
// Test files for the image object: ISO base media files with chosen brands, a Canon raw file, icons, and a count
// of the process's open files (JPEG files with chosen EXIF entries come from the shared test pictures).

#include <exiv2/exiv2.hpp>

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pictures/test_pictures.h"
#include "tests/support/temp_dir.h"

namespace quorrin::testing {

inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// An ISO base media box: 32-bit size, type, contents.
inline std::string Box(std::string_view type, std::string_view contents)
{
    const auto size = static_cast<std::uint32_t>(8 + contents.size());
    std::string box;
    for (int shift = 24; shift >= 0; shift -= 8) {
        box += static_cast<char>((size >> shift) & 0xFF);
    }
    box += type;
    box += contents;
    return box;
}

// A file-type box with a major brand, minor version 0 and compatible brands (each four characters).
inline std::string FileTypeBox(std::string_view major, const std::vector<std::string>& compatible)
{
    std::string contents(major);
    contents += std::string(4, '\0');
    for (const std::string& brand : compatible) {
        contents += brand;
    }
    return Box("ftyp", contents);
}

// A movie box as a video file carries one, and some media data: the shape of an MP4 or MOV file.
inline std::string VideoFile(std::string_view major, const std::vector<std::string>& compatible)
{
    return FileTypeBox(major, compatible) + Box("moov", Box("mvhd", std::string(100, '\0'))) +
           Box("mdat", std::string(2048, '\x5A'));
}

// A HEIF-style file: file-type box, a metadata box that declares a picture handler, and some padding.
inline std::string StillPictureFile(std::string_view major, const std::vector<std::string>& compatible)
{
    const std::string handler = Box("hdlr", std::string(8, '\0') + "pict" + std::string(13, '\0'));
    return FileTypeBox(major, compatible) + Box("meta", std::string(4, '\0') + handler) +
           Box("free", std::string(1024, '\0'));
}

// A TIFF structure holding the entries in its first directory (exiv2 keys of the "Exif.Image" group).
inline std::string TiffBlock(const std::vector<ExifEntry>& entries)
{
    Exiv2::ExifData exif;
    for (const ExifEntry& entry : entries) {
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(entry.type);
        value->read(reinterpret_cast<const Exiv2::byte*>(entry.bytes.data()), static_cast<long>(entry.bytes.size()),
                    Exiv2::littleEndian);
        exif.add(Exiv2::ExifKey(entry.key), value.get());
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return std::string(blob.begin(), blob.end());
}

// A WebP file: the extended header (announcing EXIF), a 1x1 lossless image and an EXIF chunk holding a TIFF
// structure with the entries in its first directory.
inline std::string WebpFile(const std::vector<ExifEntry>& entries)
{
    const auto chunk = [](std::string_view type, const std::string& contents) {
        std::string bytes(type);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += static_cast<char>((contents.size() >> shift) & 0xFF);
        }
        bytes += contents;
        if (contents.size() % 2 != 0) {
            bytes += '\0';
        }
        return bytes;
    };
    const std::string extended = std::string("\x08\0\0\0", 4) + std::string(6, '\0');  // EXIF flag; 1x1
    const std::string lossless("\x2F\0\0\0\0\0\0\0", 8);
    const std::string body =
        "WEBP" + chunk("VP8X", extended) + chunk("VP8L", lossless) + chunk("EXIF", TiffBlock(entries));
    std::string file = "RIFF";
    for (int shift = 0; shift < 32; shift += 8) {
        file += static_cast<char>((body.size() >> shift) & 0xFF);
    }
    return file + body;
}

// A Canon CR3 file: the first image directory in CMT1 and the EXIF sub-directory in CMT2 inside the Canon box of
// the movie box. With a cut-down preview, the preview box claims more bytes than the file holds, as in metadata
// samples whose image data was stripped.
inline std::string CanonRawFile(const std::vector<ExifEntry>& imageDirectory,
                                const std::vector<ExifEntry>& exifDirectory, bool cutDownPreview)
{
    const std::string canonUuid("\x85\xC0\xB6\x87\x82\x0F\x11\xE0\x81\x11\xF4\xCE\x46\x2B\x6A\x48", 16);
    const std::string previewUuid("\xEA\xF4\x2B\x5E\x1C\x98\x4B\x88\xB9\xFB\xB7\xDC\x40\x6E\x4D\x16", 16);
    const std::string canonBox =
        Box("uuid", canonUuid + Box("CMT1", TiffBlock(imageDirectory)) + Box("CMT2", TiffBlock(exifDirectory)));
    std::string file = FileTypeBox("crx ", {"crx ", "isom"}) + Box("moov", canonBox);
    if (cutDownPreview) {
        // Eight bytes, then a preview box whose size (0x0005ADFD) runs far past the end of the file.
        file += Box("uuid",
                    previewUuid + std::string("\0\0\0\0\0\0\0\x01\x00\x05\xAD\xFDPRVW", 16) + std::string(16, '\0'));
    }
    return file + Box("mdat", std::string(2048, '\0'));
}

// An icon file holding the images in order, each stored as a 32-bit bitmap (the bitmap's header, its pixels bottom
// row first, and an all-opaque mask) or, where `asPng` says so, as a PNG file. Sides up to 256 pixels.
struct IconImage {
    QImage image;
    bool asPng = false;
};
inline std::string IconFile(const std::vector<IconImage>& images)
{
    const auto put16 = [](std::string& out, std::uint32_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    };
    const auto put32 = [&](std::string& out, std::uint32_t value) {
        put16(out, value & 0xFFFF);
        put16(out, value >> 16);
    };
    std::vector<std::string> stored;
    for (const IconImage& entry : images) {
        const QImage image = entry.image.convertToFormat(QImage::Format_ARGB32);
        std::string bytes;
        if (entry.asPng) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            bytes = png.toStdString();
        } else {
            const auto width = static_cast<std::uint32_t>(image.width());
            const auto height = static_cast<std::uint32_t>(image.height());
            const std::uint32_t maskRow = (width + 31) / 32 * 4;
            put32(bytes, 40);
            put32(bytes, width);
            put32(bytes, 2 * height);  // the pixels and the mask
            put16(bytes, 1);
            put16(bytes, 32);
            put32(bytes, 0);
            put32(bytes, width * height * 4 + maskRow * height);
            bytes += std::string(16, '\0');
            for (int y = image.height() - 1; y >= 0; --y) {
                for (int x = 0; x < image.width(); ++x) {
                    put32(bytes, image.pixel(x, y));  // blue, green, red, alpha
                }
            }
            bytes += std::string(std::size_t{maskRow} * height, '\0');
        }
        stored.push_back(std::move(bytes));
    }
    std::string file;
    put16(file, 0);
    put16(file, 1);  // an icon, not a cursor
    put16(file, static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        file += static_cast<char>(images[i].image.width() & 0xFF);  // 256 is written 0
        file += static_cast<char>(images[i].image.height() & 0xFF);
        file += std::string(2, '\0');
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<std::uint32_t>(stored[i].size()));
        put32(file, offset);
        offset += static_cast<std::uint32_t>(stored[i].size());
    }
    for (const std::string& bytes : stored) {
        file += bytes;
    }
    return file;
}

// Number of files this process has open.
inline int OpenFileCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

}  // namespace quorrin::testing
