// Pixels, encoders, saving and queries of the image object.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imaging/codes/image_codes.h"
#include "imaging/gdip_image.h"
#include "imaging/hglobal_stream.h"
#include "imaging/library/guid_text.h"
#include "imaging/library/image_library.h"
#include "imaging/library/wide_text.h"
#include "imaging/picture/picture_pixels.h"
#include "imaging/tests/picture_files.h"
#include "tests/support/sample_pictures.h"
#include "tests/support/temp_dir.h"

namespace quorrin {
namespace {

using testing::TempDir;

// These hold the text form GuidToText gives, capital hex digits in braces. FindEncoderClsid and
// SaveFile match a format id by its exact characters, so the tests pass and compare these strings
// rather than spelling the ids out.
const std::string kBmp = GuidToText(kImageFormatBMP);
const std::string kJpeg = GuidToText(kImageFormatJPEG);
const std::string kGif = GuidToText(kImageFormatGIF);
const std::string kTiff = GuidToText(kImageFormatTIFF);
const std::string kPng = GuidToText(kImageFormatPNG);

// A small picture whose pixels all differ from their neighbours: eight colours in a pattern.
QImage Pattern(int width = 7, int height = 5, int shift = 0)
{
    // Eight entries fit a 4-bit or an 8-bit palette without loss, which is why the GIF and palette
    // TIFF tests can demand equal pixels.
    static const QRgb colours[] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 255, 0),
                                   qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One step right moves the index by 1, one step down by 3 and the diagonals by 4 or 2,
            // none a multiple of 8, so all eight neighbours differ. A skipped row or swapped axis
            // therefore shows. The shift moves the start: pixel (0, 0) is red for shift 0, green
            // for 1 and yellow for 3.
            image.setPixel(x, y, colours[(x + 3 * y + shift) % 8]);
        }
    }
    return image;
}

std::string Encode(const QImage& image, const char* format)
{
    // QBuffer writes straight into this array, so it holds the encoded file once save returns. It
    // must outlive the buffer, which keeps only a pointer to it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Bitwise CRC-32 in the reflected form that PNG chunks use: the register starts as all ones, bits
// leave at the low end and the result is inverted. The text "123456789" gives 0xCBF43926.
std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // The mask 0 - (crc & 1) is all ones when the bit shifted out is 1 and zero when it is
            // 0, so the polynomial is folded in only for a 1, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// Qt writes no GIF: GIF fixtures come from the object's own GIF encoder.
std::string Gif(const QImage& image)
{
    // The picture enters the object as a PNG, which loses nothing. The pixels survive the GIF step
    // as long as the picture has no more than 256 colours, as Pattern does.
    GdipImage object;
    object.LoadBytes(Bytes(Encode(image, "PNG")));
    const std::vector<std::uint8_t> gif = object.SaveBytes(GuidToText(kImageFormatGIF));
    return {gif.begin(), gif.end()};
}

// Every frame of an encoded picture as Qt reads it, in 32-bit RGB.
std::vector<QImage> Frames(const std::string& encoded)
{
    QByteArray bytes = QByteArray::fromStdString(encoded);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    std::vector<QImage> frames;
    // Qt reports 0 images for formats without several frames and -1 on an error. The floor of 1
    // still gives such a file one attempt at reading.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        QImage frame;
        // A frame that cannot be read ends the list, so an undecodable file gives an empty vector.
        // Callers notice through their size checks or through at(0), which throws.
        if (!reader.read(&frame)) {
            break;
        }
        // QImage equality also compares the pixel format. Pattern makes RGB32, so frames decoded
        // from palette or alpha files have to be brought to RGB32 before they can compare equal;
        // alpha is lost here.
        frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
        reader.jumpToNextImage();
    }
    return frames;
}

EncoderParameterRecord LongParameter(const Guid& category, std::uint32_t value)
{
    // One value of type long: the count is 1 and the value takes exactly four bytes, copied in the
    // machine's own byte order. Quality 50 becomes 32 00 00 00 on a little-endian machine.
    EncoderParameterRecord record{GuidToText(category), 1, kEncoderParameterValueTypeLong,
                                  std::vector<std::uint8_t>(4)};
    std::memcpy(record.value.data(), &value, 4);
    return record;
}

EncoderParameterList Parameters(std::vector<EncoderParameterRecord> items)
{
    EncoderParameterList list;
    // The count is taken before the move, since the moved-from vector no longer has its size.
    // Tests that need a count which disagrees with the items overwrite it afterwards.
    list.count = static_cast<std::uint32_t>(items.size());
    list.items = std::move(items);
    return list;
}

// Covers the lossless formats only; JPEG changes pixels and has tests of its own. Each file is
// checked twice, by loading it into a second object and by decoding it with Qt directly.
TEST(ImageSave, RoundTripsKeepEveryPixel)
{
    TempDir dir;
    const QImage pattern = Pattern();
    const std::string source = dir.WriteFile("source.png", Encode(pattern, "PNG"));
    for (const std::string& format : {kPng, kBmp, kGif, kTiff}) {
        SCOPED_TRACE(format);
        GdipImage image;
        ASSERT_TRUE(image.LoadFile(source));
        // The name has no extension, so the format found on reloading must come from the content.
        // All four rounds write to this one path, so the later saves also replace an existing
        // file.
        const std::string target = dir.Text() + "/copy";
        ASSERT_TRUE(image.SaveFile(target, format)) << StatusName(GdipImage::LastStatus());
        GdipImage again;
        ASSERT_TRUE(again.LoadFile(target));
        EXPECT_EQ(again.GetRawFormat(), format);
        EXPECT_EQ(again.GetWidth(), 7);
        EXPECT_EQ(again.GetHeight(), 5);
        const std::vector<QImage> frames = Frames(testing::ReadFile(target));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], pattern);
    }
}

