// Clone, thumbnails, frames, property editing, rotate/flip and palettes of the image object.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "imaging/codes/image_codes.h"
#include "imaging/codes/memory_limit.h"
#include "imaging/gdip_image.h"
#include "imaging/library/guid_text.h"
#include "imaging/library/image_library.h"
#include "imaging/picture/gif_records.h"
#include "imaging/picture/picture_metadata.h"
#include "imaging/picture/tiff_writer.h"
#include "imaging/tests/picture_files.h"
#include "tests/support/sample_pictures.h"
#include "tests/support/temp_dir.h"

namespace quorrin {
namespace {

using testing::TempDir;

std::vector<std::uint8_t> Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

// Every pixel of the active frame, through a PNG save.
QImage Pixels(GdipImage& image)
{
    const std::vector<std::uint8_t> png = image.SaveBytes();
    return QImage::fromData(png.data(), static_cast<int>(png.size())).convertToFormat(QImage::Format_RGB32);
}

// A 3 x 2 picture whose six pixels all differ.
QImage Six()
{
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            image.setPixel(x, y, qRgb(40 * x + 10, 100 * y + 20, 7));
        }
    }
    return image;
}

// Where the pixel at (x, y) of a w x h picture goes: clockwise quarter turns, then a horizontal flip.
std::pair<int, int> Moved(int x, int y, int w, int h, int code)
{
    for (int turn = 0; turn < code % 4; ++turn) {
        const int newX = h - 1 - y;
        y = x;
        x = newX;
        std::swap(w, h);
    }
    if (code >= 4) {
        x = w - 1 - x;
    }
    return {x, y};
}

TEST(ImageRotateFlip, MovesEveryPixelWhereTheCodeSays)
{
    const QImage six = Six();
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        GdipImage image;
        ASSERT_TRUE(image.LoadBytes(Png(six)));
        ASSERT_TRUE(image.RotateFlip(code));
        const bool turned = code % 2 == 1;
        EXPECT_EQ(image.GetWidth(), turned ? 2 : 3);
        EXPECT_EQ(image.GetHeight(), turned ? 3 : 2);
        const QImage result = Pixels(image);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const auto [toX, toY] = Moved(x, y, 3, 2, code);
                EXPECT_EQ(result.pixel(toX, toY), six.pixel(x, y)) << x << "," << y;
            }
        }
    }
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes(Png(six)));
    for (const int bad : {-1, 8, 1000}) {
        EXPECT_FALSE(image.RotateFlip(bad));
        EXPECT_EQ(GdipImage::LastStatus(), kGpInvalidParameter);
    }
    EXPECT_EQ(Pixels(image), six);
}

TEST(ImageClone, GivesTheTargetACopyOrANullHandle)
{
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes(Png(Six())));
    const PropertyItemRecord model{272, 6, kPropertyTagTypeASCII, {'M', 'o', 'd', 'e', 'l', 0}};
    ASSERT_TRUE(image.SetPropertyItem(model));
    GdipImage target;
    ASSERT_TRUE(image.Clone(target));
    PropertyItemRecord cloned;
    ASSERT_TRUE(target.GetPropertyItem(272, cloned));  // the properties come with the copy
    EXPECT_EQ(cloned.value, model.value);
    ASSERT_TRUE(target.RotateFlip(kRotate90FlipNone));  // the copy changes alone
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(target.GetWidth(), 2);

    const std::size_t live = LiveImageCount();
    GpImage* earlier = target.GetNativeImage();
    GdipImage empty;
    EXPECT_FALSE(empty.Clone(target));
    EXPECT_EQ(target.GetNativeImage(), nullptr);
    EXPECT_EQ(LiveImageCount(), live);  // the earlier picture was not disposed of
    GdipDisposeImage(earlier);
}

TEST(ImageThumbnail, ScalesTheActiveFrameOrFailsWithAStatus)
{
    QImage large(640, 480, QImage::Format_RGB32);
    large.fill(qRgb(0, 128, 255));
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes(Png(large)));
    GdipImage thumbnail;
    ASSERT_TRUE(image.GetThumbnail(160, 120, thumbnail));
    EXPECT_EQ(thumbnail.GetWidth(), 160);
    EXPECT_EQ(thumbnail.GetHeight(), 120);
    EXPECT_EQ(thumbnail.GetRawFormat(), GuidToText(kImageFormatMemoryBMP));
    EXPECT_EQ(Pixels(thumbnail).pixel(80, 60), qRgb(0, 128, 255));

    const std::size_t live = LiveImageCount();
    GpImage* earlier = thumbnail.GetNativeImage();
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        GpStatus status;
    };
    for (const Case& c :
         {Case{0, 0, kGpInvalidParameter}, Case{0, 50, kGpInvalidParameter}, Case{100000, 100000, kGpOutOfMemory}}) {
        SCOPED_TRACE(c.width);
        EXPECT_FALSE(image.GetThumbnail(c.width, c.height, thumbnail));
        EXPECT_EQ(GdipImage::LastStatus(), c.status);
        EXPECT_EQ(thumbnail.GetNativeImage(), nullptr);
    }
    EXPECT_EQ(LiveImageCount(), live);
    GdipDisposeImage(earlier);
    EXPECT_EQ(image.GetWidth(), 640);  // the picture as it was
}

