// The picture tool, run as its own program as a script would run it.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "imaging/tests/picture_files.h"
#include "tests/support/pictures/test_pictures.h"
#include "tests/support/pictures/test_videos.h"
#include "tests/support/time_zone.h"

namespace {

using quorrin::testing::ReadFile;
using quorrin::testing::TempDir;

using Outcome = quorrin::testing::ProgramOutcome;

// Passes the arguments on unchanged and returns the exit status with both output texts. The runs
// leave stdout.txt and stderr.txt in the scratch folder, so a test that lists that folder must
// count them too.
Outcome RunTool(const TempDir& scratch, const std::vector<std::string>& arguments)
{
    return quorrin::testing::RunProgram(QUORRIN_PHOTO_IMAGE_PROGRAM, arguments, scratch);
}

// Writes the picture through an in-memory buffer, so no file is needed. The result of the save is
// not checked: for a format that Qt has no writer for, the string comes back empty, and the WebP
// part of the info test relies on that to skip itself.
std::string Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    // The copy goes by the array's size, so zero bytes inside the encoded file are kept.
    return bytes.toStdString();
}

// Makes a picture of one flat colour. RGB32 has no alpha channel, so the PNG is written as plain
// RGB, which is why the info test expects 24bppRGB for it.
std::string Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 90));
    return Encode(image, "PNG");
}

// Overwrites four bytes in place, highest byte first, as PNG stores its numbers. The string is not
// made longer, so at + 4 must not pass its end. For example, 100000 is 0x000186A0 and becomes 00
// 01 86 A0.
void PutBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        // The shifts run 24, 16, 8, 0, and the cast keeps the low eight bits of each result.
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
    }
}

// The checksum that ends the PNG chunk at `at` (its type and data).
void FixChunkChecksum(std::string& png, std::size_t at, std::size_t dataSize)
{
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. `at` points to
    // the length, which the checksum does not cover, so the body starts 4 bytes later.
    const auto* body = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    // The checksum lies behind length, type and data. For the header chunk at 8 with 13 bytes of
    // data, the 17 bytes from 12 to 28 are summed and the result goes to 29. The data must have
    // its final content before this call.
    PutBigEndian32(png, at + 8 + dataSize, static_cast<std::uint32_t>(crc32(0, body, 4 + dataSize)));
}

// A small PNG whose header declares 100,000 x 100,000 pixels.
std::string HugePng()
{
    // The compressed data stays that of a single pixel, so the file is tiny and only the declared
    // size is large: at 4 bytes a pixel it would need 40 GB.
    std::string png = Png(1, 1);
    // The width follows the 8-byte signature and the header chunk's length and type, 4 bytes each,
    // which makes 16; the height comes right after it at 20.
    PutBigEndian32(png, 16, 100000);
    PutBigEndian32(png, 20, 100000);
    // Must come after both numbers are written, since the checksum covers them. With the old
    // checksum the header itself would count as damaged, and a reader would stop there instead of
    // at the size.
    FixChunkChecksum(png, 8, 13);
    return png;
}

// A 2 x 1 GIF of three frames: black-white, white-black, black-white, shown for the delays given (1/100 s).
std::string AnimatedGif(const std::vector<int>& delays)
{
    // The lengths are given because the bytes hold a zero, at which a plain C string would end.
    const std::string blackWhite("\x02\x02\x44\x0A\x00", 5);
    const std::string whiteBlack("\x02\x02\x0C\x0A\x00", 5);
    // These 19 bytes are all that stands before the first frame. The loop count test inserts its
    // block at exactly that position, so a longer or shorter start has to be followed there.
    std::string gif("GIF89a\x02\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19);
    // One frame is written for each delay, so the length of the list sets the number of frames:
    // three in one test, 2000 in another.
    for (std::size_t i = 0; i < delays.size(); ++i) {
        // The delay takes two bytes, the low one first: 35 becomes 23 00 and 300 would become 2C
        // 01. Values from 0 to 65535 fit.
        gif += std::string("\x21\xF9\x04\x00", 4) + static_cast<char>(delays[i] & 0xFF) +
               static_cast<char>(delays[i] >> 8) + std::string("\x00\x00", 2);
        // Even frames are black-white and odd ones white-black, so neighbours always differ and a
        // repeated or skipped frame shows in a comparison of pixels.
        gif += std::string("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00", 10) + (i % 2 == 0 ? blackWhite : whiteBlack);
    }
    // The semicolon is the byte that ends a GIF file.
    return gif + ";";
}

// Every frame of a picture file as Qt reads it, in 32-bit RGB.
std::vector<QImage> DecodedFrames(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    std::vector<QImage> frames;
    // Qt can report no count for a format without animation, or a negative one after an error; the
    // lower bound of 1 still gives such a file one attempt.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        QImage frame;
        // A frame that cannot be read ends the list. The result is then shorter than expected, so
        // a comparison with the expected frames fails instead of meeting null images.
        if (!reader.read(&frame)) {
            break;
        }
        // QImage compares pixel formats as well as pixels, and the expected pictures in the tests
        // are RGB32. Without this step equal colours in another format would count as different.
        frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
        // The result is not checked: the loop ends by the count or by a read that fails.
        reader.jumpToNextImage();
    }
    return frames;
}

// A PNG whose compressed pixels are damaged (their chunk's checksum no longer fits): its header still reads.
std::string Damaged(std::string png)
{
    // Steps over the chunk's type to the first byte of its data. The PNG must hold an IDAT chunk.
    const std::size_t pixels = png.find("IDAT") + 4;
    // The first two bytes of the data are the zlib header, so this changes the compressed stream
    // behind it. An exclusive or with a value other than zero always alters the byte, whatever it
    // was. The string was taken by value, so the caller's PNG stays whole.
    png[pixels + 2] = static_cast<char>(png[pixels + 2] ^ 0x5A);
    return png;
}

// A command's arguments with OUT put in the place left empty for it (rotate's third), or added at the end.
std::vector<std::string> WithOutput(std::vector<std::string> arguments, const std::string& out)
{
    // {"convert", IN} has two entries and gets OUT at the end; {"rotate", IN, "", "1"} has four
    // and gets it at index 2. A list of three or more always has its third entry replaced, so
    // leave that place empty in a table.
    if (arguments.size() > 2) {
        arguments[2] = out;
    } else {
        arguments.push_back(out);
    }
    return arguments;
}