// Format ids select the encoder by exact text, and with no id the save falls back to PNG. Refused
// saves must leave nothing in the folder, which the listing at the end confirms.
TEST(ImageSave, ChoosesItsEncoderByExactFormatId)
{
    TempDir dir;
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(dir.WriteFile("a.bmp", Encode(Pattern(), "BMP"))));
    ASSERT_TRUE(image.SaveFile(dir.Text() + "/default"));
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so characters 1 to 3
    // identify it.
    EXPECT_EQ(testing::ReadFile(dir.Path() / "default").substr(1, 3), "PNG");

    // The same id in small letters: TextToGuid would parse it, but the encoder lookup compares
    // text and finds nothing.
    std::string lower = kJpeg;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(FindEncoderClsid(lower), "");
    EXPECT_FALSE(image.SaveFile(dir.Text() + "/lower", lower));
    // LastStatus is static and belongs to no single object, so it has to be read right after the
    // call it describes, before another call can replace it.
    EXPECT_EQ(GdipImage::LastStatus(), kGpUnknownImageFormat);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "lower"));

    // An object with no picture fails differently from an unknown format: the status is an invalid
    // parameter, and SaveBytes reports the failure as an empty vector.
    GdipImage empty;
    EXPECT_FALSE(empty.SaveFile(dir.Text() + "/nothing"));
    EXPECT_EQ(GdipImage::LastStatus(), kGpInvalidParameter);
    EXPECT_TRUE(empty.SaveBytes().empty());
    EXPECT_EQ(testing::Listing(dir.Path()), (std::set<std::string>{"a.bmp", "default"}));
}

TEST(ImageSave, JpegQualityChangesTheSize)
{
    TempDir dir;
    // Random pixels are full of fine detail, which is what JPEG quantisation discards, so the
    // quality setting shows clearly in the size. A flat picture might compress to nearly the same
    // size at each setting.
    QImage noisy(64, 64, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The seed is fixed, but the order in which the three arguments are evaluated is up to
            // the compiler, so channels may swap between builds. That does no harm here, as only
            // sizes are compared.
            noisy.setPixel(x, y, qRgb(random() % 256, random() % 256, random() % 256));
        }
    }
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(dir.WriteFile("noisy.png", Encode(noisy, "PNG"))));
    std::vector<std::size_t> sizes;
    for (std::uint32_t quality : {10u, 50u, 95u}) {
        const EncoderParameterList parameters = Parameters({LongParameter(kEncoderQuality, quality)});
        const std::vector<std::uint8_t> jpeg = image.SaveBytes(kJpeg, &parameters);
        ASSERT_EQ(GdipImage::LastStatus(), kGpOk);
        ASSERT_GE(jpeg.size(), 2u);
        // A JPEG file starts with the marker FF D8; the size check above guards this access.
        EXPECT_EQ(jpeg[0], 0xFF);
        sizes.push_back(jpeg.size());
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
}

// A parameter value at the end of its range is taken, and each value changes what is written as it says.
TEST(ImageSave, EachAcceptedParameterValueTakesEffect)
{
    TempDir dir;
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(dir.WriteFile("a.png", Encode(Pattern(), "PNG"))));
    struct Case {
        const char* what;
        std::string format;
        EncoderParameterList parameters;
        QImage expected;  // the pixels read back; only the size for JPEG
    };
    // Quality 100 is the top of its range. The quarter turn makes the 7 x 5 pattern 5 x 7, so the
    // size alone proves the turn. Four bits a pixel allow 16 palette entries, enough for the eight
    // colours, so that TIFF must match exactly.
    const std::vector<Case> cases = {
        {"quality 100", kJpeg, Parameters({LongParameter(kEncoderQuality, 100)}), Pattern()},
        {"turned a quarter", kJpeg, Parameters({LongParameter(kEncoderTransformation, kEncoderValueTransformRotate90)}),
         Pattern().transformed(QTransform().rotate(90))},
        {"4 bits a pixel", kTiff, Parameters({LongParameter(kEncoderColorDepth, 4)}), Pattern()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> saved = image.SaveBytes(c.format, &c.parameters);
        ASSERT_EQ(GdipImage::LastStatus(), kGpOk) << StatusName(GdipImage::LastStatus());
        const std::vector<QImage> frames = Frames({saved.begin(), saved.end()});
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].size(), c.expected.size());
        // JPEG is lossy, so its pixels cannot be compared for equality; the size checked above has
        // to do.
        if (c.format != kJpeg) {
            EXPECT_EQ(frames[0], c.expected);
        }
    }
}

// Each case breaks one rule, and each must end in the same status with no file written. One loaded
// image serves all of them, so a refusal must also not disturb the saves that follow.
TEST(ImageSave, RefusesParametersTheEncoderDoesNotTake)
{
    TempDir dir;
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(dir.WriteFile("a.png", Encode(Pattern(), "PNG"))));
    struct Case {
        const char* what;
        std::string format;
        EncoderParameterList parameters;
    };
    EncoderParameterList tooMany = Parameters({LongParameter(kEncoderQuality, 50)});
    // The list now claims two parameters but holds one. Trusting the count would read past the end
    // of the items.
    tooMany.count = 2;
    EncoderParameterRecord shortValue = LongParameter(kEncoderQuality, 50);
    // The record still says one value of type long, which takes four bytes, but only two are left.
    shortValue.value.resize(2);
    // The cases are parameters of another encoder, values just outside what is accepted (101 where
    // 100 passes), a flush with no multi-frame save begun, and lists whose counts disagree with
    // their data.
    const std::vector<Case> cases = {
        {"quality for PNG", kPng, Parameters({LongParameter(kEncoderQuality, 50)})},
        {"compression for JPEG", kJpeg, Parameters({LongParameter(kEncoderCompression, kEncoderValueCompressionLZW)})},
        {"quality above 100", kJpeg, Parameters({LongParameter(kEncoderQuality, 101)})},
        {"colour depth 7", kTiff, Parameters({LongParameter(kEncoderColorDepth, 7)})},
        {"flush on a first save", kTiff, Parameters({LongParameter(kEncoderSaveFlag, kEncoderValueFlush)})},
        {"count beyond the items", kJpeg, tooMany},
        {"value shorter than its count", kJpeg, Parameters({shortValue})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(image.SaveFile(dir.Text() + "/out", c.format, &c.parameters));
        EXPECT_EQ(GdipImage::LastStatus(), kGpInvalidParameter);
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
    }
}