std::vector<std::uint8_t> Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {bytes.begin(), bytes.end()};
}

QImage Filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A 64 x 48 red JPEG picture whose EXIF block carries `thumbnail` (encoded bytes) as its embedded thumbnail.
std::vector<std::uint8_t> RedJpegWithThumbnail(const std::vector<std::uint8_t>& thumbnail)
{
    const std::vector<std::uint8_t> picture = Encoded(Filled(64, 48, qRgb(255, 0, 0)), "JPEG");
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(picture.data(), static_cast<long>(picture.size()));
    image->readMetadata();
    image->exifData()["Exif.Image.Software"] = "fixture";
    Exiv2::ExifThumb(image->exifData()).setJpegThumbnail(thumbnail.data(), static_cast<long>(thumbnail.size()));
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    std::vector<std::uint8_t> tagged(static_cast<std::size_t>(io.size()));
    io.seek(0, Exiv2::BasicIo::beg);
    io.read(tagged.data(), static_cast<long>(tagged.size()));
    return tagged;
}

bool Reddish(QRgb colour) { return qRed(colour) > 200 && qBlue(colour) < 60; }
bool Bluish(QRgb colour) { return qBlue(colour) > 200 && qRed(colour) < 60; }

TEST(ImageThumbnail, GivesTheEmbeddedThumbnailScaledToTheAskedSize)
{
    const std::vector<std::uint8_t> jpeg = RedJpegWithThumbnail(Encoded(Filled(16, 12, qRgb(0, 0, 255)), "JPEG"));
    TempDir dir;
    const std::string path = dir.WriteFile("thumbnailed.jpg", std::string(jpeg.begin(), jpeg.end()));
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "bytes");
        GdipImage image;
        ASSERT_TRUE(fromFile ? image.LoadFile(path) : image.LoadBytes(jpeg));
        GdipImage thumbnail;
        ASSERT_TRUE(image.GetThumbnail(40, 30, thumbnail));
        EXPECT_EQ(thumbnail.GetWidth(), 40);
        EXPECT_EQ(thumbnail.GetHeight(), 30);
        EXPECT_PRED1(Bluish, Pixels(thumbnail).pixel(20, 15));
        // Pixels changed since loading: the embedded thumbnail no longer shows them, so the main picture is scaled.
        // (A new target each time: a target's earlier picture is the caller's to dispose of.)
        ASSERT_TRUE(image.RotateFlip(kRotate90FlipNone));
        GdipImage ofRotated;
        ASSERT_TRUE(image.GetThumbnail(40, 30, ofRotated));
        EXPECT_PRED1(Reddish, Pixels(ofRotated).pixel(20, 15));
        GdipImage copy;  // a clone keeps the changed pixels
        ASSERT_TRUE(image.Clone(copy));
        GdipImage ofCopy;
        ASSERT_TRUE(copy.GetThumbnail(40, 30, ofCopy));
        EXPECT_PRED1(Reddish, Pixels(ofCopy).pixel(20, 15));
    }
}

TEST(ImageThumbnail, ScalesTheMainPictureWhenTheEmbeddedOneDoesNotDecode)
{
    for (const std::vector<std::uint8_t>& embedded :
         {testing::Bytes("not a picture at all"), std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xDB, 0x00}}) {
        GdipImage image;
        ASSERT_TRUE(image.LoadBytes(RedJpegWithThumbnail(embedded)));
        GdipImage thumbnail;
        ASSERT_TRUE(image.GetThumbnail(40, 30, thumbnail));
        EXPECT_PRED1(Reddish, Pixels(thumbnail).pixel(20, 15));
    }
}

// Camera samples with an embedded thumbnail: the result is that thumbnail, not the main picture scaled.
TEST(ImageThumbnail, GivesTheEmbeddedThumbnailOfCameraSamples)
{
    const auto folder = testing::SamplePictureFolder();
    if (!folder) {
        GTEST_SKIP() << "no sample pictures";
    }
    int checked = 0;
    for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "Pentax_K10D.jpg"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = *folder / name;
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::uint8_t> embedded;
        ASSERT_EQ(ReadEmbeddedThumbnail(bytes.data(), bytes.size(), embedded), kGpOk);
        const QImage expected = QImage::fromData(embedded.data(), static_cast<int>(embedded.size()));
        GdipImage image;
        if (expected.isNull() || !image.LoadFile(path.string()) || image.GetWidth() == 0) {
            continue;  // a sample whose pictures were cut out
        }
        GdipImage thumbnail;
        ASSERT_TRUE(image.GetThumbnail(static_cast<std::uint32_t>(expected.width()),
                                       static_cast<std::uint32_t>(expected.height()), thumbnail));
        EXPECT_EQ(Pixels(thumbnail), expected.convertToFormat(QImage::Format_RGB32));
        ++checked;
    }
    if (checked == 0) {
        GTEST_SKIP() << "no sample with both pictures decodable";
    }
}

