// JPEG pictures turned on their compressed blocks (checked against jpegtran, where it is installed), the quality read
// back from their quantisation tables, and the orientation a turned picture is shown with.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/codes/image_codes.h"
#include "imaging/picture/jpeg_segments.h"
#include "imaging/picture/jpeg_transform.h"
#include "tests/support/pictures/test_pictures.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace quorrin {
namespace {

using testing::TempDir;

std::vector<std::uint8_t> Jpeg(const QImage& image, int quality)
{
    const std::string bytes = testing::JpegAt(image, quality);
    return {bytes.begin(), bytes.end()};
}

QImage Detailed(int width, int height) { return testing::DetailedPicture(width, height); }

// Pictures are compared as pixels in one format, so a grey JPEG and a colour one go through the
// same check. Bytes that do not decode give a null image.
QImage Decoded(const std::vector<std::uint8_t>& jpeg)
{
    return QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size())).convertToFormat(QImage::Format_RGB32);
}

// Gives the first of the two paths that exists, or an empty string, which the tests take as the
// sign to leave out the comparison.
std::string Jpegtran()
{
    for (const char* path : {"/usr/bin/jpegtran", "/usr/local/bin/jpegtran"}) {
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    return {};
}

// What jpegtran makes of `jpeg` with `options`.
std::vector<std::uint8_t> ByJpegtran(const std::vector<std::uint8_t>& jpeg, std::vector<std::string> options)
{
    TempDir dir;
    const std::string in = dir.Text() + "/in.jpg";
    const std::string out = dir.Text() + "/out.jpg";
    // The unnamed stream closes at the end of this statement, so the whole file is written before
    // jpegtran opens it.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    // The options are a copy, so adding to them leaves the `kTurns` entry alone. The input file
    // must stand last, after the switches.
    options.insert(options.end(), {"-outfile", out, in});
    const testing::ProgramOutcome run = testing::RunProgram(Jpegtran(), options, dir);
    // An ASSERT would not compile here, as it returns nothing from a function that has a result.
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream file(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A code turns first and mirrors afterwards, while jpegtran has one name for the result: a quarter
// turn clockwise sends (x, y) to (height - 1 - y, x), and mirroring that gives (y, x), a
// transposition.
const struct {
    std::int32_t code;
    std::vector<std::string> jpegtran;
} kTurns[] = {
    {kRotate90FlipNone, {"-rotate", "90"}},   {kRotate180FlipNone, {"-rotate", "180"}},
    {kRotate270FlipNone, {"-rotate", "270"}}, {kRotateNoneFlipX, {"-flip", "horizontal"}},
    {kRotate90FlipX, {"-transpose"}},         {kRotate180FlipX, {"-flip", "vertical"}},
    {kRotate270FlipX, {"-transverse"}},
};

TEST(JpegTransform, TurnsWholeBlocksExactlyAsJpegtranDoes)
{
    if (Jpegtran().empty()) {
        GTEST_SKIP() << "jpegtran is not installed (libjpeg-turbo-progs)";
    }
    // 40 is five blocks of 8 but not a multiple of 16, so this picture has whole blocks only as
    // long as it is stored in grey.
    QImage grey = Detailed(40, 24).convertToFormat(QImage::Format_Grayscale8);
    // 4:2:0 colour (blocks of 16 x 16) and grey (8 x 8), both of whole blocks.
    for (const std::vector<std::uint8_t>& jpeg : {Jpeg(Detailed(48, 32), 90), Jpeg(grey, 80)}) {
        const QImage original = Decoded(jpeg);
        for (const auto& turn : kTurns) {
            SCOPED_TRACE(turn.code);
            std::vector<std::uint8_t> turned;
            int width = 0;
            int height = 0;
            ASSERT_EQ(TransformJpeg(jpeg, turn.code, false, 1 << 24, turned, width, height), kGpOk);
            const QImage ours = Decoded(turned);
            // Decoded pixels are compared, not files, since two files may hold the same blocks and
            // still differ in their headers or entropy coding.
            EXPECT_EQ(ours, Decoded(ByJpegtran(jpeg, turn.jpegtran)));
            EXPECT_EQ(ours.size(), QSize(width, height));
            // Turned back, the blocks are where they were: the very same pixels.
            std::vector<std::uint8_t> back;
            // Only the quarter turns need the opposite turn; a half turn, a mirroring, a
            // transposition and a transverse each undo themselves.
            const std::int32_t undo = turn.code == kRotate90FlipNone    ? kRotate270FlipNone
                                      : turn.code == kRotate270FlipNone ? kRotate90FlipNone
                                                                        : turn.code;
            ASSERT_EQ(TransformJpeg(turned, undo, false, 1 << 24, back, width, height), kGpOk);
            EXPECT_EQ(Decoded(back), original);
        }
    }
}

TEST(JpegTransform, PartialEdgeBlocksAreTrimmedOnlyWhenAllowed)
{
    const std::vector<std::uint8_t> jpeg = Jpeg(Detailed(50, 36), 85);  // 3 x 2 blocks of 16 and some
    std::vector<std::uint8_t> turned;
    int width = 0;
    int height = 0;
    JpegSegments segments;
    ASSERT_TRUE(ReadJpegSegments(jpeg, segments));
    // An edge is cut when the turn would move its partial blocks to the left or the top. The
    // picture has 2 columns and 4 rows over: a quarter turn clockwise brings the bottom edge to
    // the left, so 36 becomes 32 and the result is 32 x 50; a half turn moves both edges, giving
    // 48 x 32.
    const struct {
        std::int32_t code;
        bool needsWhole;
        QSize trimmed;
    } cases[] = {
        {kRotate90FlipX, false, {36, 50}},  // a transposition leaves the edges at the edges
        {kRotateNoneFlipX, true, {48, 36}},  {kRotate180FlipX, true, {50, 32}},
        {kRotate90FlipNone, true, {32, 50}}, {kRotate180FlipNone, true, {48, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(NeedsWholeBlocks(segments, c.code), c.needsWhole);
        EXPECT_EQ(TransformJpeg(jpeg, c.code, false, 1 << 24, turned, width, height),
                  c.needsWhole ? kGpNotImplemented : kGpOk);
        // Allowing the trim must not cost the transposition anything: it keeps its full 36 x 50.
        ASSERT_EQ(TransformJpeg(jpeg, c.code, true, 1 << 24, turned, width, height), kGpOk);
        EXPECT_EQ(QSize(width, height), c.trimmed);
        EXPECT_EQ(Decoded(turned).size(), c.trimmed);
        if (!Jpegtran().empty()) {
            for (const auto& turn : kTurns) {
                if (turn.code == c.code) {
                    std::vector<std::string> options = turn.jpegtran;
                    options.push_back("-trim");
                    EXPECT_EQ(Decoded(turned), Decoded(ByJpegtran(jpeg, options)));
                }
            }
        }
    }
    // 12 is less than one block of 16, so a half turn would trim both sides to 0.
    const std::vector<std::uint8_t> tiny = Jpeg(Detailed(12, 12), 85);  // nothing left once trimmed
    EXPECT_EQ(TransformJpeg(tiny, kRotate180FlipNone, true, 1 << 24, turned, width, height), kGpNotImplemented);
    // A transposition needs no trimming, which leaves the limit of 1000, too low for 50 x 36, as
    // the reason for failing.
    EXPECT_EQ(TransformJpeg(jpeg, kRotate90FlipX, false, 1000, turned, width, height), kGpOutOfMemory);
    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + 200);
    EXPECT_EQ(TransformJpeg(cut, kRotate90FlipX, false, 1 << 24, turned, width, height), kGpGenericError);
    EXPECT_EQ(TransformJpeg({}, kRotate90FlipX, false, 1 << 24, turned, width, height), kGpUnknownImageFormat);
}

TEST(JpegQuality, IsReadBackFromTheQuantisationTables)
{
    const QImage colour = Detailed(16, 16);
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    for (const int quality : {10, 30, 50, 75, 85, 92, 100}) {
        SCOPED_TRACE(quality);
        // The grey picture shows that the estimate also works without colour components.
        for (const QImage& image : {colour, grey}) {
            JpegSegments segments;
            ASSERT_TRUE(ReadJpegSegments(Jpeg(image, quality), segments));
            EXPECT_EQ(EstimateJpegQuality(segments), quality);
        }
    }
    // Stray bytes between segments, which decoders skip, are skipped here too.
    std::vector<std::uint8_t> stray = Jpeg(colour, 60);
    // The length at bytes 4 and 5 is big-endian and counts itself, so the next marker is at 4 plus
    // that length: 0x00 0x10 would put it at 20.
    const std::size_t secondMarker = 4 + (stray[4] << 8 | stray[5]);
    // None of the added bytes is 0xFF, so none can pass for the start of a marker.
    stray.insert(stray.begin() + static_cast<std::ptrdiff_t>(secondMarker), {0, 0, 0x12});
    JpegSegments segments;
    ASSERT_TRUE(ReadJpegSegments(stray, segments));
    EXPECT_EQ(EstimateJpegQuality(segments), 60);
    EXPECT_EQ(segments.width, 16);
    JpegSegments none;
    // The table segment breaks off after one of its two length bytes.
    EXPECT_FALSE(ReadJpegSegments(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xDB, 0x00}, none));
    EXPECT_EQ(EstimateJpegQuality(none), -1);
}

// The orientation after a turn shows the picture as it was shown, turned the same way.
TEST(JpegOrientation, FollowsTheTurnAsTheViewerShowsIt)
{
    // The new orientation undoes the turn, applies the old orientation and turns again. For 6, a
    // quarter turn clockwise, mirroring reverses the direction and gives 8, while another rotation
    // changes nothing. Values outside 1 to 8, here 0 and 9, count as 1.
    const struct {
        int orientation;
        std::int32_t code;
        int after;
    } cases[] = {
        {1, kRotate90FlipNone, 1}, {1, kRotateNoneFlipX, 1},  {6, kRotate90FlipNone, 6}, {6, kRotate180FlipNone, 6},
        {6, kRotateNoneFlipX, 8},  {8, kRotateNoneFlipX, 6},  {3, kRotate90FlipX, 3},    {2, kRotate90FlipNone, 4},
        {5, kRotate90FlipNone, 7}, {0, kRotate90FlipNone, 1}, {9, kRotateNoneFlipX, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrientationAfter(c.orientation, c.code), c.after) << c.orientation << " " << c.code;
    }
}

}  // namespace
}  // namespace quorrin