TEST(ImageSave, TiffHonoursCompressionAndColourDepth)
{
    TempDir dir;
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(dir.WriteFile("a.png", Encode(Pattern(40, 30), "PNG"))));
    struct Case {
        std::uint32_t compression;
        std::uint32_t depth;
        QImage::Format expected;
    };
    // CCITT group 4 is a two-colour compression, hence its pairing with depth 1. Uncompressed and
    // LZW data are lossless, so depths 8, 24 and 32 can hold the pattern's eight colours exactly.
    for (const Case& c : {Case{kEncoderValueCompressionNone, 24, QImage::Format_RGB32},
                          Case{kEncoderValueCompressionLZW, 8, QImage::Format_Indexed8},
                          Case{kEncoderValueCompressionLZW, 32, QImage::Format_ARGB32},
                          Case{kEncoderValueCompressionCCITT4, 1, QImage::Format_Mono}}) {
        SCOPED_TRACE(c.depth);
        const EncoderParameterList parameters =
            Parameters({LongParameter(kEncoderCompression, c.compression), LongParameter(kEncoderColorDepth, c.depth)});
        const std::vector<std::uint8_t> tiff = image.SaveBytes(kTiff, &parameters);
        ASSERT_EQ(GdipImage::LastStatus(), kGpOk);
        GdipImage again;
        ASSERT_TRUE(again.LoadBytes(tiff));
        EXPECT_EQ(again.GetRawFormat(), kTiff);
        EXPECT_EQ(again.GetWidth(), 40);
        const std::vector<QImage> frames = Frames({tiff.begin(), tiff.end()});
        ASSERT_EQ(frames.size(), 1u);
        // One bit a pixel has room for two colours, so the eight-colour pattern cannot survive;
        // for that case only the format, width and page count are checked.
        if (c.depth >= 8) {
            EXPECT_EQ(frames[0], Pattern(40, 30));
        }
    }
}

// The order of calls matters: a save with the multi-frame flag begins the file, each SaveAddImage
// with the page flag appends a picture, and SaveAdd with flush writes it out. The object that
// began the save carries its state throughout.
TEST(ImageSave, BuildsAMultiPageTiffPageByPage)
{
    TempDir dir;
    GdipImage first;
    GdipImage second;
    GdipImage third;
    // The pages differ in size, colour shift and source format, so a page that is lost, repeated
    // or out of order cannot pass the comparisons below.
    ASSERT_TRUE(first.LoadFile(dir.WriteFile("1.png", Encode(Pattern(7, 5, 0), "PNG"))));
    ASSERT_TRUE(second.LoadFile(dir.WriteFile("2.bmp", Encode(Pattern(9, 4, 1), "BMP"))));
    ASSERT_TRUE(third.LoadFile(dir.WriteFile("3.gif", Gif(Pattern(3, 3, 2)))));
    const std::string target = dir.Text() + "/pages.tif";
    const EncoderParameterList multi = Parameters({LongParameter(kEncoderSaveFlag, kEncoderValueMultiFrame)});
    const EncoderParameterList page = Parameters({LongParameter(kEncoderSaveFlag, kEncoderValueFrameDimensionPage)});
    const EncoderParameterList flush = Parameters({LongParameter(kEncoderSaveFlag, kEncoderValueFlush)});
    ASSERT_TRUE(first.SaveFile(target, kTiff, &multi));
    EXPECT_FALSE(std::filesystem::exists(target));  // complete only when flushed
    // The added page comes from another object, but the call goes to the one that began the save.
    ASSERT_TRUE(first.SaveAddImage(second, page));
    ASSERT_TRUE(first.SaveAddImage(third, page));
    ASSERT_TRUE(first.SaveAdd(flush));
    EXPECT_FALSE(first.SaveAdd(flush));  // nothing under way any more
    EXPECT_EQ(GdipImage::LastStatus(), kGpWrongState);

    const std::vector<QImage> pages = Frames(testing::ReadFile(target));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], Pattern(7, 5, 0));
    EXPECT_EQ(pages[1], Pattern(9, 4, 1));
    EXPECT_EQ(pages[2], Pattern(3, 3, 2));

    GdipImage loaded;
    ASSERT_TRUE(loaded.LoadFile(target));
    std::vector<std::string> dimensions;
    ASSERT_TRUE(loaded.GetFrameDimensions(dimensions));
    ASSERT_EQ(dimensions, std::vector<std::string>{GuidToText(kFrameDimensionPage)});
    EXPECT_EQ(loaded.GetFrameCount(dimensions[0]), 3u);
    // Frame indexes start at 0, so 1 selects the second page, which is 9 pixels wide, and with
    // three pages 3 is the first index out of range. The width follows the selected frame.
    ASSERT_TRUE(loaded.SelectActiveFrame(dimensions[0], 1));
    EXPECT_EQ(loaded.GetWidth(), 9);
    EXPECT_FALSE(loaded.SelectActiveFrame(dimensions[0], 3));
    EXPECT_EQ(GdipImage::LastStatus(), kGpInvalidParameter);
    // The sources and the finished TIFF are all that remain, so building the pages leaves no
    // working file in the folder.
    EXPECT_EQ(testing::Listing(dir.Path()), (std::set<std::string>{"1.png", "2.bmp", "3.gif", "pages.tif"}));
}

TEST(ImageSave, JpegTiffAndPngKeepTheDateAndModel)
{
    TempDir dir;
    // The explicit lengths keep the closing zero byte, which belongs to an Exif text value: 19
    // characters and the zero make 20. Without a length the string would stop before it, and the
    // comparisons with the property values would fail.
    const std::string date("2019:05:01 10:20:30\0", 20);
    const std::string model("NIKON D70\0", 10);
    const std::string source = testing::WriteJpeg(
        dir, "shot.jpg", {{"Exif.Photo.DateTimeOriginal", date}, {"Exif.Image.Model", model}}, Exiv2::bigEndian);
    for (const std::string& format : {kJpeg, kTiff, kPng}) {
        SCOPED_TRACE(format);
        GdipImage image;
        ASSERT_TRUE(image.LoadFile(source));
        const std::string target = dir.Text() + "/saved";
        ASSERT_TRUE(image.SaveFile(target, format));
        GdipImage again;
        ASSERT_TRUE(again.LoadFile(target));
        EXPECT_EQ(again.GetRawFormat(), format);
        PropertyItemRecord record;
        // Exif numbers its tags: 36867 is the original date and time, 272 the camera model. The
        // values are compared as raw bytes, closing zero included.
        ASSERT_TRUE(again.GetPropertyItem(36867, record));
        EXPECT_EQ(std::string(record.value.begin(), record.value.end()), date);
        ASSERT_TRUE(again.GetPropertyItem(272, record));
        EXPECT_EQ(std::string(record.value.begin(), record.value.end()), model);
        if (format == kPng) {
            // In the PNG chunk made for EXIF, before the pixels: not as hexadecimal text, which exiv2 would write.
            const std::string saved = testing::ReadFile(target);
            // If the chunk were missing, find would return npos, the largest value, and the
            // comparison would fail; so this checks presence and order together.
            EXPECT_LT(saved.find("eXIf"), saved.find("IDAT"));
            EXPECT_EQ(saved.find("Raw profile type exif"), std::string::npos);
            EXPECT_EQ(Frames(saved).at(0).size(), QSize(16, 16));
        }
    }
}