// A 2 x 1 GIF of two frames: black-white shown for 0.10 s, then white-black for 0.25 s.
std::vector<std::uint8_t> TwoFrameGif()
{
    const std::string gif(
        "GIF89a\x02\x00\x01\x00\x80\x00\x00"
        "\x00\x00\x00\xFF\xFF\xFF"
        "\x21\xF9\x04\x00\x0A\x00\x00\x00"
        "\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00"
        "\x02\x02\x44\x0A\x00"
        "\x21\xF9\x04\x00\x19\x00\x00\x00"
        "\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00"
        "\x02\x02\x0C\x0A\x00"
        "\x3B",
        66);
    return {gif.begin(), gif.end()};
}

TEST(ImageFrames, WalkATwoFrameGifFrameByFrame)
{
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes(TwoFrameGif()));
    std::vector<std::string> dimensions;
    ASSERT_TRUE(image.GetFrameDimensions(dimensions));
    const std::string time = GuidToText(kFrameDimensionTime);
    ASSERT_EQ(dimensions, std::vector<std::string>{time});
    EXPECT_EQ(image.GetFrameCount(time), 2u);
    EXPECT_EQ(image.GetFrameCount(GuidToText(kFrameDimensionPage)), 0u);
    std::vector<std::uint32_t> delays;
    ASSERT_TRUE(image.GetFrameDelays(delays));
    EXPECT_EQ(delays, (std::vector<std::uint32_t>{10, 25}));

    EXPECT_EQ(Pixels(image).pixel(0, 0), qRgb(0, 0, 0));
    PaletteRecord palette;
    ASSERT_TRUE(image.GetPalette(palette));  // a GIF frame is indexed
    EXPECT_EQ(palette.count, 2u);
    ASSERT_TRUE(image.SelectActiveFrame(time, 1));
    EXPECT_EQ(Pixels(image).pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_FALSE(image.SelectActiveFrame(time, 2));
    EXPECT_EQ(GdipImage::LastStatus(), kGpInvalidParameter);
    EXPECT_EQ(Pixels(image).pixel(0, 0), qRgb(255, 255, 255));  // still the frame selected before

    GdipImage still;
    ASSERT_TRUE(still.LoadBytes(Png(Six())));
    std::vector<std::uint32_t> untouched = {7};
    EXPECT_FALSE(still.GetFrameDelays(untouched));
    EXPECT_EQ(untouched, std::vector<std::uint32_t>{7});
}

// A frame that was changed is not decoded again from the file when it is selected again: a rotation, a flip or a new
// palette made to it stays, however often other frames are selected in between.
TEST(ImageFrames, AnEditedFrameKeepsItsEditWhenSelectedAgain)
{
    const std::string time = GuidToText(kFrameDimensionTime);
    const struct {
        const char* edit;
        std::function<bool(GdipImage&)> change;
        QRgb firstPixel;  // of frame 0 (black-white as stored) after the change
        int width;
    } cases[] = {
        {"rotation", [](GdipImage& image) { return image.RotateFlip(kRotate90FlipNone); }, qRgb(0, 0, 0), 1},
        {"flip", [](GdipImage& image) { return image.RotateFlip(kRotateNoneFlipX); }, qRgb(255, 255, 255), 2},
        {"palette",
         [](GdipImage& image) {
             return image.SetPalette({0, 2, {0xFFFF0000u, 0xFF00FF00u}});
         },
         qRgb(255, 0, 0), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        GdipImage image;
        ASSERT_TRUE(image.LoadBytes(TwoFrameGif()));
        ASSERT_TRUE(c.change(image));
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(image.SelectActiveFrame(time, 1));
            EXPECT_EQ(Pixels(image).pixel(0, 0), qRgb(255, 255, 255));  // the other frame as stored
            ASSERT_TRUE(image.SelectActiveFrame(time, 0));
            const QImage frame = Pixels(image);
            EXPECT_EQ(frame.width(), c.width);
            EXPECT_EQ(frame.pixel(0, 0), c.firstPixel);
        }
    }
}

// A picture's frames are counted without decoding them, and each is decoded when it is selected: together they may
// take more than the memory limit, as the pages of a scanned document do, as long as each one fits.
TEST(ImageFrames, EachPageOfADocumentDecodesWithinTheLimitOfOnePage)
{
    const ScopedPictureMemoryLimit limit(1 << 20);
    TiffPages pages;  // three pages of about 360 KB each at 32 bits a pixel, then one of 1.2 MB
    for (const QImage& page : {Filled(300, 300, qRgb(255, 0, 0)), Filled(310, 300, qRgb(0, 255, 0)),
                               Filled(320, 300, qRgb(0, 0, 255)), Filled(600, 500, qRgb(0, 0, 0))}) {
        ASSERT_EQ(pages.Add(page, SaveOptions{}), kGpOk);
    }
    std::vector<std::uint8_t> tiff;
    ASSERT_EQ(pages.Finish(tiff), kGpOk);
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes(tiff));
    const std::string page = GuidToText(kFrameDimensionPage);
    std::vector<std::string> dimensions;
    ASSERT_TRUE(image.GetFrameDimensions(dimensions));
    EXPECT_EQ(dimensions, std::vector<std::string>{page});
    EXPECT_EQ(image.GetFrameCount(page), 4u);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (std::uint32_t index : {0u, 1u, 2u, 0u}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(image.SelectActiveFrame(page, index)) << StatusName(GdipImage::LastStatus());
        EXPECT_EQ(image.GetWidth(), 300 + 10 * static_cast<int>(index));
        EXPECT_EQ(Pixels(image).pixel(5, 5), colours[index]);
        GdipImage thumbnail;
        EXPECT_TRUE(image.GetThumbnail(30, 30, thumbnail));
    }
    EXPECT_FALSE(image.SelectActiveFrame(page, 3));  // past the limit on its own
    EXPECT_EQ(GdipImage::LastStatus(), kGpOutOfMemory);
    EXPECT_EQ(image.GetWidth(), 300);  // the page selected before
}

