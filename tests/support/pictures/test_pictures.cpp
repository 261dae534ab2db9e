/*
 * Encodes generated images to JPEG in memory through Qt, and adds EXIF entries with exiv2 once the
 * bytes are in a file. WriteJpeg joins the two steps; failed encodings throw, so a test never goes
 * on with an empty picture.
 */
#include "tests/support/pictures/test_pictures.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

#include <stdexcept>

namespace quorrin::testing {

// The shade sets the red channel modulo 256, so 0 and 256 give the same picture.
std::string JpegBytes(int shade)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(shade % 256, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG")) {
        throw std::runtime_error("cannot encode a JPEG");
    }
    return bytes.toStdString();
}

// Each channel follows its own formula of x and y, wrapped at 256: pixel (1, 1) is (48, 4, 1) and
// pixel (2, 1) is (85, 7, 2).
QImage DetailedPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * x + 3 * y) % 256, (x * y) % 256));
        }
    }
    return image;
}

std::string JpegAt(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        throw std::runtime_error("cannot encode a JPEG");
    }
    return bytes.toStdString();
}

void TagPicture(const std::string& path, const std::vector<ExifEntry>& entries, Exiv2::ByteOrder order)
{
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    for (const ExifEntry& entry : entries) {
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(entry.type);
        // Takes the raw bytes instead of parsing text, so malformed values can be stored too.
        value->read(reinterpret_cast<const Exiv2::byte*>(entry.bytes.data()), static_cast<long>(entry.bytes.size()),
                    order);
        // add() appends without looking for the key, so a repeated key gives two entries.
        exif.add(Exiv2::ExifKey(entry.key), value.get());
    }
    // Must match the order the values were read in, or multi-byte numbers would be stored with
    // their bytes swapped.
    image->setByteOrder(order);
    image->writeMetadata();
}

std::string WriteJpeg(const TempDir& dir, std::string_view relative, const std::vector<ExifEntry>& entries,
                      Exiv2::ByteOrder order, int shade)
{
    const std::string path = dir.WriteFile(relative, JpegBytes(shade));
    if (!entries.empty()) {
        TagPicture(path, entries, order);
    }
    return path;
}

}  // namespace quorrin::testing