TEST(ImageSave, FailureLeavesTheExistingFileAsItWas)
{
    TempDir dir;
    // The content is deliberately no picture, so any write to the file, even a partial one, would
    // show.
    const std::string existing = dir.WriteFile("keep.png", "precious bytes");
    GdipImage raw;
    ASSERT_TRUE(raw.LoadFile(dir.WriteFile("a.heic", testing::StillPictureFile("heic", {"mif1", "heic"}))));
    EXPECT_FALSE(raw.SaveFile(existing));
    EXPECT_EQ(GdipImage::LastStatus(), kGpUnknownImageFormat);  // loaded for its metadata only

    GdipImage image;
    ASSERT_TRUE(image.LoadFile(dir.WriteFile("b.png", Encode(Pattern(), "PNG"))));
    // Missing folders are not created: the save fails with file not found, and the listing below
    // shows no new folder.
    EXPECT_FALSE(image.SaveFile(dir.Text() + "/missing/folder/x.png"));
    EXPECT_EQ(GdipImage::LastStatus(), kGpFileNotFound);
    // A directory already has the target's name, so the save cannot put a file there. It must fail
    // and leave the directory in place.
    std::filesystem::create_directory(dir.Path() / "folder.png");
    EXPECT_FALSE(image.SaveFile(dir.Text() + "/folder.png"));
    EXPECT_EQ(testing::ReadFile(existing), "precious bytes");
    EXPECT_EQ(testing::Listing(dir.Path()), (std::set<std::string>{"a.heic", "b.png", "folder.png", "keep.png"}));

    ASSERT_TRUE(image.SaveFile(existing));  // a successful save replaces it
    EXPECT_EQ(Frames(testing::ReadFile(existing)).at(0), Pattern());
}

// Decoding waits until pixels are really needed. Metadata, width and pixel format must all be
// answered while the native image's pixels pointer is still null, which keeps reading many files
// cheap.
TEST(ImageLoad, FilingNeverDecodesPixels)
{
    TempDir dir;
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(testing::WriteJpeg(dir, "a.jpg", {{"Exif.Image.Model", std::string("M\0", 2)}})));
    PropertyItemRecord model;
    ASSERT_TRUE(image.GetPropertyItem(272, model));
    EXPECT_EQ(image.GetWidth(), 16);  // from the metadata
    EXPECT_EQ(image.GetNativeImage()->pixels, nullptr);
    EXPECT_EQ(image.GetPixelFormat(), kPixelFormat24bppRGB);  // from the header
    // Checked a second time because GetPixelFormat is the query most likely to trigger a decode.
    EXPECT_EQ(image.GetNativeImage()->pixels, nullptr);
}

TEST(ImageLoad, DecodesFromTheFileItWasLoadedFromOnly)
{
    TempDir dir;
    const std::string path = dir.WriteFile("a.png", Encode(Pattern(), "PNG"));
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(path));
    // Removing the file and then writing a new one puts a different file at the path, rather than
    // new content in the old one. The save needs pixels and must fail instead of storing the 3 x 3
    // picture under the metadata of the 7 x 5 one.
    std::filesystem::remove(path);
    dir.WriteFile("a.png", Encode(Pattern(3, 3), "PNG"));  // another picture at the same path
    EXPECT_FALSE(image.SaveFile(dir.Text() + "/out.png"));
    EXPECT_EQ(GdipImage::LastStatus(), kGpFileNotFound);
}

TEST(ImageQueries, DescribeEachFormat)
{
    TempDir dir;
    QImage alpha(6, 4, QImage::Format_ARGB32);
    // An alpha of 100 makes the picture truly translucent; this is the one case that expects the
    // alpha flag.
    alpha.fill(qRgba(10, 20, 30, 100));
    struct Case {
        const char* name;
        std::string bytes;
        std::string format;
        PixelFormat pixelFormat;
        std::uint32_t colourFlags;
        float resolution;  // Qt's TIFF writer stores one
    };
    const std::vector<Case> cases = {
        {"a.png", Encode(alpha, "PNG"), kPng, kPixelFormat32bppARGB, kImageFlagsColorSpaceRGB | kImageFlagsHasAlpha,
         kDefaultResolution},
        {"a.jpg", Encode(Pattern(6, 4), "JPEG"), kJpeg, kPixelFormat24bppRGB,
         kImageFlagsColorSpaceYCBCR | kImageFlagsPartiallyScalable, kDefaultResolution},
        {"a.bmp", Encode(Pattern(6, 4), "BMP"), kBmp, kPixelFormat24bppRGB, kImageFlagsColorSpaceRGB,
         kDefaultResolution},
        {"a.gif", Gif(Pattern(6, 4)), kGif, kPixelFormat8bppIndexed, kImageFlagsColorSpaceRGB, kDefaultResolution},
        {"a.tif", Encode(Pattern(6, 4), "TIFF"), kTiff, kPixelFormat24bppRGB,
         kImageFlagsColorSpaceRGB | kImageFlagsHasRealDPI, 100.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GdipImage image;
        ASSERT_TRUE(image.LoadFile(dir.WriteFile(c.name, c.bytes)));
        EXPECT_EQ(image.GetRawFormat(), c.format);
        EXPECT_EQ(image.GetImageType(), kImageTypeBitmap);
        EXPECT_EQ(image.GetWidth(), 6);
        EXPECT_EQ(image.GetHeight(), 4);
        // Starts with a value that is no unit, so the check below proves that GetBounds wrote it.
        std::int32_t unit = -1;
        const ImageBounds bounds = image.GetBounds(unit);
        EXPECT_EQ(unit, kUnitPixel);
        EXPECT_EQ(bounds.width, 6.0F);
        EXPECT_EQ(image.GetDimension().height, 4.0F);
        EXPECT_EQ(image.GetPixelFormat(), c.pixelFormat);
        // The whole flag word is compared, so an unexpected extra flag fails as well as a missing
        // one. The cast matches the unsigned flag constants.
        EXPECT_EQ(static_cast<std::uint32_t>(image.GetFlags()),
                  kImageFlagsReadOnly | kImageFlagsHasRealPixelSize | c.colourFlags);
        EXPECT_EQ(image.GetHorizontalResolution(), c.resolution);
        EXPECT_TRUE(image.IsLoaded());
    }
    // Queries on an object with no picture answer with zero or empty text rather than failing
    // hard.
    GdipImage empty;
    std::int32_t unit = 0;
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetBounds(unit).width, 0.0F);
    EXPECT_EQ(empty.GetRawFormat(), "");
    EXPECT_EQ(empty.GetPixelFormat(), 0);
    EXPECT_FALSE(empty.IsLoaded());
    // The list passed in holds values beforehand to show that the call leaves it alone when there
    // is nothing to report.
    std::vector<std::uint32_t> ids = {1, 2};
    EXPECT_EQ(empty.GetPropertyIdList(ids), 0u);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2}));
}