// A 32 x 32 picture of noise (4 KiB at 32 bits a pixel), which no encoder makes much smaller.
QImage Noise(int seed)
{
    QImage image(32, 32, QImage::Format_RGB32);
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            image.setPixel(x, y, 0xFF000000u | (state & 0xFFFFFF));
        }
    }
    return image;
}

// However many frames a picture has, what they take together is bounded as one picture is: the changed frames kept
// with the active one, and the file a multi-frame save writes, fail with OutOfMemory past the limit; frames merely
// walked through are let go and may add up to any amount.
TEST(ImageFrames, FramesTogetherStayWithinTheLimitOfOnePicture)
{
    const ScopedPictureMemoryLimit limit(64 << 10);  // sixteen frames of 4 KiB
    // An icon of 40 entries that all point at one PNG picture of noise: a small file of many frames.
    const std::vector<std::uint8_t> png = Png(Noise(0));
    std::string icon("\0\0\x01\0\x28\0", 6);
    const auto put32 = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            icon += static_cast<char>(value >> (8 * i));
        }
    };
    for (int i = 0; i < 40; ++i) {
        icon += std::string("\x20\x20\0\0\x01\0\x20\0", 8);
        put32(static_cast<std::uint32_t>(png.size()));
        put32(6 + 16 * 40);
    }
    icon.append(png.begin(), png.end());
    const std::string page = GuidToText(kFrameDimensionPage);
    {
        GdipImage image;
        ASSERT_TRUE(image.LoadBytes({icon.begin(), icon.end()}));
        ASSERT_EQ(image.GetFrameCount(page), 40u);
        for (std::uint32_t i = 0; i < 40; ++i) {
            ASSERT_TRUE(image.SelectActiveFrame(page, i)) << i;
        }
    }
    {
        GdipImage image;
        ASSERT_TRUE(image.LoadBytes({icon.begin(), icon.end()}));
        std::uint32_t i = 0;
        for (; i < 40 && image.SelectActiveFrame(page, i); ++i) {
            ASSERT_TRUE(image.RotateFlip(kRotate90FlipNone));
        }
        EXPECT_GT(i, 8u);
        EXPECT_LT(i, 17u);
        EXPECT_EQ(GdipImage::LastStatus(), kGpOutOfMemory);
        ASSERT_TRUE(image.SelectActiveFrame(page, 1));  // a kept frame is still there
        EXPECT_EQ(Pixels(image), Noise(0).transformed(QTransform().rotate(90)));
    }
    for (const Guid& format : {kImageFormatTIFF, kImageFormatGIF}) {
        SCOPED_TRACE(GuidToText(format));
        TempDir dir;
        const std::string out = dir.Text() + "/all";
        GdipImage image;
        ASSERT_TRUE(image.LoadBytes({icon.begin(), icon.end()}));
        const auto flag = [](std::uint32_t value) {
            EncoderParameterRecord record{GuidToText(kEncoderSaveFlag), 1, kEncoderParameterValueTypeLong,
                                          std::vector<std::uint8_t>(4)};
            std::memcpy(record.value.data(), &value, 4);
            return EncoderParameterList{1, {record}};
        };
        const std::string formatId = GuidToText(format);
        const EncoderParameterList begin = flag(kEncoderValueMultiFrame);
        ASSERT_TRUE(image.SaveFile(out, formatId, &begin));
        const std::uint32_t next =
            format == kImageFormatGIF ? kEncoderValueFrameDimensionTime : kEncoderValueFrameDimensionPage;
        bool added = true;
        for (std::uint32_t i = 1; i < 40 && added; ++i) {
            ASSERT_TRUE(image.SelectActiveFrame(page, i));
            added = image.SaveAdd(flag(next));
        }
        EXPECT_FALSE(added);
        EXPECT_EQ(GdipImage::LastStatus(), kGpOutOfMemory);
        EXPECT_FALSE(image.SaveAdd(flag(kEncoderValueFlush)));
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A GIF's loop count is its property 0x5101 and goes with it into a saved animation; one that plays once has none.
TEST(ImageFrames, AGifsLoopCountSurvivesASave)
{
    const std::vector<std::uint8_t> plain = TwoFrameGif();
    for (const int loops : {-1, 0, 3}) {
        SCOPED_TRACE(loops);
        std::vector<std::uint8_t> gif = plain;
        if (loops >= 0) {
            const std::string extension =
                std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16) + static_cast<char>(loops) + std::string("\0\0", 2);
            gif.insert(gif.begin() + 19, extension.begin(), extension.end());  // after the global palette
        }
        GdipImage image;
        ASSERT_TRUE(image.LoadBytes(gif));
        PropertyItemRecord record;
        EXPECT_EQ(image.GetPropertyItem(kPropertyTagLoopCount, record), loops >= 0);
        if (loops >= 0) {
            EXPECT_EQ(record.value, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(loops), 0}));
        }
        const std::string time = GuidToText(kFrameDimensionTime);
        EncoderParameterRecord flag{GuidToText(kEncoderSaveFlag), 1, kEncoderParameterValueTypeLong,
                                    std::vector<std::uint8_t>(4)};
        const auto withFlag = [&](std::uint32_t value) {
            std::memcpy(flag.value.data(), &value, 4);
            return EncoderParameterList{1, {flag}};
        };
        TempDir dir;
        const std::string out = dir.Text() + "/again.gif";
        const EncoderParameterList begin = withFlag(kEncoderValueMultiFrame);
        ASSERT_TRUE(image.SaveFile(out, GuidToText(kImageFormatGIF), &begin));
        ASSERT_TRUE(image.SelectActiveFrame(time, 1));
        ASSERT_TRUE(image.SaveAdd(withFlag(kEncoderValueFrameDimensionTime)));
        ASSERT_TRUE(image.SaveAdd(withFlag(kEncoderValueFlush)));
        std::ifstream file(out, std::ios::binary);
        const std::vector<std::uint8_t> saved{std::istreambuf_iterator<char>(file), {}};
        const GifRecords records = ReadGifRecords(saved);
        EXPECT_TRUE(records.complete);
        EXPECT_EQ(records.images.size(), 2u);
        EXPECT_EQ(records.loopCount, loops);
    }
}

