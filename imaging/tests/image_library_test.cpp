/*
 * Writes small picture, video, text and damaged files into a temporary directory, opens them
 * through the flat Gdip functions and checks the status, the image pointer and the exact property
 * bytes. Most tests build the bytes in memory, write them under a chosen name and pass the path to
 * Load, which turns it into wide text, keeps the status and disposes of the image when the loop
 * step or test ends. Properties are read in two calls, size first and then data. The last test
 * covers the text conversion that Load depends on to reach the right file.
 */
#include "imaging/library/image_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imaging/library/wide_text.h"
#include "imaging/tests/picture_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/time_limit.h"

namespace quorrin {
namespace {

using testing::Box;
using testing::ExifEntry;
using testing::TempDir;

// A load through the layer; the picture, if there is one, is disposed of with the object.
struct Load {
    GpStatus status = kGpOk;
    GpImage* image = nullptr;

    // The pointer starts as null, so a failed load that does not write it leaves the destructor
    // nothing to dispose of. The wide path lives only until the constructor returns.
    explicit Load(const std::string& path)
    {
        const std::u16string wide = TextToWide(path);
        status = GdipLoadImageFromFile(wide.c_str(), &image);
    }
    ~Load()
    {
        if (image != nullptr) {
            GdipDisposeImage(image);
        }
    }
    // Two copies would hold the same image pointer, and both destructors would dispose of it.
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

    // The value bytes of a property, or "<none>" when the picture does not have it.
    std::string Value(std::uint32_t id) const
    {
        std::uint32_t size = 0;
        if (GdipGetPropertyItemSize(image, id, &size) != kGpOk) {
            return "<none>";
        }
        std::vector<char> buffer(size);
        if (GdipGetPropertyItem(image, id, size, buffer.data()) != kGpOk) {
            return "<failed>";
        }
        // The size counts header and value together: 24 bytes with a 16-byte header leave 8 bytes
        // of value.
        return std::string(buffer.begin() + kPropertyItemHeaderSize, buffer.end());
    }
};

// Encodes an 8x8 picture of one colour in memory. It throws when Qt cannot write the format, so
// the test fails there instead of going on with empty content that looks like a load error.
std::string QtPicture(const char* format)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) {
        throw std::runtime_error(std::string("cannot encode ") + format);
    }
    return bytes.toStdString();
}

// A 1x1 GIF, followed by bytes after its trailer as some writers leave them.
std::string GifPicture()
{
    // The length is given because the data contains NUL bytes, at which a plain literal would end:
    // 13 bytes of header, 6 of colour table, 10 of image descriptor, 5 of image data and the
    // trailer make 35.
    const std::string gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
        "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
        35);
    return gif + std::string(512, '\0');
}