TEST(ImageQueries, ResolutionIsTheFilesOwnInDotsPerInchElseTheDefault)
{
    TempDir dir;
    struct Case {
        const char* unit;  // ResolutionUnit: 2 inches, 3 centimetres
        float factor;
    };
    // Each unit is a 16-bit number, low byte first. The zero byte inside the literal is why the
    // string is built below with an explicit length of 2.
    for (const Case& c : {Case{"\x02\0", 1.0F}, Case{"\x03\0", 2.54F}}) {
        SCOPED_TRACE(c.factor);
        GdipImage image;
        // A rational is two 32-bit numbers, numerator first, here low byte first: 2C 01 00 00 is
        // 300 and 64 00 00 00 is 100, each over 1. The two axes differ so that a mix-up between
        // them would show.
        ASSERT_TRUE(image.LoadFile(testing::WriteJpeg(
            dir, "a.jpg",
            {{"Exif.Image.XResolution", std::string("\x2C\x01\0\0\x01\0\0\0", 8), Exiv2::unsignedRational},
             {"Exif.Image.YResolution", std::string("\x64\0\0\0\x01\0\0\0", 8), Exiv2::unsignedRational},
             {"Exif.Image.ResolutionUnit", std::string(c.unit, 2), Exiv2::unsignedShort}})));
        // Dots per centimetre are multiplied by 2.54, so 300 becomes 762 dots per inch and 100
        // becomes 254. With inches the numbers pass through unchanged.
        EXPECT_FLOAT_EQ(image.GetHorizontalResolution(), 300.0F * c.factor);
        EXPECT_FLOAT_EQ(image.GetVerticalResolution(), 100.0F * c.factor);
        EXPECT_NE(image.GetFlags() & static_cast<std::int32_t>(kImageFlagsHasRealDPI), 0);
    }
}