// A thumbnail keeps its source's pixel format: one of a 16-bit picture takes 8 bytes a pixel, and the limit counts
// them so.
TEST(ImageThumbnail, OfASixteenBitPictureCountsEightBytesAPixel)
{
    QImage deep(4, 4, QImage::Format_RGBA64);
    deep.fill(Qt::red);
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes(Png(deep)));
    const ScopedPictureMemoryLimit limit(4096);
    GdipImage fits;
    EXPECT_TRUE(image.GetThumbnail(16, 32, fits));  // 512 pixels, 4 KiB
    GdipImage tooLarge;
    EXPECT_FALSE(image.GetThumbnail(32, 32, tooLarge));  // 1024 pixels: 4 KiB at 4 bytes, but 8 KiB at 8
    EXPECT_EQ(GdipImage::LastStatus(), kGpOutOfMemory);
}

TEST(ImageFrames, DimensionsThatCannotBeToldLeaveTheArrayAsItWas)
{
    // A PNG picture of 0 x 0 pixels: it loads for its metadata, but its header gives no frame to tell.
    std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\0\0\0\0\0\x08\x02\0\0\0", 29);
    png += std::string("\0\0\0\0\0\0\0\0IEND\xAE\x42\x60\x82", 16);
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes({png.begin(), png.end()}));
    GdipImage empty;
    for (GdipImage* object : {&image, &empty}) {
        std::vector<std::string> dimensions = {"as it was"};
        EXPECT_FALSE(object->GetFrameDimensions(dimensions));
        EXPECT_NE(GdipImage::LastStatus(), kGpOk);
        EXPECT_EQ(dimensions, std::vector<std::string>{"as it was"});
    }
}