TEST(ImageLibraryLoad, TellsStillPicturesFromEveryOtherFile)
{
    using testing::FileTypeBox;
    using testing::StillPictureFile;
    using testing::VideoFile;
    struct Case {
        const char* name;
        std::string content;
        bool picture;
    };
    // The literal is split before "AVI" because a hex escape takes in all hex digits that follow:
    // "\x00A" would be one byte, 0x0A.
    const std::string riffAvi = std::string(
        "RIFF\x00\x10\x00\x00"
        "AVI LIST\x04\x00\x00\x00hdrl",
        24);
    const std::string matroska = std::string("\x1A\x45\xDF\xA3\x93\x42\x82\x88matroska", 16);
    const std::string asf("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
    // The harder rows are those near the border. compatible-only.heif names a still-picture brand
    // only in its list, not as its main brand, and still counts. old.mov starts with a moov box
    // and has no file type box. a.psd holds an image format, yet has to be refused, and empty.jpg
    // has no bytes at all.
    const std::vector<Case> cases = {
        {"a.jpg", testing::JpegBytes(), true},
        {"a.png", QtPicture("PNG"), true},
        {"a.bmp", QtPicture("BMP"), true},
        {"a.gif", GifPicture(), true},
        {"a.webp", testing::WebpFile({{"Exif.Image.Model", std::string("W\0", 2)}}), true},
        {"a.tif", testing::TiffBlock({{"Exif.Image.Model", std::string("T\0", 2)}}), true},
        {"a.heic", StillPictureFile("heic", {"mif1", "heic"}), true},
        {"a.avif", StillPictureFile("avif", {"avif", "mif1", "miaf"}), true},
        {"compatible-only.heif", StillPictureFile("iso8", {"iso8", "mif1"}), true},
        {"a.mp4", VideoFile("isom", {"isom", "iso2", "avc1", "mp41"}), false},
        {"b.mp4", VideoFile("mp42", {"mp42", "isom"}), false},
        {"a.mov", VideoFile("qt  ", {"qt  "}), false},
        {"a.3gp", VideoFile("3gp4", {"3gp4", "isom"}), false},
        {"old.mov", Box("moov", Box("mvhd", std::string(100, '\0'))) + Box("mdat", std::string(1024, '\0')), false},
        {"a.avi", riffAvi + std::string(1024, '\0'), false},
        {"a.mkv", matroska + std::string(1024, '\0'), false},
        {"a.wmv", asf + std::string(1024, '\0'), false},
        {"a.xmp",
         "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>"
         "<?xpacket end=\"w\"?>" +
             std::string(512, ' '),
         false},
        {"a.psd",
         std::string("8BPS\x00\x01\0\0\0\0\0\0\x00\x03\0\0\0\x01\0\0\0\x01\x00\x08\x00\x03", 26) +
             std::string(1024, '\0'),
         false},
        {"notes.txt", std::string(1024, 'n'), false},
        {"empty.jpg", "", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Load load(dir.WriteFile(c.name, c.content));
        // Only success or failure is compared here, not the exact error code. The pointer has to
        // agree with it: set on success, null on failure.
        EXPECT_EQ(load.status == kGpOk, c.picture) << "status " << load.status;
        EXPECT_EQ(load.image != nullptr, c.picture);
    }
}

TEST(ImageLibraryLoad, FailsForWhatIsNoRegularFile)
{
    TempDir dir;
    const std::string pipe = dir.Text() + "/pipe.jpg";
    // Stops the test if the pipe cannot be made; otherwise its path would just be missing, and the
    // load would fail without the blocking case being tried.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "folder.jpg");
    for (const std::string& path : {pipe, dir.Text() + "/folder.jpg", dir.Text() + "/missing.jpg"}) {
        SCOPED_TRACE(path);
        // A pipe without a writer must not block the load: run apart, with a limit of its own.
        const auto failed = testing::ResultWithin(std::chrono::seconds(10), [&] {
            const Load load(path);
            // The verdict travels back as a number: 0 when the load failed and left the pointer
            // null, 1 otherwise. An empty result is kept for a load that ran out of time, so the
            // two failures get different messages.
            return load.status != kGpOk && load.image == nullptr ? 0 : 1;
        });
        ASSERT_TRUE(failed.has_value()) << "the load blocked";
        EXPECT_EQ(*failed, 0) << "the load succeeded";
    }
    GpImage* image = nullptr;
    EXPECT_EQ(GdipLoadImageFromFile(nullptr, &image), kGpInvalidParameter);
    EXPECT_EQ(GdipLoadImageFromFileICM(u"x.jpg", nullptr), kGpInvalidParameter);
}

TEST(ImageLibraryLoad, FailsCleanlyForDamagedPictures)
{
    TempDir dir;
    const std::string tagged = testing::WriteJpeg(
        dir, "whole.jpg", {{"Exif.Photo.DateTimeOriginal", std::string("2019:05:01 10:20:30\0", 20)}});
    const std::string whole = testing::ReadFile(tagged);
    const std::string tiff = testing::TiffBlock({{"Exif.Image.Model", std::string("Long model name\0", 16)}});
    std::string tiffPastEnd = tiff;
    tiffPastEnd[4] = '\xF0';  // first directory far beyond the end
    // The last two rows aim at box walking. A size of 0x7FFFFFFF claims about 2 GB where 8 bytes
    // exist, and a size of 0 would keep a reader that steps forward by the box size on the same
    // spot forever.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"cut-in-exif.jpg", whole.substr(0, 40)},
        {"cut-after-exif.jpg", whole.substr(0, whole.size() / 2)},
        {"cut.tif", tiff.substr(0, 20)},
        {"past-end.tif", tiffPastEnd},
        {"huge-movie.cr3", testing::FileTypeBox("crx ", {"crx "}) + std::string("\x7F\xFF\xFF\xFFmoov", 8)},
        {"looping-box.heic", testing::FileTypeBox("heic", {"mif1"}) + std::string("\0\0\0\0meta", 8)},
    };
    for (const auto& [name, content] : damaged) {
        SCOPED_TRACE(name);
        const Load load(dir.WriteFile(name, content));
        // Damage may end in either outcome, since some of these files still have a usable start.
        // What is fixed is that the calls return and that a failed load gives no image.
        if (load.status == kGpOk) {
            load.Value(36867);  // whatever was read stays readable
        } else {
            EXPECT_EQ(load.image, nullptr);
        }
    }
}

TEST(ImageLibraryLoad, GoesByTheFirstBytesNotByTheName)
{
    // The counted length keeps the closing NUL, which is part of the stored value and so of what
    // Value returns.
    const std::string model("Signature\0", 10);
    const std::vector<ExifEntry> tags = {{"Exif.Image.Model", model}};
    TempDir dir;
    const std::string jpeg = testing::ReadFile(testing::WriteJpeg(dir, "tagged.jpg", tags));
    struct Case {
        const char* name;
        std::string content;
        GpStatus status;
        std::string model;  // "<none>" when the load has no such property
    };
    // The rows that fail stop just short of a match. sound.webp shares "RIFF" with WebP and
    // differs only from byte 8 on, "WAVE" instead of "WEBP". cut.webp has 11 bytes where the
    // signature needs 12, and cut.heic has 7, one short of a complete "ftyp". Failing rows leave
    // the model empty because it is compared only after a successful load.
    const std::vector<Case> cases = {
        // A picture under any name is read as what its bytes say.
        {"photo.dat", jpeg, kGpOk, model},
        {"photo", testing::TiffBlock(tags), kGpOk, model},
        {"photo.mp4", testing::WebpFile(tags), kGpOk, model},
        // A picture's name on other bytes is no picture.
        {"text.jpg", "This is a note, not a picture.\n" + std::string(2048, 'x'), kGpUnknownImageFormat, ""},
        {"zeros.png", std::string(4096, '\0'), kGpUnknownImageFormat, ""},
        {"sound.webp", "RIFF" + std::string("\x24\x08\0\0WAVEfmt ", 12) + std::string(1024, '\0'),
         kGpUnknownImageFormat, ""},
        // Signatures cut short.
        {"one-byte.jpg", "\xFF", kGpUnknownImageFormat, ""},
        {"cut.png", "\x89PNG", kGpUnknownImageFormat, ""},
        {"cut.gif", "GIF8", kGpUnknownImageFormat, ""},
        {"cut.webp", std::string("RIFF\x10\0\0\0WEB", 11), kGpUnknownImageFormat, ""},
        {"cut.heic",
         std::string("\0\0\0\x18"
                     "fty",
                     7),
         kGpUnknownImageFormat, ""},
    };
    // Counted after the setup and again once each Load is gone, so a file left open by a refused
    // load shows up as well as one left open by a successful load.
    const int openBefore = testing::OpenFileCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Load load(dir.WriteFile(c.name, c.content));
        EXPECT_EQ(load.status, c.status);
        if (c.status == kGpOk) {
            // Ends the test before Value is asked about a null image.
            ASSERT_NE(load.image, nullptr);
            EXPECT_EQ(load.Value(272), c.model);
        } else {
            EXPECT_EQ(load.image, nullptr);
        }
    }
    EXPECT_EQ(testing::OpenFileCount(), openBefore) << "a load left its file open";
}