TEST(ImageQueries, NameTheKindOfFileAndWhetherItsPixelsDecode)
{
    const struct {
        const char* what;
        std::string bytes;
        const char* name;
        PixelDecoding decoding;
    } cases[] = {
        {"JPEG", Encode(Pattern(), "JPEG"), "JPEG", PixelDecoding::Possible},
        {"PNG", Encode(Pattern(), "PNG"), "PNG", PixelDecoding::Possible},
        {"tiny PNG", Encode(Pattern(1, 1), "PNG"), "PNG", PixelDecoding::Possible},
        {"GIF", Gif(Pattern()), "GIF", PixelDecoding::Possible},
        {"BMP", Encode(Pattern(), "BMP"), "BMP", PixelDecoding::Possible},
        {"TIFF", Encode(Pattern(), "TIFF"), "TIFF", PixelDecoding::Possible},
        {"WebP", testing::WebpFile({}), "WebP", PixelDecoding::Possible},
        {"icon", testing::IconFile({{Pattern(16, 16)}}), "ICO", PixelDecoding::Possible},
        {"HEIC", testing::StillPictureFile("heic", {"mif1", "heic"}), "HEIC", PixelDecoding::MetadataOnly},
        {"HEIF", testing::StillPictureFile("mif1", {"mif1"}), "HEIF", PixelDecoding::MetadataOnly},
        {"AVIF", testing::StillPictureFile("avif", {"mif1", "avif"}), "AVIF", PixelDecoding::MetadataOnly},
        {"CR3", testing::CanonRawFile({{"Exif.Image.Model", std::string("EOS\0", 4)}}, {}, false), "CR3",
         PixelDecoding::MetadataOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GdipImage image;
        // Loading must succeed for the metadata-only kinds too; that their pixels cannot be
        // decoded is reported by GetPixelDecoding, not by a failed load.
        ASSERT_TRUE(image.LoadBytes(Bytes(c.bytes)));
        EXPECT_EQ(image.GetFormatName(), c.name);
        EXPECT_EQ(image.GetPixelDecoding(), c.decoding);
        // The clone is made from an object loaded from memory and must know its kind of file as
        // well.
        GdipImage clone;
        ASSERT_TRUE(image.Clone(clone));
        EXPECT_EQ(clone.GetFormatName(), c.name);
    }
    // With no picture the answer is MetadataOnly, so a caller that checks for Possible does not go
    // on to decode.
    GdipImage empty;
    EXPECT_EQ(empty.GetFormatName(), "");
    EXPECT_EQ(empty.GetPixelDecoding(), PixelDecoding::MetadataOnly);
}

// Icons of one size, of several, and with a PNG file among their images: every image decodes, each a page.
TEST(ImageDecode, IconsOfEveryKindGiveEveryImage)
{
    // Sizes and shifts both differ, so selecting the wrong image of an icon shows in the width and
    // in the pixels.
    const QImage small = Pattern(16, 16);
    const QImage middle = Pattern(32, 32, 3);
    const QImage large = Pattern(256, 256, 5);
    const struct {
        const char* what;
        std::vector<testing::IconImage> images;
    } cases[] = {
        {"one size", {{small}}},
        {"three sizes", {{small}, {middle}, {large}}},
        {"a PNG image", {{large, true}}},
        {"bitmaps and a PNG image", {{small}, {middle}, {large, true}}},
    };
    const std::string page = GuidToText(kFrameDimensionPage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GdipImage image;
        ASSERT_TRUE(image.LoadBytes(Bytes(testing::IconFile(c.images))));
        EXPECT_EQ(image.GetRawFormat(), GuidToText(kImageFormatIcon));
        EXPECT_EQ(image.GetPixelFormat(), kPixelFormat32bppARGB);
        EXPECT_EQ(GdipImage::LastStatus(), kGpOk);
        ASSERT_EQ(image.GetFrameCount(page), c.images.size());
        // The active frame decides what the width query and the save return, so each index is
        // selected before either is used. SaveBytes without a format writes PNG, which lets Qt
        // read the frame back without loss.
        for (std::uint32_t i = 0; i < c.images.size(); ++i) {
            ASSERT_TRUE(image.SelectActiveFrame(page, i));
            EXPECT_EQ(image.GetWidth(), c.images[i].image.width());
            const std::vector<std::uint8_t> png = image.SaveBytes();
            ASSERT_EQ(GdipImage::LastStatus(), kGpOk);
            EXPECT_EQ(Frames({png.begin(), png.end()}).at(0), c.images[i].image) << "image " << i;
        }
    }
}

// A PNG file of 16-bit samples: gamma, background colour, transparent colour (the chunks of the PNG test suite's
// tbbn2c16 and tbgn2c16) and the pixels, which give each pixel's samples (one for grey, three for RGB).
std::string SixteenBitPng(int width, int height, bool rgb, const std::vector<std::uint16_t>& transparent,
                          const std::function<std::vector<std::uint16_t>(int, int)>& samples)
{
    // PNG stores its numbers high byte first, so 100000, which is 0x000186A0, goes out as 00 01 86
    // A0.
    const auto put32 = [](std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    // Samples are written high byte first as well: 0x1234 becomes 12 34.
    const auto words = [](const std::vector<std::uint16_t>& values) {
        std::string out;
        for (const std::uint16_t value : values) {
            out += static_cast<char>(value >> 8);
            out += static_cast<char>(value & 0xFF);
        }
        return out;
    };
    // The length counts the data alone, while the checksum covers the four type letters and the
    // data. An empty chunk such as IEND therefore still has a checksum over its type.
    const auto chunk = [&](const char* type, const std::string& data) {
        std::string out;
        put32(out, static_cast<std::uint32_t>(data.size()));
        const std::string body = type + data;
        out += body;
        put32(out, static_cast<std::uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
        return out;
    };
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // The last five header bytes are 16 bits a sample, the colour type (2 for RGB, 0 for grey),
    // then compression, filter method and interlacing, all 0. With width and height that makes the
    // 13 bytes PNG requires. The braces build a string from a list of characters, so the zeros are
    // kept.
    header += std::string{16, static_cast<char>(rgb ? 2 : 0), 0, 0, 0};
    std::string rows;
    for (int y = 0; y < height; ++y) {
        // Each row starts with its own filter byte, so an RGB row of 32 pixels takes 1 + 32 x 6 =
        // 193 bytes.
        rows += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            rows += words(samples(x, y));
        }
    }
    // compressBound gives the worst-case size for the buffer. compress then replaces size with the
    // length really used, and the resize below trims to it; otherwise the unused tail would end up
    // inside the IDAT chunk.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string compressed(size, '\0');
    compress(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    compressed.resize(size);
    std::string gamma;
    // Gamma is stored multiplied by 100000, so this means 1.0.
    put32(gamma, 100000);
    // The order is part of the format: the header comes first, gAMA, bKGD and tRNS go before the
    // pixel data, and IEND closes the file. The background is black, one sample for grey and three
    // for RGB.
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR", header) + chunk("gAMA", gamma) +
           chunk("bKGD", words(std::vector<std::uint16_t>(rgb ? 3 : 1, 0))) + chunk("tRNS", words(transparent)) +
           chunk("IDAT", compressed) + chunk("IEND", "");
}

// libpng's reading, which the expectations follow: a pixel is transparent exactly where its samples are the
// transparent colour, all 16 bits of each; opaque everywhere else.
TEST(ImageDecode, SixteenBitPngWithATransparentColourIsTransparentOrOpaque)
{
    const std::vector<std::uint16_t> clearRgb = {0x1234, 0x5678, 0x9ABC};
    const auto rgb = [&](int x, int y) -> std::vector<std::uint16_t> {
        if ((x + y) % 3 == 0) {
            return clearRgb;
        }
        if ((x + y) % 3 == 1) {  // differs from the transparent colour in the low byte of one sample only
            // With x at most 31 the low byte stays at or below 0x1F and never reaches 0xBC. The
            // high bytes all match, so a reader that compares 8 bits a sample would wrongly make
            // these pixels transparent.
            return {0x1234, 0x5678, static_cast<std::uint16_t>(0x9A00 + x)};
        }
        // The largest products, 31 x 2048 = 63488 and 31 x 1111 = 34441, fit 16 bits. Red is a
        // multiple of 2048, which 0x1234 is not, so these pixels never equal the transparent
        // colour.
        return {static_cast<std::uint16_t>(x * 2048), static_cast<std::uint16_t>(y * 2048),
                static_cast<std::uint16_t>((x ^ y) * 1111)};
    };
    const auto grey = [](int x, int y) -> std::vector<std::uint16_t> {
        // The other greys are multiples of 61 up to 1023 x 61 = 62403, so they fit 16 bits. 0x4242
        // is 16962, no multiple of 61, so only pixels where x * y is divisible by 5 are
        // transparent.
        return {static_cast<std::uint16_t>((x * y) % 5 == 0 ? 0x4242 : (x * 32 + y) * 61)};
    };
    const struct {
        const char* what;
        bool rgb;
        std::vector<std::uint16_t> transparent;
        std::function<std::vector<std::uint16_t>(int, int)> samples;
    } cases[] = {
        {"RGB", true, clearRgb, rgb},
        {"grey", false, {0x4242}, grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GdipImage image;
        ASSERT_TRUE(image.LoadBytes(Bytes(SixteenBitPng(32, 32, c.rgb, c.transparent, c.samples))));
        // Done before the pixels pointer is used below, because loading alone can leave it null.
        ASSERT_TRUE(image.SelectActiveFrame(GuidToText(kFrameDimensionPage), 0));
        EXPECT_EQ(image.GetPixelFormat(), kPixelFormat64bppARGB);
        // RGBA64 keeps 16 bits a channel and does not multiply colour by alpha. A premultiplied
        // format would turn transparent pixels black and lose the samples that are compared below.
        const QImage frame = image.GetNativeImage()->pixels->Active().convertToFormat(QImage::Format_RGBA64);
        ASSERT_EQ(frame.size(), QSize(32, 32));
        int wrong = 0;
        int transparentPixels = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                std::vector<std::uint16_t> samples = c.samples(x, y);
                // Decided before the grey sample is widened to three, since the transparent colour
                // of a grey picture is a single sample.
                const bool clear = samples == c.transparent;
                transparentPixels += clear ? 1 : 0;
                if (!c.rgb) {
                    samples.assign(3, samples[0]);
                }
                const QRgba64 pixel = frame.pixelColor(x, y).rgba64();
                // Colour is checked for transparent pixels too: they must keep their samples and
                // differ only in alpha. Mismatches are counted so that a failure prints one line
                // instead of up to 1024.
                if (pixel.red() != samples[0] || pixel.green() != samples[1] || pixel.blue() != samples[2] ||
                    pixel.alpha() != (clear ? 0 : 0xFFFF)) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "of 1024 pixels";
        // Guards against a pattern with hardly any transparent pixels, which would prove little.
        // The RGB case has 341 of them and the grey case 399.
        EXPECT_GT(transparentPixels, 100);
    }
}

TEST(ImageBadInput, FailsWithAStatus)
{
    TempDir dir;
    std::vector<std::uint8_t> noise(4096);
    std::mt19937 random(11);
    for (std::uint8_t& byte : noise) {
        // The seed is fixed, so each run loads the same 4096 bytes and a failure can be repeated.
        byte = static_cast<std::uint8_t>(random());
    }
    GdipImage image;
    EXPECT_FALSE(image.LoadBytes(noise));
    EXPECT_NE(GdipImage::LastStatus(), kGpOk);
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(image.Stream().ToBytes(), noise);  // kept until the next load or destruction

    // A PNG whose header declares 100,000 x 100,000 pixels: loads for its metadata, refuses to decode.
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    std::string png = Encode(tiny, "PNG");
    // Two numbers of 100000, which is 0x000186A0, high byte first. The explicit length is needed
    // because the first byte is zero and would otherwise end the string.
    const std::string huge("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8);
    png.replace(16, 8, huge);  // width and height in the header chunk, whose checksum follows it
    // After the 8-byte signature come a 4-byte length, the type at 12 and the 13 data bytes from
    // 16 to 28. The checksum covers type and data, 17 bytes from 12, and is stored at 29. It must
    // be renewed, or a reader could reject the header for its checksum before looking at the size.
    const std::uint32_t crc = Crc32(png.substr(12, 17));
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
    // The object is reused after the failed load, so this also shows that a failure does not block
    // the next load.
    ASSERT_TRUE(image.LoadBytes(Bytes(png)));
    EXPECT_TRUE(image.SaveBytes().empty());
    EXPECT_EQ(GdipImage::LastStatus(), kGpOutOfMemory);

    // Truncated pictures of every format.
    for (const char* format : {"PNG", "JPEG", "GIF", "BMP", "TIFF"}) {
        SCOPED_TRACE(format);
        const std::string whole = Encode(Pattern(64, 64), format);
        const std::string cut = whole.substr(0, whole.size() / 3);
        if (image.LoadBytes(Bytes(cut))) {
            image.SaveBytes();  // whatever it gives, it must not crash
        }
        // Either outcome of the load is accepted, but the object must agree with itself: a native
        // image exists exactly when it says it is loaded.
        EXPECT_EQ(image.GetNativeImage() == nullptr, !image.IsLoaded());
    }
}

TEST(ImageBadInput, SharedMalformedSamplesFailOrSaveCleanly)
{
    // The samples are optional; without them the test is skipped rather than passed.
    const auto folder = testing::SamplePictureFolder();
    if (!folder) {
        GTEST_SKIP() << "no sample pictures";
    }
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        GdipImage image;
        // Failing to load is a proper answer for a malformed file, so the loop simply moves on.
        if (!image.LoadFile(entry.path().string())) {
            continue;
        }
        const std::vector<std::uint8_t> png = image.SaveBytes();
        // Empty output and a failing status must go together. The status is read before the
        // queries below, which could replace it.
        EXPECT_EQ(png.empty(), GdipImage::LastStatus() != kGpOk);
        // The answers are not checked; the calls only have to return on a damaged picture.
        image.GetWidth();
        image.GetPixelFormat();
        image.GetFlags();
    }
}

TEST(ImageEncoders, ListTheFiveBuiltInOnes)
{
    std::vector<ImageCodecRecord> encoders;
    ASSERT_EQ(GetImageEncoders(encoders), 5u);
    // Order matters, as the loop compares by index; the count asserted above keeps that index
    // within this list.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"image/bmp", kBmp}, {"image/jpeg", kJpeg}, {"image/gif", kGif}, {"image/tiff", kTiff}, {"image/png", kPng}};
    for (std::size_t i = 0; i < encoders.size(); ++i) {
        SCOPED_TRACE(encoders[i].mimeType);
        EXPECT_EQ(encoders[i].mimeType, expected[i].first);
        EXPECT_EQ(encoders[i].formatId, expected[i].second);
        EXPECT_EQ(FindEncoderClsid(expected[i].second), encoders[i].classId);
        // The pattern holds all signatures one after another, signatureCount of them with
        // signatureSize bytes each. The mask is as long and all 0xFF, so each bit of a signature
        // counts.
        EXPECT_EQ(encoders[i].signaturePattern.size(), encoders[i].signatureCount * encoders[i].signatureSize);
        EXPECT_EQ(encoders[i].signatureMask, std::vector<std::uint8_t>(encoders[i].signaturePattern.size(), 0xFF));
        EXPECT_EQ(encoders[i].flags & kImageCodecFlagsEncoder, kImageCodecFlagsEncoder);
    }
    // Index 1 is JPEG. The class id names the encoder and is a different GUID from the format id
    // used to look it up.
    EXPECT_EQ(encoders[1].classId, "{557CF401-1A04-11D3-9A73-0000F81EF32E}");
    EXPECT_EQ(encoders[1].filenameExtension, "*.JPG;*.JPEG;*.JPE;*.JFIF");
    EXPECT_EQ(FindEncoderClsid(""), "");
}

TEST(ImageEncoders, ListTheirParameters)
{
    TempDir dir;
    GdipImage image;
    EncoderParameterList list;
    EXPECT_FALSE(image.GetEncoderParameterList(kJpeg, list));  // the library asks for a picture
    ASSERT_TRUE(image.LoadFile(dir.WriteFile("a.png", Encode(Pattern(), "PNG"))));
    ASSERT_TRUE(image.GetEncoderParameterList(kJpeg, list));
    ASSERT_EQ(list.count, 4u);
    ASSERT_EQ(list.items.size(), 4u);
    const EncoderParameterRecord& quality = list.items[1];
    EXPECT_EQ(quality.guid, GuidToText(kEncoderQuality));
    EXPECT_EQ(quality.valueType, kEncoderParameterValueTypeLongRange);
    // A range is stored as two 32-bit numbers, lowest then highest, here 0 and 100 with the low
    // byte first. That agrees with the save tests, where 100 is taken and 101 refused.
    EXPECT_EQ(quality.value, (std::vector<std::uint8_t>{0, 0, 0, 0, 100, 0, 0, 0}));
    // Every value of the parameters of one 32-bit value each, whole.
    struct Case {
        std::string format;
        std::size_t item;
        Guid category;
        std::vector<std::uint32_t> values;
    };
    // Item is the parameter's position in the encoder's list, and the values are compared in
    // order, so a reordered list fails as well.
    const std::vector<Case> cases = {
        {kJpeg, 0, kEncoderTransformation, {13, 14, 15, 16, 17}},
        {kTiff, 0, kEncoderCompression, {2, 3, 5, 4, 6}},
        {kTiff, 1, kEncoderColorDepth, {1, 4, 8, 24, 32}},
        {kTiff, 2, kEncoderSaveFlag, {18}},
        {kGif, 0, kEncoderSaveFlag, {18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + " " + GuidToText(c.category));
        ASSERT_TRUE(image.GetEncoderParameterList(c.format, list));
        ASSERT_LT(c.item, list.items.size());
        const EncoderParameterRecord& item = list.items[c.item];
        EXPECT_EQ(item.guid, GuidToText(c.category));
        EXPECT_EQ(item.valueType, kEncoderParameterValueTypeLong);
        EXPECT_EQ(item.numberOfValues, c.values.size());
        // Four bytes a value: the five JPEG transformations make 20 bytes. Comparing the whole
        // block also catches a list that was cut short or padded.
        std::vector<std::uint8_t> bytes(4 * c.values.size());
        std::memcpy(bytes.data(), c.values.data(), bytes.size());
        EXPECT_EQ(item.value, bytes);
    }
    ASSERT_TRUE(image.GetEncoderParameterList(kTiff, list));
    EXPECT_EQ(list.count, 3u);
    // An encoder without parameters is still a success: the call returns true with a count of 0,
    // and nothing from the TIFF list before it remains in the count.
    ASSERT_TRUE(image.GetEncoderParameterList(kPng, list));
    EXPECT_EQ(list.count, 0u);
    EXPECT_FALSE(image.GetEncoderParameterList("", list));  // no default format here
}

TEST(ImageMemory, LoadBytesAndSaveBytesGoThroughStreams)
{
    const std::string png = Encode(Pattern(), "PNG");
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes(Bytes(png)));
    // The block is exactly as long as the input, with no rounding up by the allocator showing
    // through.
    EXPECT_EQ(image.Stream().GetBlockSize(), png.size());
    EXPECT_EQ(image.GetRawFormat(), kPng);
    const std::vector<std::uint8_t> bmp = image.SaveBytes(kBmp);
    ASSERT_GE(bmp.size(), 2u);
    // BMP files begin with the letters BM.
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(Frames({bmp.begin(), bmp.end()}).at(0), Pattern());
    EXPECT_TRUE(image.Dispose());
    EXPECT_EQ(image.Stream().GetStream(), nullptr);

    HGlobalStream stream;
    // The second argument sets the block size, whatever the length of the input: 4 of the six
    // bytes keeps "abcd", and 5 for the two bytes of "xy" fills the rest with zeros. The second
    // call also replaces the stream made by the first.
    MemoryStream* created = stream.CreateFromBytes(Bytes("abcdef"), 4);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(stream.GetStream(), created);
    EXPECT_EQ(stream.GetBlockSize(), 4u);
    EXPECT_EQ(stream.ToBytes(), Bytes("abcd"));
    stream.CreateFromBytes(Bytes("xy"), 5);
    EXPECT_EQ(stream.ToBytes(), (std::vector<std::uint8_t>{'x', 'y', 0, 0, 0}));

    // A stream made elsewhere, whose block and reference the object takes over.
    GlobalMemory* block = GlobalAlloc(kGmemMoveable, 5);
    std::memcpy(GlobalLock(block), "moved", 5);
    MemoryStream* handedOver = nullptr;
    // False tells the stream not to free the block when it is released, so the block needs another
    // owner. Attach passes that duty to the HGlobalStream object, which is why the test frees
    // neither block nor stream itself.
    ASSERT_TRUE(CreateStreamOnHGlobal(block, false, &handedOver));
    EXPECT_TRUE(stream.Attach(handedOver));
    EXPECT_EQ(stream.GetBlock(), block);
    EXPECT_EQ(stream.ToBytes(), Bytes("moved"));
    // Attaching null reports failure but still drops the stream held before, so the size falls to
    // 0.
    EXPECT_FALSE(stream.Attach(nullptr));
    EXPECT_EQ(stream.GetBlockSize(), 0u);
}

TEST(ImageTexts, GuidsAndWidePathsConvertBothWays)
{
    EXPECT_EQ(GuidToText(kImageFormatPNG), "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}");
    // Parsing accepts small letters, while GuidToText writes capitals.
    EXPECT_EQ(TextToGuid("{b96b3caf-0728-11d3-9d7b-0000f81ef32e}"), kImageFormatPNG);
    // In turn: empty text, no braces, a G that is no hex digit, a plus sign in place of a hyphen,
    // and a character after the closing brace. Each gives the all-zero Guid rather than a partly
    // filled one.
    for (const char* bad : {"", "B96B3CAF-0728-11D3-9D7B-0000F81EF32E", "{B96B3CAF-0728-11D3-9D7B-0000F81EF32G}",
                            "{B96B3CAF+0728-11D3-9D7B-0000F81EF32E}", "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}x"}) {
        EXPECT_EQ(TextToGuid(bad), Guid{}) << bad;
    }
    TempDir dir;
    // The name mixes a valid three-byte UTF-8 character with a lone byte 0xE9, which is not valid
    // UTF-8. File names may hold any such bytes, so the wide form must carry both and convert back
    // to exactly the same bytes.
    const std::string name = dir.Text() + "/\xE7\x85\xA7 latin1-\xE9.png";
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes(Bytes(Encode(Pattern(), "PNG"))));
    const std::u16string wide = TextToWide(name);
    ASSERT_TRUE(image.SaveFileW(wide.c_str()));
    // Looks for the file under the original byte name, which shows that the wide path reached the
    // disk unchanged.
    EXPECT_TRUE(std::filesystem::exists(name));
    GdipImage again;
    ASSERT_TRUE(again.LoadFileW(wide.c_str()));
    EXPECT_EQ(again.GetWidth(), 7);
    EXPECT_EQ(WideToText(wide), name);
}

TEST(ImageMemory, AllocAndFreeUseTheLibrarysAllocator)
{
    void* memory = GdipImage::Alloc(64);
    ASSERT_NE(memory, nullptr);
    // Writing all 64 bytes checks that the whole block is usable; a memory checker would report a
    // shorter one. Free must be the partner of Alloc, not the C or C++ deallocator.
    std::memset(memory, 0xAB, 64);
    GdipImage::Free(memory);
}

}  // namespace
}  // namespace quorrin