// The delays, in hundredths of a second, that Qt's reader shows for the frames of a GIF it decodes; empty when it
// decodes none.
std::vector<std::uint32_t> DecodedDelays(const std::string& gif)
{
    QByteArray bytes(gif.data(), static_cast<qsizetype>(gif.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const int count = std::max(1, reader.imageCount());
    std::vector<std::uint32_t> delays;
    QImage frame;
    while (static_cast<int>(delays.size()) < count && reader.read(&frame)) {
        delays.push_back(static_cast<std::uint32_t>(reader.nextImageDelay() / 10));
    }
    return delays;
}

// The frame delays of a GIF are read from its records without decoding its pixels, and are those the pixel decoder
// shows: a frame without a delay of its own keeps the one before (a tenth of a second before any), a delay under two
// hundredths reads as ten, and a last frame cut short by the end of the file counts when some of it is there.
TEST(ImageFrames, GifFrameDelaysAreThoseItsFramesShowWith)
{
    const std::string header("GIF89a\x02\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19);
    const std::string image("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0A\x00", 15);
    const auto control = [](std::uint16_t delay) {
        return std::string("\x21\xF9\x04\x00", 4) + static_cast<char>(delay & 0xFF) + static_cast<char>(delay >> 8) +
               std::string("\x00\x00", 2);
    };
    const std::string shortControl("\x21\xF9\x02\x00\x05\x00", 6);  // too short to hold a delay
    const std::string comment("\x21\xFE\x02hi\x00", 6);
    struct Case {
        const char* name;
        std::string gif;
        std::vector<std::uint32_t> delays;
    };
    const std::string three = header + control(30) + image + comment + image + control(7) + image + ";";
    const std::vector<Case> cases = {
        {"kept by later frames", three, {30, 30, 7}},
        {"none given", header + image + image + ";", {10, 10}},
        {"tiny delays", header + control(0) + image + control(1) + image + control(2) + image + ";", {10, 10, 2}},
        {"largest delay", header + control(65535) + image + ";", {65535}},
        {"short control block", header + control(40) + image + shortControl + image + ";", {40, 10}},
        {"no trailer", header + control(5) + image + control(6) + image, {5, 6}},
        {"last frame cut short", three.substr(0, three.size() - 3), {30, 30, 7}},
        {"last frame's pixels missing", three.substr(0, three.size() - 4), {30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodedDelays(c.gif), c.delays);
        GdipImage picture;
        ASSERT_TRUE(picture.LoadBytes({c.gif.begin(), c.gif.end()}));
        std::vector<std::uint32_t> delays;
        EXPECT_EQ(picture.GetFrameDelays(delays), !c.delays.empty());
        EXPECT_EQ(delays, c.delays);
    }

    // Every cut of a file, as the decoder shows it.
    for (std::size_t size = 20; size < three.size(); ++size) {
        SCOPED_TRACE(size);
        const std::string cut = three.substr(0, size);
        GdipImage picture;
        if (picture.LoadBytes({cut.begin(), cut.end()})) {
            std::vector<std::uint32_t> delays;
            picture.GetFrameDelays(delays);
            EXPECT_EQ(delays, DecodedDelays(cut));
        }
    }
}

TEST(ImageFrames, AMultiPageSaveWithAFailedPageWritesNothing)
{
    TempDir dir;
    GdipImage first;
    GdipImage metadataOnly;
    ASSERT_TRUE(first.LoadBytes(Png(Six())));
    ASSERT_TRUE(metadataOnly.LoadFile(dir.WriteFile("a.heic", testing::StillPictureFile("heic", {"mif1", "heic"}))));
    EncoderParameterList flag{1, {{GuidToText(kEncoderSaveFlag), 1, kEncoderParameterValueTypeLong, {18, 0, 0, 0}}}};
    const std::string target = dir.Text() + "/pages.tif";
    ASSERT_TRUE(first.SaveFile(target, GuidToText(kImageFormatTIFF), &flag));
    flag.items[0].value[0] = static_cast<std::uint8_t>(kEncoderValueFrameDimensionPage);
    EXPECT_FALSE(first.SaveAddImage(metadataOnly, flag));
    EXPECT_EQ(GdipImage::LastStatus(), kGpUnknownImageFormat);
    flag.items[0].value[0] = static_cast<std::uint8_t>(kEncoderValueFlush);
    EXPECT_FALSE(first.SaveAdd(flag));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(ImageFrames, AnAnimatedGifIsSavedFrameByFrameWithItsDelays)
{
    TempDir dir;
    GdipImage animation;
    GdipImage still;
    ASSERT_TRUE(animation.LoadBytes(TwoFrameGif()));
    ASSERT_TRUE(still.LoadBytes(Png(Six())));
    const std::string time = GuidToText(kFrameDimensionTime);
    EncoderParameterList flag{1, {{GuidToText(kEncoderSaveFlag), 1, kEncoderParameterValueTypeLong, {0, 0, 0, 0}}}};
    const auto setFlag = [&flag](std::uint32_t value) { flag.items[0].value[0] = static_cast<std::uint8_t>(value); };
    const std::string target = dir.Text() + "/animated.gif";
    setFlag(kEncoderValueMultiFrame);
    ASSERT_TRUE(animation.SaveFile(target, GuidToText(kImageFormatGIF), &flag));
    setFlag(kEncoderValueFrameDimensionPage);  // pages belong to TIFF
    EXPECT_FALSE(animation.SaveAdd(flag));
    EXPECT_EQ(GdipImage::LastStatus(), kGpInvalidParameter);
    ASSERT_TRUE(animation.SelectActiveFrame(time, 1));
    setFlag(kEncoderValueFrameDimensionTime);
    ASSERT_TRUE(animation.SaveAdd(flag));
    ASSERT_TRUE(animation.SaveAddImage(still, flag));
    EXPECT_FALSE(std::filesystem::exists(target));  // complete only when flushed
    setFlag(kEncoderValueFlush);
    ASSERT_TRUE(animation.SaveAdd(flag));

    GdipImage saved;
    ASSERT_TRUE(saved.LoadFile(target));
    EXPECT_EQ(saved.GetFrameCount(time), 3u);
    std::vector<std::uint32_t> delays;
    ASSERT_TRUE(saved.GetFrameDelays(delays));
    ASSERT_EQ(delays.size(), 3u);
    EXPECT_EQ(delays[0], 10u);
    EXPECT_EQ(delays[1], 25u);  // the third, without a delay, reads as the reader's default
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_EQ(Pixels(saved).pixel(0, 0), black);
    EXPECT_EQ(Pixels(saved).pixel(1, 0), white);
    ASSERT_TRUE(saved.SelectActiveFrame(time, 1));
    EXPECT_EQ(Pixels(saved).pixel(0, 0), white);
    EXPECT_EQ(Pixels(saved).pixel(1, 0), black);
    ASSERT_TRUE(saved.SelectActiveFrame(time, 2));
    EXPECT_EQ(Pixels(saved).copy(0, 0, 3, 2), Six());

    // A single GIF save stays a still picture: no graphic control block with a delay.
    const std::vector<std::uint8_t> single = still.SaveBytes(GuidToText(kImageFormatGIF));
    const std::string control("\x21\xF9", 2);
    EXPECT_EQ(std::search(single.begin(), single.end(), control.begin(), control.end()), single.end());
}

PropertyItemRecord Ascii(std::uint32_t id, const std::string& text)
{
    return {id, static_cast<std::uint32_t>(text.size()), kPropertyTagTypeASCII, {text.begin(), text.end()}};
}

TEST(ImageProperties, EditedOnesAreSavedAndReadBack)
{
    TempDir dir;
    GdipImage image;
    ASSERT_TRUE(
        image.LoadFile(testing::WriteJpeg(dir, "a.jpg",
                                          {{"Exif.Photo.DateTimeOriginal", std::string("2019:05:01 10:20:30\0", 20)},
                                           {"Exif.Image.Model", std::string("Old\0", 4)}})));
    ASSERT_TRUE(image.SetPropertyItem(Ascii(272, std::string("New model\0", 10))));
    ASSERT_TRUE(image.SetPropertyItem(Ascii(0x013B, std::string("Artist\0", 7))));
    ASSERT_TRUE(image.RemovePropertyItem(36867));
    EXPECT_FALSE(image.RemovePropertyItem(36867));
    EXPECT_EQ(GdipImage::LastStatus(), kGpPropertyNotFound);
    PropertyItemRecord model;
    ASSERT_TRUE(image.GetPropertyItem(272, model));
    EXPECT_EQ(model.length, 10u);

    const std::string saved = dir.Text() + "/saved.jpg";
    ASSERT_TRUE(image.SaveFile(saved, GuidToText(kImageFormatJPEG)));
    GdipImage again;
    ASSERT_TRUE(again.LoadFile(saved));
    ASSERT_TRUE(again.GetPropertyItem(272, model));
    EXPECT_EQ(std::string(model.value.begin(), model.value.end()), std::string("New model\0", 10));
    PropertyItemRecord artist;
    ASSERT_TRUE(again.GetPropertyItem(0x013B, artist));
    EXPECT_EQ(std::string(artist.value.begin(), artist.value.end()), std::string("Artist\0", 7));
    PropertyItemRecord date;
    EXPECT_FALSE(again.GetPropertyItem(36867, date));
    std::vector<std::uint32_t> ids;
    const std::uint32_t count = again.GetPropertyIdList(ids);
    EXPECT_EQ(count, ids.size());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0x013Bu), ids.end());
}

TEST(ImageProperties, BadRecordsLeaveThePictureAsItWas)
{
    TempDir dir;
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(testing::WriteJpeg(dir, "a.jpg", {{"Exif.Image.Model", std::string("M\0", 2)}})));
    PropertyItemRecord huge = Ascii(272, "ABCD");
    huge.length = 0x80000000u;
    PropertyItemRecord oddShorts{274, 3, kPropertyTagTypeShort, {1, 0, 2}};
    const std::vector<std::pair<const char*, PropertyItemRecord>> cases = {
        {"length 2^31", huge},
        {"type 0", {272, 2, 0, {'X', 0}}},
        {"type 11", {272, 2, 11, {'X', 0}}},
        {"type 99", {272, 2, 99, {'X', 0}}},
        {"half a short", oddShorts},
    };
    for (const auto& [what, record] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(image.SetPropertyItem(record));
        EXPECT_EQ(GdipImage::LastStatus(), kGpInvalidParameter);
    }
    PropertyItemRecord model;
    ASSERT_TRUE(image.GetPropertyItem(272, model));
    EXPECT_EQ(model.value, (std::vector<std::uint8_t>{'M', 0}));
    PropertyItemRecord orientation;
    EXPECT_FALSE(image.GetPropertyItem(274, orientation));
}

TEST(ImagePalette, IsReadAndReplaced)
{
    QImage indexed(4, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            indexed.setPixel(x, y, static_cast<uint>((x + y) % 3));
        }
    }
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes(Png(indexed)));
    PaletteRecord palette;
    ASSERT_TRUE(image.GetPalette(palette));
    ASSERT_EQ(palette.count, 3u);
    EXPECT_EQ(palette.entries[1], qRgb(0, 255, 0));
    EXPECT_EQ(palette.flags & kPaletteFlagsGrayScale, 0u);

    const PaletteRecord grey{0, 3, {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 255)}};
    ASSERT_TRUE(image.SetPalette(grey));
    ASSERT_TRUE(image.GetPalette(palette));
    EXPECT_EQ(palette.entries, grey.entries);
    EXPECT_EQ(palette.flags & kPaletteFlagsGrayScale, kPaletteFlagsGrayScale);
    EXPECT_EQ(Pixels(image).pixel(1, 0), qRgb(128, 128, 128));

    const PaletteRecord tooFew{0, 5, {qRgb(1, 2, 3)}};
    EXPECT_FALSE(image.SetPalette(tooFew));
    EXPECT_EQ(GdipImage::LastStatus(), kGpInvalidParameter);
    PaletteRecord tooMany{0, 257, std::vector<std::uint32_t>(257, 0)};
    EXPECT_FALSE(image.SetPalette(tooMany));
    ASSERT_TRUE(image.GetPalette(palette));
    EXPECT_EQ(palette.entries, grey.entries);
    PaletteRecord full{0, 256, std::vector<std::uint32_t>(256, qRgb(9, 9, 9))};  // all that 8 bits can index
    EXPECT_TRUE(image.SetPalette(full));
    ASSERT_TRUE(image.GetPalette(palette));
    EXPECT_EQ(palette.count, 256u);

    GdipImage rgb;
    ASSERT_TRUE(rgb.LoadBytes(Png(Six())));
    PaletteRecord untouched{9, 1, {5}};
    EXPECT_FALSE(rgb.GetPalette(untouched));
    EXPECT_EQ(untouched.flags, 9u);
    EXPECT_FALSE(rgb.SetPalette(grey));
}