// JPEG segments before the EXIF block, with the JPEG's start marker before them.
std::string WithSegmentsFirst(const std::string& jpeg, int count, std::size_t size)
{
    std::string segments;
    for (int i = 0; i < count; ++i) {
        segments += std::string("\xFF\xFE", 2);  // a comment
        // The length is stored high byte first: for 60000 bytes of text it is 60002, or 0xEA62,
        // written as 0xEA and then 0x62.
        segments += static_cast<char>(((size + 2) >> 8) & 0xFF);
        segments += static_cast<char>((size + 2) & 0xFF);
        segments += std::string(size, static_cast<char>('a' + i));
    }
    return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

TEST(ImageLibraryLoad, ReadsMetadataWhereverItLiesInTheFile)
{
    const std::string model("Far away\0", 9);
    const std::string date("2021:03:04 05:06:07\0", 20);
    const std::vector<ExifEntry> small = {{"Exif.Image.Model", model}, {"Exif.Photo.DateTimeOriginal", date}};
    std::vector<ExifEntry> large = small;
    // This value alone takes 150001 bytes, so a reader that looks at just the first 64 KB of the
    // file cannot have the whole block.
    large.push_back({"Exif.Image.ImageDescription", std::string(150000, 'd') + '\0'});
    TempDir dir;
    // Built from the small tags because a JPEG segment cannot hold the large ones. Distance comes
    // from the inserted comments instead: three segments of 60004 bytes push the EXIF block back
    // by 180012 bytes.
    const std::string jpeg = testing::ReadFile(testing::WriteJpeg(dir, "tagged.jpg", small));
    const std::vector<std::pair<const char*, std::string>> files = {
        {"small.tif", testing::TiffBlock(small)},
        {"large.tif", testing::TiffBlock(large)},
        {"large.webp", testing::WebpFile(large)},
        {"comments-first.jpg", WithSegmentsFirst(jpeg, 3, 60000)},
    };
    const int openBefore = testing::OpenFileCount();
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        const Load load(dir.WriteFile(name, content));
        ASSERT_EQ(load.status, kGpOk);
        EXPECT_EQ(load.Value(272), model);
        EXPECT_EQ(load.Value(36867), date);
    }
    EXPECT_EQ(testing::OpenFileCount(), openBefore) << "a load left its file open";
}

