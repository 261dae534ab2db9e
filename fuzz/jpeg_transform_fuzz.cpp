// Any bytes as a JPEG file to turn without loss: its first byte picks the rotate-flip code (low three bits) and
// whether partial edge blocks may be trimmed (bit 3); the rest is the file. The segments and the quality estimate
// read it without fault; a turn that succeeds makes a JPEG file of the size it reports, and a turn that trimmed
// nothing, turned back, shows the very pixels the file shows written again unturned.

#include "fuzz/fuzz_bodies.h"
#include "imaging/codes/image_codes.h"
#include "imaging/picture/jpeg_segments.h"
#include "imaging/picture/jpeg_transform.h"

#include <QImage>

#include <span>
#include <vector>

namespace quorrin::fuzz {

namespace {

// The coefficients may take this much: larger pictures turn too slowly for fuzzing, and the refusal is fuzzed with
// them.
constexpr std::size_t kMemory = 4 << 20;

// The rotate-flip code that undoes `code`.
std::int32_t Undo(std::int32_t code)
{
    return code == kRotate90FlipNone ? kRotate270FlipNone : code == kRotate270FlipNone ? kRotate90FlipNone : code;
}

QImage Pixels(const std::vector<std::uint8_t>& jpeg)
{
    return QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPEG").convertToFormat(QImage::Format_RGB32);
}

}  // namespace

void JpegTransform(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return;
    }
    const std::int32_t code = data[0] & 0x07;
    const bool trim = (data[0] & 0x08) != 0;
    const std::span<const std::uint8_t> jpeg(data + 1, size - 1);

    JpegSegments segments;
    const bool read = ReadJpegSegments(jpeg, segments);
    const int quality = EstimateJpegQuality(segments);
    Check(quality == -1 || (quality >= 1 && quality <= 100), "the estimated quality is 1-100 or -1");

    std::vector<std::uint8_t> turned;
    int width = 0;
    int height = 0;
    if (TransformJpeg(jpeg, code, trim, kMemory, turned, width, height) != kGpOk) {
        return;
    }
    JpegSegments written;
    Check(ReadJpegSegments(turned, written), "a turned picture is a JPEG file");
    Check(written.width == width && written.height == height, "a turned picture has the size reported");
    const BlockMotion motion = MotionOf(code);
    const int expectedWidth = motion.transpose ? segments.height : segments.width;
    const int expectedHeight = motion.transpose ? segments.width : segments.height;
    Check(read && width <= expectedWidth && height <= expectedHeight, "trimming only takes away");
    if (width != expectedWidth || height != expectedHeight || std::int64_t{width} * height > 256 * 256) {
        return;
    }
    std::vector<std::uint8_t> back;
    int backWidth = 0;
    int backHeight = 0;
    Check(TransformJpeg(turned, Undo(code), false, kMemory, back, backWidth, backHeight) == kGpOk,
          "a picture turned without trimming turns back");
    // Against the file merely written again: a damaged progressive file shows interpolated detail where its scans
    // stop, which a file written whole no longer asks for; the coefficients are the same.
    std::vector<std::uint8_t> copy;
    Check(TransformJpeg(jpeg, kRotateNoneFlipNone, false, kMemory, copy, backWidth, backHeight) == kGpOk,
          "a picture that turns is written again as it is");
    Check(Pixels(back) == Pixels(copy), "turned back, a picture shows the very pixels it was written with");
}

}  // namespace quorrin::fuzz