TEST(ImagePalette, PixelsPastAShortPaletteAreOpaqueBlack)
{
    // An 8-bit 2 x 2 BMP whose palette has two entries (white, red), its pixels entries 1 and 200.
    const std::string bmp(
        "BM\x46\x00\x00\x00\x00\x00\x00\x00\x3E\x00\x00\x00"
        "\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x08\x00\x00\x00\x00\x00"
        "\x08\x00\x00\x00\x13\x0B\x00\x00\x13\x0B\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00"
        "\xFF\xFF\xFF\x00\x00\x00\xFF\x00"
        "\x01\xC8\x00\x00\x01\xC8\x00\x00",
        70);
    GdipImage image;
    ASSERT_TRUE(image.LoadBytes({bmp.begin(), bmp.end()}));
    PaletteRecord palette;
    ASSERT_TRUE(image.GetPalette(palette));
    ASSERT_EQ(palette.count, 201u);
    EXPECT_EQ(palette.entries[1], qRgb(255, 0, 0));
    EXPECT_EQ(palette.entries[200], qRgb(0, 0, 0));
    // Every encoder gives those pixels the same colour.
    for (const Guid& format : {kImageFormatPNG, kImageFormatBMP, kImageFormatTIFF, kImageFormatGIF}) {
        SCOPED_TRACE(GuidToText(format));
        const std::vector<std::uint8_t> saved = image.SaveBytes(GuidToText(format));
        const QImage pixels = QImage::fromData(saved.data(), static_cast<int>(saved.size()));
        EXPECT_EQ(pixels.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(pixels.pixel(1, 0), qRgb(0, 0, 0));
    }
}

// A 2 x 1 GIF whose pixels are entries 1 and 2 of its palette red, green, blue, white; with `transparent`, a
// graphic control block makes entry 1 transparent.
std::vector<std::uint8_t> FourColourGif(bool transparent)
{
    std::string gif(
        "GIF89a\x02\x00\x01\x00\x81\x00\x00"
        "\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF",
        25);
    if (transparent) {
        gif += std::string("\x21\xF9\x04\x01\x00\x00\x01\x00", 8);
    }
    gif += std::string(
        "\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00"
        "\x02\x02\x8C\x0A\x00\x3B",
        16);
    return {gif.begin(), gif.end()};
}

// A graphic control block names the transparent colour of the image right after it only; its delay lasts until the
// next block.
TEST(GifRecords, AControlBlocksTransparentColourBelongsToTheNextImageOnly)
{
    std::vector<std::uint8_t> gif = FourColourGif(true);  // its image: transparent entry 1, delay 0 (read as 10)
    const std::string image("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x8C\x0A\x00", 15);
    const std::string opaque("\x21\xF9\x04\x00\x07\x00\x02\x00", 8);  // delay 7, entry 2 not transparent
    const std::string more = image + opaque + image;
    gif.insert(gif.end() - 1, more.begin(), more.end());  // before the trailer
    const GifRecords records = ReadGifRecords(gif);
    ASSERT_TRUE(records.complete);
    std::vector<int> transparent;
    std::vector<int> delays;
    for (const GifImageRecord& record : records.images) {
        transparent.push_back(record.transparent);
        delays.push_back(record.delayMilliseconds);
    }
    EXPECT_EQ(transparent, (std::vector<int>{1, -1, -1}));
    EXPECT_EQ(delays, (std::vector<int>{100, 100, 70}));
}

TEST(ImagePalette, OfAGifIsTheFilesPaletteInItsOrder)
{
    const std::uint32_t red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    const std::uint32_t white = qRgb(255, 255, 255);
    struct Case {
        bool transparent;
        std::vector<std::uint32_t> entries;
        std::uint32_t hasAlpha;
        QRgb first;
    };
    for (const Case& c :
         {Case{false, {red, green, blue, white}, 0, green},
          Case{true, {red, green & 0x00FFFFFF, blue, white}, kPaletteFlagsHasAlpha, green & 0x00FFFFFF}}) {
        SCOPED_TRACE(c.transparent);
        GdipImage image;
        ASSERT_TRUE(image.LoadBytes(FourColourGif(c.transparent)));
        PaletteRecord palette;
        ASSERT_TRUE(image.GetPalette(palette));
        EXPECT_EQ(palette.count, 4u);
        EXPECT_EQ(palette.entries, c.entries);
        EXPECT_EQ(palette.flags & kPaletteFlagsHasAlpha, c.hasAlpha);
        const std::vector<std::uint8_t> png = image.SaveBytes();
        const QImage pixels = QImage::fromData(png.data(), static_cast<int>(png.size()));
        EXPECT_EQ(pixels.pixel(0, 0), c.first);
        EXPECT_EQ(pixels.pixel(1, 0), blue);
    }
}

}  // namespace
}  // namespace quorrin