TEST(ImageLibraryPropertyItem, IsTheHeaderFollowedByTheStoredBytes)
{
    TempDir dir;
    const Load load(testing::WriteJpeg(dir, "a.jpg", {{"Exif.Image.Model", std::string("NIKON\0\0\0", 8)}}));
    ASSERT_EQ(load.status, kGpOk);
    std::uint32_t size = 0;
    ASSERT_EQ(GdipGetPropertyItemSize(load.image, 272, &size), kGpOk);
    ASSERT_EQ(size, 24u);
    // Filled with 0xEE so that a byte the call leaves unwritten, padding included, differs from
    // the expected zeros.
    std::vector<std::uint8_t> buffer(size, 0xEE);
    ASSERT_EQ(GdipGetPropertyItem(load.image, 272, size, buffer.data()), kGpOk);
    // The id 272 is 0x0110, stored low byte first as 10 01 00 00. Then come the length 8, the type
    // 2 (ASCII text) with two bytes of padding, and four zero bytes, 16 in all. The value follows
    // with its three NULs untrimmed.
    const std::vector<std::uint8_t> expected = {0x10, 0x01, 0, 0, 8,   0,   0,   0,   2,   0, 0, 0,
                                                0,    0,    0, 0, 'N', 'I', 'K', 'O', 'N', 0, 0, 0};
    EXPECT_EQ(buffer, expected);

    // The size has to match exactly: a buffer that is one byte too large is refused just like one
    // that is too small.
    EXPECT_EQ(GdipGetPropertyItem(load.image, 272, size - 1, buffer.data()), kGpInvalidParameter);
    EXPECT_EQ(GdipGetPropertyItem(load.image, 272, size + 1, buffer.data()), kGpInvalidParameter);
    EXPECT_EQ(GdipGetPropertyItemSize(load.image, 36867, &size), kGpPropertyNotFound);
    EXPECT_EQ(GdipGetPropertyItem(load.image, 36867, size, buffer.data()), kGpPropertyNotFound);
    EXPECT_EQ(GdipGetPropertyItemSize(nullptr, 272, &size), kGpInvalidParameter);
    EXPECT_EQ(GdipGetPropertyItem(nullptr, 272, size, buffer.data()), kGpInvalidParameter);
    EXPECT_EQ(GdipDisposeImage(nullptr), kGpInvalidParameter);
}