// Counts line feeds, so a last line without one is not counted. A count of 1 for an error text
// thus also means that the line is ended properly.
std::size_t Lines(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The faulty calls share one folder and one input picture. Each is checked for its status and
// message, and a single listing after the loop shows that none of them left a file. The calls that
// ask for help or the version are checked last, since those succeed.
TEST(PhotoImageTool, SaysInOneLineWhichArgumentIsWrongAndExitsWithTwo)
{
    TempDir dir;
    const std::string picture = dir.WriteFile("a.png", Png(4, 3));
    const std::string out = dir.Text() + "/b.png";
    // `problem` need only occur somewhere in the message, so a case may quote just the part that
    // matters, as the one for an output name without an extension does.
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{}, "no command"},
        {{"resize", picture}, "unknown command: 'resize'"},
        {{"info"}, "info needs one FILE"},
        {{"info", picture, picture}, "info needs one FILE"},
        {{"encoders", "x"}, "encoders takes no arguments"},
        {{"params"}, "params needs one FORMAT"},
        {{"params", "webp"}, "unknown format: 'webp'"},
        {{"convert", picture}, "convert needs IN and OUT"},
        {{"convert", picture, out, "--format", "xyz"}, "unknown format: 'xyz'"},
        {{"convert", picture, dir.Text() + "/b.jpg", "--quality", "101"},
         "--quality must be a whole number from 0 to 100, not '101'"},
        {{"convert", picture, dir.Text() + "/b.jpg", "--quality"}, "--quality needs a value"},
        {{"convert", picture, out, "--quality", "50"}, "--quality is for JPEG"},
        {{"convert", picture, out, "--colour"}, "unknown option: --colour"},
        {{"convert", picture, dir.Text() + "/b.webp"},
         "cannot tell which format to write '" + dir.Text() +
             "/b.webp': name it .bmp, .dib, .rle, .jpg, .jpeg, .jpe, .jfif, .gif, .tif, .tiff, .png, or give --format"},
        {{"convert", picture, dir.Text() + "/b"},
         "name it .bmp, .dib, .rle, .jpg, .jpeg, .jpe, .jfif, .gif, .tif, .tiff, .png"},
        {{"rotate", picture, out, "8"}, "CODE must be a whole number from 0 to 7, not '8'"},
        {{"rotate", picture, out, "-1"}, "CODE must be a whole number from 0 to 7, not '-1'"},
        {{"rotate", picture, dir.Text() + "/b.xyz", "1"}, "cannot tell which format to write"},
        {{"thumbnail", picture, out, "10"}, "thumbnail needs IN, OUT, WIDTH and HEIGHT"},
        {{"thumbnail", picture, out, "-5", "10"}, "WIDTH must be a whole number from 1 to 65535, not '-5'"},
        {{"thumbnail", picture, out, "0", "0"}, "WIDTH must be a whole number from 1 to 65535, not '0'"},
        {{"thumbnail", picture, out, "10", "ten"}, "HEIGHT must be a whole number from 1 to 65535, not 'ten'"},
        {{"pages", dir.Text() + "/b.tif"}, "pages needs OUT and at least one IN"},
        {{"pages", out, picture}, "pages writes TIFF"},
        {{"frames"}, "frames needs one FILE"},
        {{"set-property", picture, out, "272", "2"}, "set-property needs IN, OUT, ID, TYPE and VALUE"},
        {{"set-property", picture, out, "70000", "2", "x"}, "ID must be a tag number from 0 to 65535, not '70000'"},
        {{"set-property", picture, out, "274", "5", "1"}, "TYPE must be 1, 2, 3, 4, 7 or 9, not '5'"},
        {{"set-property", picture, out, "274", "3", "70000"},
         "VALUE '70000' does not fit TYPE 3 (numbers from 0 to 65535, separated by commas)"},
        {{"remove-property", picture, out}, "remove-property needs IN, OUT and ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        const Outcome outcome = RunTool(dir, c.arguments);
        EXPECT_EQ(outcome.status, 2);
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the text begins with the program's name.
        EXPECT_EQ(outcome.err.rfind("quorrin-photo-image: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.problem), std::string::npos) << outcome.err;
        EXPECT_EQ(Lines(outcome.err), 1u) << outcome.err;
        EXPECT_NE(outcome.err.find("; see --help\n"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    // Several cases name an output that could have been written, such as b.png or b.jpg. If the
    // tool opened its output before it had checked all arguments, the file would show up here.
    EXPECT_EQ(quorrin::testing::Listing(dir.Path()),
              (std::set<std::string>{"a.png", "stderr.txt", "stdout.txt"}));  // the last two are the runs' output
    // Help goes before the check of the other arguments: `info --help` has no FILE and `convert a
    // --help` has no OUT, yet both exit with 0.
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"--help"}, {"info", "--help"}, {"convert", "a", "--help"}, {"params", "-h"}}) {
        const Outcome outcome = RunTool(dir, help);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_NE(outcome.out.find("usage: quorrin-photo-image"), std::string::npos);
    }
    const Outcome version = RunTool(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    // Compared as a whole, so a new version number in the tool has to be changed here too.
    EXPECT_EQ(version.out, "quorrin-photo-image 1.0\n");
}

// Looks for single lines in the output and not for the whole text, so the tool may print more
// about a picture without breaking this test.
TEST(PhotoImageTool, InfoNamesTheFormatPixelFormatAndFlags)
{
    TempDir dir;
    const Outcome outcome = RunTool(dir, {"info", dir.WriteFile("a.png", Png(5, 3))});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("raw format: {B96B3CAF-0728-11D3-9D7B-0000F81EF32E} (PNG)"), std::string::npos);
    EXPECT_NE(outcome.out.find("image type: 1 (Bitmap)"), std::string::npos);
    EXPECT_NE(outcome.out.find("size: 5 x 3"), std::string::npos);
    EXPECT_NE(outcome.out.find("pixel format: 0x00021808 (24bppRGB)"), std::string::npos);
    // The number is the sum of the three named flags: 0x10 for ColorSpaceRGB, 0x2000 for
    // HasRealPixelSize and 0x10000 for ReadOnly give 0x12010.
    EXPECT_NE(outcome.out.find("flags: 0x00012010 (ColorSpaceRGB|HasRealPixelSize|ReadOnly)"), std::string::npos);
    EXPECT_NE(outcome.out.find("frames: {7462DC86-6180-4C7E-8E3F-EE7333A7A483} (page) 1"), std::string::npos);

    QImage translucent(4, 4, QImage::Format_ARGB32);
    translucent.fill(qRgba(10, 200, 30, 128));
    // Encode gives an empty string where Qt cannot write WebP, and the check below then passes
    // over this part.
    const std::string webp = Encode(translucent, "WEBP");
    if (!webp.empty()) {  // Qt writes WebP with its image-format plugins
        const Outcome info = RunTool(dir, {"info", dir.WriteFile("a.webp", webp)});
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("raw format: {B96B3CA9-0728-11D3-9D7B-0000F81EF32E} (WebP)"), std::string::npos)
            << info.out;
    }
}

// info shows what the organiser files a picture by: its EXIF date and model, else the file times, and the name.
TEST(PhotoImageTool, InfoShowsTheDateAndModelFilingUses)
{
    TempDir dir;
    // The lengths count the zero that ends an EXIF text: 10 for the model and 20 for the date. The
    // model also has a slash and outer spaces, and all of these are gone in the expected name
    // CamOne.
    const std::string dated =
        quorrin::testing::WriteJpeg(dir, "IMG_1.jpg",
                                    {{"Exif.Image.Model", std::string(" Cam/One \0", 10)},
                                     {"Exif.Photo.DateTimeOriginal", std::string("2019:05:04 13:02:11\0", 20)}});
    const Outcome info = RunTool(dir, {"info", dated});
    ASSERT_EQ(info.status, 0) << info.err;
    // The expected text runs over three lines, so it fixes their order as well. It stops at the
    // underscore after the model; the rest of the file name is not checked here.
    EXPECT_NE(info.out.find("date: 2019-05-04 13:02:11 (EXIF DateTimeOriginal)\nmodel: CamOne\n"
                            "filed as: 2019/05/20190504_130211_CamOne_"),
              std::string::npos)
        << info.out;

    const std::string plain = dir.WriteFile("plain.png", Png(2, 2));
    // The file has just been created, so its creation time is now. The last write is moved back to
    // 2021, which makes it the earlier of the two and so the date that info has to show.
    quorrin::testing::SetLocalLastWriteTime(plain, 2021, 3, 9, 8, 7, 6);
    const Outcome undated = RunTool(dir, {"info", plain});
    ASSERT_EQ(undated.status, 0) << undated.err;
    EXPECT_NE(undated.out.find("date: 2021-03-09 08:07:06 (file times: the earlier day of creation and last write)\n"
                               "model: none\nfiled as: 2021/03/20210309_080706_"),
              std::string::npos)
        << undated.out;
}

// What info shows of a picture whose pixels cannot be read is not what it shows of a picture: it exits with 1.
TEST(PhotoImageTool, InfoFailsForAPictureWhosePixelsCannotBeRead)
{
    // Three pictures have a header that reads but pixels that do not, each for another reason, and
    // an icon is the case that must succeed. A path with no file behind it is tried after the
    // loop, as there is nothing to describe.
    TempDir dir;
    const std::string png = Png(8, 8);
    const struct {
        const char* name;
        std::string bytes;
        int status;
        const char* error;  // after the file's name
    } cases[] = {
        {"a.heic", quorrin::testing::StillPictureFile("heic", {"mif1", "heic"}), 1,
         ": cannot decode HEIC pixels: metadata only (UnknownImageFormat)\n"},
        {"damaged.png", Damaged(png), 1, ": cannot decode PNG pixels: damaged picture data (GenericError)\n"},
        {"huge.png", HugePng(), 1, ": larger than the 256 MiB picture limit (OutOfMemory)\n"},
        {"icon.ico", quorrin::testing::IconFile({{QImage(16, 16, QImage::Format_RGB32)}}), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.WriteFile(c.name, c.bytes);
        const Outcome outcome = RunTool(dir, {"info", path});
        EXPECT_EQ(outcome.status, c.status);
        // Asked of the failing files as well: the description is printed from the header before
        // the pixels are found to be unreadable.
        EXPECT_NE(outcome.out.find("raw format:"), std::string::npos);
        // The tool's own line comes last; a library's error (libpng's) may come before it.
        const std::string own = c.status == 0 ? "" : "quorrin-photo-image: " + path + c.error;
        // Compares only the end of the error text. The smaller of the two sizes keeps the start
        // position from wrapping below zero when the text is shorter than expected; then the whole
        // text is compared and the check fails in the normal way.
        EXPECT_EQ(outcome.err.substr(outcome.err.size() - std::min(outcome.err.size(), own.size())), own);
        // When no error is expected, the comparison above matches an empty tail and proves
        // nothing. This line is what then demands that standard error stays empty.
        EXPECT_EQ(outcome.err.empty(), own.empty());
    }
    const Outcome missing = RunTool(dir, {"info", dir.Text() + "/missing.png"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "quorrin-photo-image: " + dir.Text() + "/missing.png: no such file (FileNotFound)\n");
}

// A video is no picture, but info says when it was recorded, where that date comes from, with which camera, and
// every date its records hold: as stored, and as filing would take it (UTC ones on the local clock, Shanghai's here).
TEST(PhotoImageTool, InfoShowsTheDateAndModelAVideoRecorded)
{
    // Has to live as long as the tool is being run, since UTC dates are shown on the local clock.
    // Shanghai is eight hours ahead: 23:30 UTC on 31 December 2020 becomes 07:30 on 1 January
    // 2021, so the zone can even change the year a video is filed under.
    const quorrin::testing::ScopedTimeZone shanghai("Asia/Shanghai");
    TempDir dir;
    const std::string videos = quorrin::testing::MadeVideosFolder() + "/";
    // `out` is the complete output, so a new line in info means a change to each case. The
    // literals are split after \xC2\xA9 because the d and a of "day" are hexadecimal digits and
    // would be read as part of the escape.
    const struct {
        std::string path;
        const char* out;
    } cases[] = {
        {videos + "keys.mov",
         "video: MOV\ndate: 2021-07-14 11:30:05 (QuickTime creation date, as written)\nmodel: iPhone 12\n"
         "found: QuickTime creation date 2021-07-14T11:30:05+0200 -> 2021-07-14 11:30:05, as written (filing takes "
         "this one)\n"
         "found: movie header 2021-07-14 09:30:05 UTC -> 2021-07-14 17:30:05 on the local clock\n"},
        {videos + "day.mp4",
         "video: MP4\ndate: 2019-06-01 15:04:02 (user data date (\xC2\xA9"
         "day), as written)\nmodel: none\n"
         "found: user data date (\xC2\xA9"
         "day) 2019-06-01T15:04:02+01:00 -> 2019-06-01 15:04:02, as written (filing "
         "takes this one)\n"
         "found: movie header 2019-06-01 10:00:00 UTC -> 2019-06-01 18:00:00 on the local clock\n"},
        {videos + "no_date.mp4",
         "video: MP4\ndate: none\nmodel: none\nfound: movie header 1904-01-01 00:00:00 UTC -> not usable\n"},
        {videos + "clip.webm",
         "video: WebM\ndate: 2021-01-01 07:30:00 (Matroska date (DateUTC), UTC on the local clock)\nmodel: none\n"
         "found: Matroska date (DateUTC) 2020-12-31 23:30:00 UTC -> 2021-01-01 07:30:00 on the local clock (filing "
         "takes this one)\n"},
        {videos + "avchd.mts",
         "video: MTS\ndate: 2012-03-04 15:16:17 (AVCHD record (MDPM), as written)\nmodel: HDR-CX550VE\n"
         "found: AVCHD record (MDPM) 2012:03:04 15:16:17+09:00 -> 2012-03-04 15:16:17, as written (filing takes this "
         "one)\n"},
        {dir.WriteFile("old.avi", quorrin::testing::AviFile("Sat Dec 24 18:00:00 2005", 64, "2005-12-25")),
         "video: AVI\ndate: 2005-12-24 18:00:00 (AVI date, as written)\nmodel: none\n"
         "found: AVI date Sat Dec 24 18:00:00 2005 -> 2005-12-24 18:00:00, as written (filing takes this one)\n"
         "found: AVI creation date (ICRD) 2005-12-25 -> 2005-12-25 00:00:00, as written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome outcome = RunTool(dir, {"info", c.path});
        // Success is expected although a video has no picture to decode, unlike the HEIC file in
        // the test above, which fails for that reason.
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
    }
    // A file that is neither still fails as no picture.
    const std::string text = dir.WriteFile("text.mp4", "no video at all");
    // The name ends in .mp4 but the content is plain text, so this shows that the content decides
    // and not the extension.
    const Outcome outcome = RunTool(dir, {"info", text});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("(UnknownImageFormat)"), std::string::npos) << outcome.err;
}

// The encoder list is searched for a few known entries. The parameter lists are asked for as JPEG,
// tif and png, so letter case and short names are covered along the way.
TEST(PhotoImageTool, ListsEncodersAndNamesTheirParameters)
{
    TempDir dir;
    const Outcome encoders = RunTool(dir, {"encoders"});
    ASSERT_EQ(encoders.status, 0);
    EXPECT_NE(encoders.out.find("{557CF401-1A04-11D3-9A73-0000F81EF32E} {B96B3CAE-0728-11D3-9D7B-0000F81EF32E}"),
              std::string::npos);
    EXPECT_NE(encoders.out.find("image/tiff"), std::string::npos);
    const Outcome jpeg = RunTool(dir, {"params", "JPEG"});
    ASSERT_EQ(jpeg.status, 0) << jpeg.err;
    EXPECT_NE(jpeg.out.find("{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB} (Quality) type 6 (LongRange) values 1: 0 100"),
              std::string::npos)
        << jpeg.out;
    // Checks the number of values and the first of them only; the other four may change without a
    // failure here.
    EXPECT_NE(jpeg.out.find("(Transformation) type 4 (Long) values 5: 13 (TransformRotate90)"), std::string::npos);
    const Outcome tiff = RunTool(dir, {"params", "tif"});
    EXPECT_NE(tiff.out.find("(Compression) type 4 (Long) values 5: 2 (CompressionLZW)"), std::string::npos);
    // Ends with the line feed, so this is the complete list of colour depths and an added or
    // removed one is noticed.
    EXPECT_NE(tiff.out.find("(ColorDepth) type 4 (Long) values 5: 1 4 8 24 32\n"), std::string::npos);
    EXPECT_NE(tiff.out.find("(SaveFlag) type 4 (Long) values 1: 18 (MultiFrame)"), std::string::npos);
    EXPECT_EQ(RunTool(dir, {"params", "png"}).out, "no parameters\n");
}

// A failure names the file at fault, says in words what happened and gives the library's status; nothing is written.
TEST(PhotoImageTool, NamesTheFileAtFaultAndSaysWhatHappened)
{
    TempDir dir;
    const std::string png = dir.WriteFile("a.png", Png(6, 4));
    const std::string heic = dir.WriteFile("a.heic", quorrin::testing::StillPictureFile("heic", {"mif1", "heic"}));
    const std::string huge = dir.WriteFile("huge.png", HugePng());
    const std::string text = dir.WriteFile("n.txt", std::string(100, 'n'));
    // A folder of its own for the outputs. The inputs and the captured output of the runs lie
    // outside it, so after the cases it must be completely empty.
    const std::string out = dir.Text() + "/out/";
    std::filesystem::create_directory(out);
    const std::string metadataOnly = ": cannot decode HEIC pixels: metadata only (UnknownImageFormat)";
    // The path at the start of `error` shows which file is to blame: the input in most cases, but
    // the output when its folder does not exist, and the second page of `pages` although the first
    // one is good.
    const struct {
        std::vector<std::string> arguments;
        std::string error;  // the whole line on standard error
    } cases[] = {
        {{"convert", heic, out + "stone.jpg", "--format", "jpeg"}, heic + metadataOnly},
        {{"rotate", heic, out + "r.jpg", "1"}, heic + metadataOnly},
        {{"thumbnail", heic, out + "t.png", "4", "4"}, heic + metadataOnly},
        {{"pages", out + "p.tif", png, heic}, heic + metadataOnly},
        {{"convert", huge, out + "o.png"}, huge + ": larger than the 256 MiB picture limit (OutOfMemory)"},
        {{"convert", dir.Text() + "/missing.png", out + "o.png"},
         dir.Text() + "/missing.png: no such file (FileNotFound)"},
        {{"convert", text, out + "o.png"}, text + ": not a picture in a format this tool reads (UnknownImageFormat)"},
        {{"convert", png, out + "no/folder/o.png"}, out + "no/folder/o.png: no such folder (FileNotFound)"},
        {{"remove-property", png, out + "q.png", "272"}, png + ": has no property 272 (PropertyNotFound)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const Outcome outcome = RunTool(dir, c.arguments);
        EXPECT_EQ(outcome.status, 1);
        // The whole of standard error is compared, so a stray message from an image library would
        // fail the test just as a wrong wording would.
        EXPECT_EQ(outcome.err, "quorrin-photo-image: " + c.error + "\n");
    }
    // One check for all cases. It also catches a file that was begun and left behind, for example
    // by `pages` after its good first page.
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// First a table of names and --format values is tried, then the tool's own list of encoders is
// read and each extension in it is written once. The two halves meet in the help text, which must
// name the same extensions. Only the first bytes of an output are looked at, which is enough to
// tell the formats apart.
TEST(PhotoImageTool, WritesTheFormatTheOutputIsNamedFor)
{
    TempDir dir;
    const std::string jpeg = dir.WriteFile("in.jpg", Encode(QImage(6, 4, QImage::Format_RGB32), "JPEG"));
    const std::string png = "\x89PNG";
    const struct {
        std::vector<std::string> arguments;  // after IN, OUT
        const char* out;
        std::string starts;
    } cases[] = {
        {{}, "a.jpg", "\xFF\xD8"},
        {{}, "b.JPEG", "\xFF\xD8"},
        {{}, "c.png", png},
        {{}, "d.gif", "GIF89a"},
        {{}, "e.tif", "II*"},
        {{}, "f.TIFF", "II*"},
        {{}, "g.bmp", "BM"},
        {{"--format", "png"}, "h.jpg", png},  // the format asked for, whatever the name
        {{"--format", "JPG"}, "i", "\xFF\xD8"},
        {{"--format", "Tiff"}, "j.out", "II*"},
        {{"--format", "{b96b3cab-0728-11d3-9d7b-0000f81ef32e}"}, "k.img", "BM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> arguments = {"convert", jpeg, dir.Text() + "/" + c.out};
        // The options go behind IN and OUT, so --format is met after the output name and still
        // overrules it.
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunTool(dir, arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(ReadFile(dir.Path() / c.out).substr(0, c.starts.size()), c.starts);
    }
    // Every extension the encoders list is written in its encoder's format, and the help names it.
    const Outcome encoders = RunTool(dir, {"encoders"});
    ASSERT_EQ(encoders.status, 0);
    const std::string help = RunTool(dir, {"--help"}).out;
    // Keyed by the MIME type that ends each line of the encoder list. GIF is matched by its first
    // four characters, which the versions 87a and 89a share.
    const std::map<std::string, std::string> starts = {{"image/jpeg", "\xFF\xD8"},
                                                       {"image/png", png},
                                                       {"image/gif", "GIF8"},
                                                       {"image/tiff", "II*"},
                                                       {"image/bmp", "BM"}};
    std::size_t listed = 0;
    std::istringstream lines(encoders.out);
    // Takes the two identifiers with >> and leaves the rest of the line to getline. The loop ends
    // when no further pair of identifiers can be read.
    for (std::string classId, formatId, line; lines >> classId >> formatId && std::getline(lines, line);) {
        const std::string mime = line.substr(line.rfind(' ') + 1);
        // An encoder with a MIME type that is not in the table stops the test here, so a new one
        // needs its first bytes added above. The lookup with at() below depends on this check.
        ASSERT_EQ(starts.count(mime), 1u) << line;
        // Each "*." starts one extension, and the search goes on one character behind the last
        // find.
        for (std::size_t star = line.find("*."); star != std::string::npos; star = line.find("*.", star + 1)) {
            // The extension ends at the next semicolon or space. In "*.JPG;" with the star at 0
            // the semicolon is at 5, so 5 - 0 - 2 = 3 characters are taken.
            std::string extension = line.substr(star + 2, line.find_first_of("; ", star) - star - 2);
            SCOPED_TRACE(extension);
            ++listed;
            const std::string out = dir.Text() + "/listed." + extension;
            const Outcome outcome = RunTool(dir, {"convert", jpeg, out});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_EQ(ReadFile(out).substr(0, starts.at(mime).size()), starts.at(mime));
            // The help has the extensions in lower case. The change is made only now, so that the
            // file above was written under the extension exactly as listed.
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            EXPECT_NE(help.find("." + extension), std::string::npos);
        }
    }
    // Eleven is the number of extensions in the message about an unknown output name. Without this
    // line, a change in the list's layout that made the loop find nothing would pass unnoticed.
    EXPECT_GE(listed, 11u);
    // rotate and thumbnail choose the format by the output's name too: a JPEG goes in, a PNG and a
    // BMP come out.
    ASSERT_EQ(RunTool(dir, {"rotate", jpeg, dir.Text() + "/r.png", "1"}).status, 0);
    EXPECT_EQ(ReadFile(dir.Path() / "r.png").substr(0, 4), png);
    ASSERT_EQ(RunTool(dir, {"thumbnail", jpeg, dir.Text() + "/t.bmp", "3", "2"}).status, 0);
    EXPECT_EQ(ReadFile(dir.Path() / "t.bmp").substr(0, 2), "BM");
    // Only shows that --quality is accepted for JPEG; whether it takes effect is checked by the
    // test that turns JPEGs, from the quantisation tables.
    ASSERT_EQ(RunTool(dir, {"convert", jpeg, dir.Text() + "/q.jpg", "--quality", "80"}).status, 0);
}

// JPEG, TIFF and PNG keep the picture's properties (PNG in its eXIf chunk); BMP and GIF cannot hold them:
// set-property refuses them, the other commands say that they were left out.
TEST(PhotoImageTool, KeepsPropertiesOrSaysTheFormatCannotHoldThem)
{
    // Each output format is tried with set-property and with convert. The two differ where the
    // format has no place for properties: an edit that would be lost is an error, while a
    // conversion goes ahead and only tells what was dropped.
    TempDir dir;
    const std::string source =
        quorrin::testing::WriteJpeg(dir, "shot.jpg", {{"Exif.Image.Model", std::string("Old Camera\0", 11)}});
    const struct {
        const char* out;
        const char* cannotHold;  // the format's name when it cannot hold properties
    } cases[] = {{"m.png", nullptr}, {"m.jpg", nullptr}, {"m.tif", nullptr}, {"m.bmp", "BMP"}, {"m.gif", "GIF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = dir.Text() + "/" + c.out;
        const Outcome set = RunTool(dir, {"set-property", source, out, "272", "2", "My Camera"});
        if (c.cannotHold != nullptr) {
            EXPECT_EQ(set.status, 1);
            EXPECT_EQ(set.err, "quorrin-photo-image: " + out + ": " + c.cannotHold +
                                   " files cannot hold properties; nothing was written (PropertyNotSupported)\n");
            // Also makes sure that the conversion below starts without a file at the same path.
            EXPECT_FALSE(std::filesystem::exists(out));
            const Outcome converted = RunTool(dir, {"convert", source, out});
            EXPECT_EQ(converted.status, 0) << converted.err;
            EXPECT_EQ(converted.err, "quorrin-photo-image: " + out + ": the picture's properties were left out: " +
                                         c.cannotHold + " files cannot hold them\n");
            // The checks below read the property back from the output, which these formats cannot
            // hold.
            continue;
        }
        ASSERT_EQ(set.status, 0) << set.err;
        EXPECT_EQ(set.err, "");
        const Outcome info = RunTool(dir, {"info", out});
        // The space in front makes sure that the number starts there, so a longer number that
        // merely ends in 272 does not count.
        EXPECT_NE(info.out.find(" 272"), std::string::npos) << info.out;
        const std::string converted = dir.Text() + "/converted-" + c.out;
        ASSERT_EQ(RunTool(dir, {"convert", source, converted}).status, 0);
        EXPECT_NE(RunTool(dir, {"info", converted}).out.find("272"), std::string::npos);
    }
    // m.png is the set-property output from the loop. The new text is found as it is in the file,
    // so the chunk holds it uncompressed.
    EXPECT_NE(ReadFile(dir.Path() / "m.png").find("eXIf"), std::string::npos);
    EXPECT_NE(ReadFile(dir.Path() / "m.png").find("My Camera"), std::string::npos);
}

// GIF and TIFF keep every frame (a GIF frame with its delay) of a picture of several; the other formats get the
// first, and standard error says so.
TEST(PhotoImageTool, KeepsEveryFrameWhereTheOutputCanHoldSeveral)
{
    // A GIF and a TIFF with the same three frames are sent through convert and rotate, and each
    // result is read back twice: by the tool's frames command for the count and delays, and by Qt
    // for the pixels. The count alone would not do, as three copies of the first frame would have
    // it as well.
    TempDir dir;
    const std::string gif = dir.WriteFile("anim.gif", AnimatedGif({20, 35, 7}));
    const std::string tiff = dir.Text() + "/pages.tif";
    QImage blackWhite(2, 1, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so both are set before the picture is used or mirrored.
    blackWhite.setPixel(0, 0, qRgb(0, 0, 0));
    blackWhite.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage whiteBlack = blackWhite.mirrored(true, false);
    const std::string first = dir.WriteFile("1.png", Encode(blackWhite, "PNG"));
    const std::string second = dir.WriteFile("2.png", Encode(whiteBlack, "PNG"));
    // The order first, second, first repeats the frames of the GIF, so one list of expected pixels
    // serves both sources.
    ASSERT_EQ(RunTool(dir, {"pages", tiff, first, second, first}).status, 0);
    // A quarter turn makes each 2 x 1 frame 1 x 2, the same turn that code 1 asks of the tool.
    const QImage turnedBlackWhite = blackWhite.transformed(QTransform().rotate(90));
    const QImage turnedWhiteBlack = whiteBlack.transformed(QTransform().rotate(90));
    const std::string time = "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872} (time) 3\n";
    const std::string page = "{7462DC86-6180-4C7E-8E3F-EE7333A7A483} (page) 3\n";
    // A TIFF stores no delays, so the GIF made from one shows the tool's own value of 10 for each
    // frame. `note` is empty where standard error must be empty too.
    const struct {
        std::vector<std::string> arguments;
        const char* out;
        std::string frames;  // what the frames command says of OUT
        std::vector<QImage> pixels;
        std::string note;  // on standard error
    } cases[] = {
        {{"convert", gif}, "a.gif", time + "delays: 20 35 7\n", {blackWhite, whiteBlack, blackWhite}, ""},
        {{"convert", gif}, "b.tif", page, {blackWhite, whiteBlack, blackWhite}, ""},
        {{"convert", tiff},
         "c.gif",
         time + "delays: 10 10 10\n",
         {blackWhite, whiteBlack, blackWhite},
         "the picture's properties were left out: GIF files cannot hold them"},  // its resolution
        {{"convert", tiff}, "d.tiff", page, {blackWhite, whiteBlack, blackWhite}, ""},
        {{"rotate", gif, "", "1"},
         "e.gif",
         time + "delays: 20 35 7\n",
         {turnedBlackWhite, turnedWhiteBlack, turnedBlackWhite},
         ""},
        {{"rotate", tiff, "", "1"}, "f.tif", page, {turnedBlackWhite, turnedWhiteBlack, turnedBlackWhite}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = dir.Text() + "/" + c.out;
        const Outcome outcome = RunTool(dir, WithOutput(c.arguments, out));
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        // The note is given without the program name and the path, which are the same for each
        // case and are added here.
        EXPECT_EQ(outcome.err, c.note.empty() ? "" : "quorrin-photo-image: " + out + ": " + c.note + "\n");
        EXPECT_EQ(RunTool(dir, {"frames", out}).out, c.frames);
        EXPECT_EQ(DecodedFrames(out), c.pixels);
    }

    const std::string still = dir.Text() + "/still.png";
    const Outcome outcome = RunTool(dir, {"convert", gif, still});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err,
              "quorrin-photo-image: " + still + ": only the first of 3 frames was written: PNG holds one frame\n");
    EXPECT_EQ(DecodedFrames(still), std::vector<QImage>{blackWhite});
}

// Thousands of frames go through in one pass (each frame read once, the file written as they come: a pass per frame
// would take minutes here), every one kept, and an animation's loop count with them.
TEST(PhotoImageTool, ConvertsThousandsOfFramesAndKeepsAGifsLoopCount)
{
    TempDir dir;
    // The frames are tiny, 2 x 1 pixels, so the work lies in the number of frames and not in their
    // size.
    std::string gif = AnimatedGif(std::vector<int>(2000, 4));
    // Goes in right behind the 19 bytes that AnimatedGif writes before its first frame. The block
    // happens to be 19 bytes long as well, but the two numbers have nothing to do with each other.
    gif.insert(19, std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x05\x00\x00", 19));  // plays 5 more times
    const std::string many = dir.WriteFile("many.gif", gif);
    const std::string time = "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872} (time) 2000\n";
    const std::string page = "{7462DC86-6180-4C7E-8E3F-EE7333A7A483} (page) 2000\n";
    // The order of the cases matters: c.tif is written by the third and read by the last two.
    const struct {
        std::vector<std::string> arguments;  // OUT is added, or put in place of ""
        const char* out;
        std::string frames;  // the first line the frames command says of OUT
    } cases[] = {
        {{"convert", many}, "a.gif", time},
        {{"rotate", many, "", "1"}, "b.gif", time},
        {{"convert", many}, "c.tif", page},
        {{"convert", dir.Text() + "/c.tif"}, "d.tif", page},
        {{"rotate", dir.Text() + "/c.tif", "", "2"}, "e.gif", time},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = dir.Text() + "/" + c.out;
        const Outcome outcome = RunTool(dir, WithOutput(c.arguments, out));
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string frames = RunTool(dir, {"frames", out}).out;
        // Only the first line is compared, since a GIF has a second one with 2000 delays. If there
        // is no line feed at all, the position wraps to 0, the text is empty and the check fails.
        EXPECT_EQ(frames.substr(0, frames.find('\n') + 1), c.frames);
    }
    for (const char* animation : {"a.gif", "b.gif"}) {
        const std::string written = ReadFile(dir.Path() / animation);
        // The length of 15 is 11 for the name and 4 for the bytes after it, with the last zero
        // included: without a given length it would be cut off and the upper byte of the loop
        // count would go unchecked.
        EXPECT_NE(written.find(std::string("NETSCAPE2.0\x03\x01\x05\x00", 15)), std::string::npos) << animation;
    }
    EXPECT_EQ(ReadFile(dir.Path() / "e.gif").find("NETSCAPE2.0"), std::string::npos);  // a TIFF has no loop count
}

// The image libraries' warnings (a TIFF tag libtiff does not know, a PNG chunk whose checksum is wrong) reach
// standard error with --verbose only.
TEST(PhotoImageTool, ShowsLibraryWarningsOnlyWhenAskedTo)
{
    TempDir dir;
    // A 2 x 2 grey TIFF whose directory has a tag of no known meaning (50000) besides the ones it needs.
    std::string tiff("II*\0\x08\0\0\0", 8);
    // Low byte first, as the "II" at the start of the file announces.
    const auto put16 = [&](std::uint32_t value) {
        tiff += static_cast<char>(value & 0xFF);
        tiff += static_cast<char>(value >> 8);
    };
    // Tag, type and value, in the rising order of tags that TIFF asks for. The value of 273 is
    // where the pixels start: 8 bytes of header, 2 for the entry count, 12 for each of the 10
    // entries and 4 for the offset of the next directory, 134 in all. A further entry would change
    // the 10 there as well.
    const std::vector<std::array<std::uint32_t, 3>> entries = {
        {256, 3, 2}, {257, 3, 2}, {258, 3, 8}, {259, 3, 1},  {262, 3, 1}, {273, 4, 8 + 2 + 12 * 10 + 4},
        {277, 3, 1}, {278, 3, 2}, {279, 4, 4}, {50000, 3, 7}};
    put16(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [tag, type, value] : entries) {
        put16(tag);
        put16(type);
        // The number of values is a 32-bit field, so the 1 is written as its low half and the 0 as
        // its high half.
        put16(1);
        put16(0);
        // The low half goes first. A 16-bit value is stored in the first two bytes of the field,
        // so the same two lines are right for types 3 and 4.
        put16(value & 0xFFFF);
        put16(value >> 16);
    }
    // The four zeros say that no other directory follows, and the four bytes after them are the 2
    // x 2 pixels at 8 bits each.
    tiff += std::string(4, '\0') + std::string("\x00\x55\xAA\xFF", 4);
    // A PNG with a text chunk whose checksum is wrong, after its header chunk.
    std::string png = Png(2, 2);
    // Position 33 is the end of the header chunk: 8 bytes of signature and 25 of chunk (4 + 4 + 13
    // + 4). The 22 bytes are a length of 10, the type, the 10 bytes "Comment", zero and "hi", and
    // a checksum of zero. The chunk is optional to a reader, so a bad checksum gives a warning and
    // the picture is still read.
    png.insert(33, std::string("\0\0\0\x0AtEXtComment\0hi\0\0\0\0", 22));
    const struct {
        const char* name;
        std::string bytes;
        const char* warning;
    } cases[] = {
        {"tag.tif", tiff, "Unknown field with tag 50000"},
        {"checksum.png", png, "libpng warning: tEXt: CRC error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.WriteFile(c.name, c.bytes);
        const Outcome quiet = RunTool(dir, {"convert", in, dir.Text() + "/out.png"});
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(quiet.err, "");
        // Writes to the same output as the quiet run, so replacing an existing file has to work
        // too.
        const Outcome verbose = RunTool(dir, {"--verbose", "convert", in, dir.Text() + "/out.png"});
        EXPECT_EQ(verbose.status, 0);
        EXPECT_NE(verbose.err.find(c.warning), std::string::npos) << verbose.err;
    }
    const Outcome failure = RunTool(dir, {"convert", dir.Text() + "/missing.tif", dir.Text() + "/out.png"});
    EXPECT_NE(failure.err.find("missing.tif: no such file (FileNotFound)"), std::string::npos);  // errors still show
}

// A chain in which most steps read what an earlier one wrote: the turned picture and the thumbnail
// become pages, and the JPEG gets two properties and loses one again. ASSERT is used where a later
// step needs the file.
TEST(PhotoImageTool, EditsAndSavesPictures)
{
    TempDir dir;
    const std::string png = dir.WriteFile("a.png", Png(6, 4));
    ASSERT_EQ(RunTool(dir, {"rotate", png, dir.Text() + "/r.png", "1"}).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(dir.Text() + "/r.png")).size(), QSize(4, 6));
    ASSERT_EQ(RunTool(dir, {"thumbnail", png, dir.Text() + "/t.png", "3", "2"}).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(dir.Text() + "/t.png")).size(), QSize(3, 2));

    const std::string tiff = dir.Text() + "/pages.tif";
    // The pages have three different sizes, 6 x 4, 4 x 6 and 3 x 2, so a TIFF need not hold pages
    // of one size.
    ASSERT_EQ(RunTool(dir, {"pages", tiff, png, dir.Text() + "/r.png", dir.Text() + "/t.png"}).status, 0);
    const Outcome frames = RunTool(dir, {"frames", tiff});
    ASSERT_EQ(frames.status, 0);
    EXPECT_EQ(frames.out, "{7462DC86-6180-4C7E-8E3F-EE7333A7A483} (page) 3\n");
    // The first page is good and only the second is no picture, so the tool may already have begun
    // its output; no part of it may stay behind.
    const Outcome brokenPage =
        RunTool(dir, {"pages", dir.Text() + "/broken.tif", png, dir.WriteFile("n.txt", std::string(100, 'n'))});
    EXPECT_EQ(brokenPage.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "broken.tif"));

    const std::string jpeg = dir.Text() + "/a.jpg";
    ASSERT_EQ(RunTool(dir, {"convert", png, jpeg}).status, 0);
    ASSERT_EQ(RunTool(dir, {"set-property", jpeg, dir.Text() + "/m.jpg", "272", "2", "Tool model"}).status, 0);
    // Starts from m.jpg and not from the original, so that finding both tags in o.jpg shows that
    // the second edit kept the first.
    ASSERT_EQ(RunTool(dir, {"set-property", dir.Text() + "/m.jpg", dir.Text() + "/o.jpg", "274", "3", "6"}).status, 0);
    const Outcome info = RunTool(dir, {"info", dir.Text() + "/o.jpg"});
    EXPECT_NE(info.out.find(" 272"), std::string::npos);
    EXPECT_NE(info.out.find(" 274"), std::string::npos);
    ASSERT_EQ(RunTool(dir, {"remove-property", dir.Text() + "/o.jpg", dir.Text() + "/p.jpg", "272"}).status, 0);
    EXPECT_EQ(RunTool(dir, {"info", dir.Text() + "/p.jpg"}).out.find(" 272"), std::string::npos);
}

// The compressed picture data of a file: a JPEG's bytes from its start of scan on, a PNG's image data chunks, a
// TIFF's strips (read by Qt, whose TIFF reader gives them as pixels: the same pixels stand for the same strips here).
std::string CompressedData(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    if (bytes.rfind("\xFF\xD8", 0) == 0) {
        // All metadata in front of the first scan is left out, so two files that differ only there
        // give the same result.
        return bytes.substr(bytes.find("\xFF\xDA"));
    }
    if (bytes.rfind("\x89PNG", 0) == 0) {
        std::string data;
        // The length of each chunk stands in the 4 bytes before its type; the 8 bytes taken are
        // the two together. This records how the data is split into chunks, including the length
        // of the first chunk, which the slice below does not reach.
        for (std::size_t at = bytes.find("IDAT"); at != std::string::npos; at = bytes.find("IDAT", at + 4)) {
            data += bytes.substr(at - 4, 8);
        }
        // Takes everything from the first IDAT to the last IEND, so a metadata chunk written
        // between them or behind the image data would show as a difference.
        return data + bytes.substr(bytes.find("IDAT"), bytes.rfind("IEND") - bytes.find("IDAT"));
    }
    const QImage image(QString::fromStdString(path));
    return std::string(reinterpret_cast<const char*>(image.constBits()), static_cast<std::size_t>(image.sizeInBytes()));
}

// The value of an EXIF tag as exiv2 reads it from a file; "" when it has none.
std::string TagOf(const std::string& path, const std::string& key)
{
    // exiv2 fills the EXIF data only in readMetadata; before that call the search would find
    // nothing.
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const auto found = image->exifData().findKey(Exiv2::ExifKey(key));
    return found == image->exifData().end() ? "" : found->toString();
}

// Property edits into a file of the picture's own format write its metadata again and nothing else: the compressed
// picture stays byte for byte, the other tags (GPS, the thumbnail) as they were.
TEST(PhotoImageTool, PropertyEditsLeaveTheCompressedPictureAlone)
{
    // For each format a date is set and then removed again, and both outputs are compared with the
    // untouched source, not with each other. The output keeps the extension of the source, since a
    // change of format would have to encode the picture again.
    TempDir dir;
    const std::string jpeg =
        quorrin::testing::WriteJpeg(dir, "shot.jpg",
                                    {{"Exif.Image.Model", std::string("Camera\0", 7)},
                                     {"Exif.Photo.DateTimeOriginal", std::string("2019:05:01 10:20:30\0", 20)},
                                     {"Exif.GPSInfo.GPSLatitudeRef", std::string("N\0", 2)}});
    QImage colourful(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The first two channels stay within a byte by themselves, 6 * 39 = 234 and 8 * 29 =
            // 232; the product reaches 39 * 29 = 1131 and is wrapped.
            colourful.setPixel(x, y, qRgb(6 * x, 8 * y, (x * y) % 256));
        }
    }
    const std::string png = dir.WriteFile("shot.png", Encode(colourful, "PNG"));
    const std::string tiff = dir.WriteFile("shot.tif", Encode(colourful, "TIFF"));
    for (const std::string& source : {jpeg, png, tiff}) {
        SCOPED_TRACE(source);
        const std::string extension = source.substr(source.rfind('.'));
        const std::string dated = dir.Text() + "/dated" + extension;
        const Outcome set = RunTool(dir, {"set-property", source, dated, "36867", "2", "2020:01:02 03:04:05"});
        ASSERT_EQ(set.status, 0) << set.err;
        EXPECT_EQ(set.err, "");
        EXPECT_EQ(CompressedData(dated), CompressedData(source));
        if (extension != ".png") {  // exiv2 reads a PNG's eXIf chunk only from version 0.28 on; the tool reads it
            EXPECT_EQ(TagOf(dated, "Exif.Photo.DateTimeOriginal"), "2020:01:02 03:04:05");
        }
        // Asks the tool itself, which covers the PNG that the check with exiv2 passes over.
        EXPECT_NE(RunTool(dir, {"info", dated}).out.find(" 36867"), std::string::npos);
        const std::string removed = dir.Text() + "/removed" + extension;
        ASSERT_EQ(RunTool(dir, {"remove-property", dated, removed, "36867"}).status, 0);
        EXPECT_EQ(CompressedData(removed), CompressedData(source));
        EXPECT_EQ(RunTool(dir, {"info", removed}).out.find(" 36867"), std::string::npos);
    }
    // These two tags were in the JPEG before the edit and were not named in the command, so they
    // show that an edit does not drop its neighbours.
    EXPECT_EQ(TagOf(dir.Text() + "/dated.jpg", "Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(TagOf(dir.Text() + "/dated.jpg", "Exif.Image.Model"), "Camera");
}

// A property that the EXIF block of a JPEG or PNG file cannot take (it holds 64 KiB) is refused naming it, and nothing
// is written; a TIFF file has room for it.
TEST(PhotoImageTool, RefusesAPropertyThatDoesNotFit)
{
    TempDir dir;
    const std::string jpeg = quorrin::testing::WriteJpeg(dir, "shot.jpg", {});
    const std::string png = dir.WriteFile("base.png", Png(4, 4));
    // Below 65536 on its own; the block's other content is what leaves too little room for it.
    const std::string text(65500, 'x');
    // The limit goes by the file that is written, so it holds for the PNG turned into a JPEG too.
    // o.jpg can be used twice because the first refusal must have left no file there.
    for (const auto& [source, out] : {std::pair{jpeg, "o.jpg"}, std::pair{png, "o.png"}, std::pair{png, "o.jpg"}}) {
        SCOPED_TRACE(out);
        const std::string written = dir.Text() + "/" + out;
        const Outcome outcome = RunTool(dir, {"set-property", source, written, "270", "2", text});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "quorrin-photo-image: " + written +
                                   ": property 270 does not fit the file's EXIF block (64 KiB); nothing was written "
                                   "(ValueOverflow)\n");
        EXPECT_FALSE(std::filesystem::exists(written));
    }
    // The counterpart to the refusals: a long text that does fit is still taken, so the limit is
    // not set far too low.
    EXPECT_EQ(
        RunTool(dir, {"set-property", jpeg, dir.Text() + "/fits.jpg", "270", "2", std::string(60000, 'x')}).status, 0);
    // The same JPEG and the same text as in the refused case; only the output format differs.
    ASSERT_EQ(RunTool(dir, {"set-property", jpeg, dir.Text() + "/roomy.tif", "270", "2", text}).status, 0);
    EXPECT_EQ(TagOf(dir.Text() + "/roomy.tif", "Exif.Image.ImageDescription"), text);
}

// A JPEG of whole blocks turns without loss (as jpegtran turns it), its orientation and thumbnail along; one of
// partial blocks is trimmed with --trim, else encoded again at its own quality, and standard error says which.
TEST(PhotoImageTool, TurnsAJpegWithoutLoss)
{
    TempDir dir;
    // Both sides are multiples of 16, 3 * 16 and 2 * 16, so there are no partial blocks at the
    // edges.
    const QImage picture = quorrin::testing::DetailedPicture(48, 32);
    const auto jpegAt = &quorrin::testing::JpegAt;
    const std::string whole = dir.WriteFile("whole.jpg", jpegAt(picture, 92));
    {
        auto image = Exiv2::ImageFactory::open(whole);
        // Has to come before the changes, since writeMetadata replaces the file's metadata with
        // what the object holds.
        image->readMetadata();
        // The cast picks the 16-bit type that the orientation tag has in EXIF; a plain int would
        // be stored as a tag of another type.
        image->exifData()["Exif.Image.Orientation"] = static_cast<std::uint16_t>(6);
        const std::string thumbnail = jpegAt(picture.scaled(12, 8), 80);
        Exiv2::ExifThumb(image->exifData())
            .setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.data()),
                              static_cast<long>(thumbnail.size()));
        image->writeMetadata();
    }
    const std::string turned = dir.Text() + "/turned.jpg";
    const Outcome outcome = RunTool(dir, {"rotate", whole, turned, "1"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(QImage(QString::fromStdString(turned)).size(), QSize(32, 48));
    // Compared with jpegtran only where that program is installed. Elsewhere the size, orientation
    // and thumbnail are still checked.
    if (std::filesystem::exists("/usr/bin/jpegtran")) {
        const Outcome byJpegtran = quorrin::testing::RunProgram(
            "/usr/bin/jpegtran", {"-rotate", "90", "-outfile", dir.Text() + "/j.jpg", whole}, dir);
        ASSERT_EQ(byJpegtran.status, 0);
        // Compares the decoded pixels and not the files, so different metadata does not count.
        // Even one round of encoding again would be likely to change some pixel.
        EXPECT_EQ(QImage(QString::fromStdString(turned)), QImage(QString::fromStdString(dir.Text() + "/j.jpg")));
    }
    EXPECT_EQ(TagOf(turned, "Exif.Image.Orientation"), "6");  // shown as before, a quarter further round
    {
        auto image = Exiv2::ImageFactory::open(turned);
        image->readMetadata();
        const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(image->exifData()).copy();
        const QImage small = QImage::fromData(thumbnail.pData_, static_cast<int>(thumbnail.size_));
        // The embedded thumbnail was 12 x 8, so it has been turned with the picture.
        EXPECT_EQ(small.size(), QSize(8, 12));
    }

    // Blocks here are 16 x 16 pixels: 45 x 30 holds two whole ones across and one down, which is
    // why trimming leaves 32 x 16.
    const std::string partial = dir.WriteFile("partial.jpg", jpegAt(picture.copy(0, 0, 45, 30), 92));
    const std::string trimmed = dir.Text() + "/trimmed.jpg";
    const Outcome trimming = RunTool(dir, {"rotate", partial, trimmed, "2", "--trim"});
    ASSERT_EQ(trimming.status, 0) << trimming.err;
    EXPECT_EQ(trimming.err, "quorrin-photo-image: " + trimmed +
                                ": the partial blocks at its edges were trimmed off: it is 32 x 16\n");
    const std::string encoded = dir.Text() + "/encoded.jpg";
    // The same half turn without --trim: no pixels are lost at the edges and the size stays 45 x
    // 30, but the picture has to be encoded again.
    const Outcome encoding = RunTool(dir, {"rotate", partial, encoded, "2"});
    ASSERT_EQ(encoding.status, 0) << encoding.err;
    EXPECT_NE(encoding.err.find("encoded again at quality 92"), std::string::npos) << encoding.err;
    EXPECT_EQ(QImage(QString::fromStdString(encoded)).size(), QSize(45, 30));
    // Encoded again, a JPEG keeps the quantisation tables of its quality, unless another quality is asked for.
    const auto tables = [](const std::string& jpeg) { return jpeg.substr(jpeg.find("\xFF\xDB"), 2 + 2 + 65 * 2); };
    // The slice starts at the first table marker and is 134 bytes long: 2 for the marker, 2 for
    // the length and 65 for each of two tables, one byte of number and 64 values. Equal tables
    // mean the same quality setting.
    EXPECT_EQ(tables(ReadFile(encoded)), tables(ReadFile(partial)));
    ASSERT_EQ(RunTool(dir, {"convert", partial, dir.Text() + "/same.jpg"}).status, 0);
    EXPECT_EQ(tables(ReadFile(dir.Text() + "/same.jpg")), tables(ReadFile(partial)));
    ASSERT_EQ(RunTool(dir, {"convert", partial, dir.Text() + "/low.jpg", "--quality", "40"}).status, 0);
    // The tables follow from the quality and not from the picture's content, so the full picture
    // encoded at 40 can serve as the reference for the smaller one.
    EXPECT_EQ(tables(ReadFile(dir.Text() + "/low.jpg")), tables(jpegAt(picture, 40)));
}

// Peak signal-to-noise ratio of two pictures of one size, in dB.
double Psnr(const QImage& a, const QImage& b)
{
    // Adds up the squared differences of the three colour channels over the size of `a`, so `b`
    // must be at least as large; the callers compare pictures of equal size.
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                squares += d * d;
            }
        }
    }
    const double mean = squares / (3.0 * a.width() * a.height());
    // Equal pictures have a mean of 0, which cannot be divided by, so 99 is returned as a value
    // above the limits used here. A difference of 1 in each channel of each pixel gives a mean of
    // 1 and about 48 dB; the limit of 40 dB allows a mean of about 6.5, and 30 dB one of about 65.
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

// A camera's small preview is used only when it has the pixels asked for: a larger thumbnail is scaled from the whole
// picture, as sharp as ImageMagick scales it.
TEST(PhotoImageTool, ThumbnailsAreSharp)
{
    TempDir dir;
    QImage picture(480, 320, QImage::Format_RGB32);
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 480; ++x) {
            // Stripes 8 pixels wide in red and 6 pixels high in green, with values from 20 to 220,
            // and a diagonal ramp in blue: fine detail that a poor scaler would blur or distort.
            picture.setPixel(x, y, qRgb((x / 8 % 2) * 200 + 20, (y / 6 % 2) * 180 + 40, (x + y) % 256));
        }
    }
    const std::string jpeg = dir.WriteFile("camera.jpg", Encode(picture, "JPEG"));
    {
        auto image = Exiv2::ImageFactory::open(jpeg);
        image->readMetadata();
        QImage preview(40, 30, QImage::Format_RGB32);
        preview.fill(qRgb(255, 0, 0));  // unlike the picture: which one was scaled shows
        const std::string bytes = Encode(preview, "JPEG");
        Exiv2::ExifThumb(image->exifData())
            .setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()));
        image->writeMetadata();
    }
    const std::string large = dir.Text() + "/large.png";
    ASSERT_EQ(RunTool(dir, {"thumbnail", jpeg, large, "240", "160"}).status, 0);
    const QImage thumbnail = QImage(QString::fromStdString(large)).convertToFormat(QImage::Format_RGB32);
    // Has to hold before the comparison, which reads both pictures at the same positions.
    ASSERT_EQ(thumbnail.size(), QSize(240, 160));
    // Decoded from the JPEG and not taken from `picture`, so the loss from encoding is in both
    // sides and only the scaling is measured.
    const QImage whole = QImage(QString::fromStdString(jpeg)).convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(Psnr(thumbnail, whole.scaled(240, 160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 40);
    // Needs ImageMagick and is passed over without it. The limit is lower than the one against Qt,
    // since its scaling filter is a different one.
    if (std::filesystem::exists("/usr/bin/convert") && std::filesystem::exists("/usr/bin/compare")) {
        const std::string reference = dir.Text() + "/reference.png";
        ASSERT_EQ(
            quorrin::testing::RunProgram("/usr/bin/convert", {jpeg, "-resize", "240x160!", reference}, dir).status, 0);
        EXPECT_GT(Psnr(thumbnail, QImage(QString::fromStdString(reference)).convertToFormat(QImage::Format_RGB32)), 30);
    }
    const std::string small = dir.Text() + "/small.png";
    // Fits within the 40 x 30 preview, so here the preview is the right source.
    ASSERT_EQ(RunTool(dir, {"thumbnail", jpeg, small, "20", "15"}).status, 0);
    // A pixel near the middle must be the preview's red. Scaled from the whole picture, each pixel
    // would cover 24 columns, three stripes of red 20 and 220, and average about 87 or 153, well
    // below the limit.
    EXPECT_GT(qRed(QImage(QString::fromStdString(small)).pixel(10, 7)), 200);  // the preview, which is enough
}

}  // namespace