TEST(ImageLibraryCanonRaw, ReadsBothDirectoriesAlsoWhenOtherBoxesAreDamaged)
{
    TempDir dir;
    for (const bool cutDownPreview : {false, true}) {
        SCOPED_TRACE(cutDownPreview ? "cut-down preview" : "whole file");
        // The model stands only in the first directory, so finding it proves that one was read.
        // The date stands in both with different values, and the one from the second directory,
        // 2018, has to win over 2000. The same results are required with the preview cut down.
        const std::string file = testing::CanonRawFile(
            {{"Exif.Image.Model", std::string("Canon EOS M50\0", 14)},
             {"Exif.Image.DateTimeOriginal", std::string("2000:01:01 00:00:00\0", 20)}},
            {{"Exif.Image.DateTimeOriginal", std::string("2018:02:21 12:08:56\0", 20)}}, cutDownPreview);
        const Load load(dir.WriteFile(cutDownPreview ? "cut.cr3" : "whole.cr3", file));
        ASSERT_EQ(load.status, kGpOk);
        EXPECT_EQ(load.Value(272), std::string("Canon EOS M50\0", 14));
        EXPECT_EQ(load.Value(36867), std::string("2018:02:21 12:08:56\0", 20));
    }
}

TEST(ImageLibraryWebp, ReadsTheExifChunk)
{
    TempDir dir;
    // The model belongs to the main EXIF directory and the date to the photo subdirectory, so both
    // have to be reached from the chunk.
    const Load load(
        dir.WriteFile("shot.webp", testing::WebpFile({
                                       {"Exif.Image.Model", std::string("Pixel 7\0", 8)},
                                       {"Exif.Photo.DateTimeOriginal", std::string("2023:07:14 18:30:00\0", 20)},
                                   })));
    ASSERT_EQ(load.status, kGpOk);
    EXPECT_EQ(load.Value(272), std::string("Pixel 7\0", 8));
    EXPECT_EQ(load.Value(36867), std::string("2023:07:14 18:30:00\0", 20));
}

TEST(ImageLibraryStartup, HandsOutATokenForValidArguments)
{
    std::uintptr_t token = 0;
    // Left at its default values, which startup has to accept.
    const GdiplusStartupInput input;
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), kGpOk);
    EXPECT_NE(token, 0u);
    int output = 0;
    // Each failing call spoils one argument and keeps the other two valid, so the refusal can be
    // put down to that argument. For the output pointer, null is the valid choice.
    EXPECT_EQ(GdiplusStartup(&token, &input, &output), kGpInvalidParameter);
    EXPECT_EQ(GdiplusStartup(&token, nullptr, nullptr), kGpInvalidParameter);
    EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), kGpInvalidParameter);
}

TEST(WideText, RoundTripsEveryFileName)
{
    // File names on Linux are plain bytes and need not be valid UTF-8. The first four names are
    // valid, with characters of up to four bytes; the others hold lone Latin-1 bytes, a sequence
    // cut short, an overlong form and an encoded surrogate. If one of these changed on the way, a
    // load would look for a different file.
    const std::vector<std::string> names = {"plain.jpg",
                                            "Olympus \xCE\xBC.JPG",
                                            "\xE7\x85\xA7\xE7\x89\x87.jpg",
                                            "emoji-\xF0\x9F\x93\xB7.jpg",
                                            "latin1-\xE9t\xE9.jpg",
                                            "cut-\xE7\x85.jpg",
                                            "overlong-\xC0\xAF.jpg",
                                            "surrogate-\xED\xA0\x80.jpg"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WideToText(TextToWide(name).c_str()), name);
    }
    // A round trip would also succeed with a private encoding that can be reversed, so this pins
    // valid text to real UTF-16. The last character lies above U+FFFF and becomes the pair D83D
    // DCF7, which makes four units in all.
    EXPECT_EQ(TextToWide("a\xCE\xBC\xF0\x9F\x93\xB7"), std::u16string(u"a\u03BC\U0001F4F7"));
}

}  // namespace
}  // namespace quorrin
