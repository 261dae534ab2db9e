// Any bytes as an encoded picture in memory: a picture that loads decodes, every encoder writes its active frame,
// and what an encoder wrote loads again at the same size; the lossless writers give back the very pixels.

#include "fuzz/fuzz_bodies.h"
#include "imaging/codes/image_codes.h"
#include "imaging/codes/memory_limit.h"
#include "imaging/gdip_image.h"
#include "imaging/library/guid_text.h"
#include "imaging/library/image_library.h"
#include "imaging/picture/gif_writer.h"
#include "imaging/picture/picture_pixels.h"
#include "imaging/picture/qt_writers.h"

#include <QColorSpace>
#include <QImage>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quorrin::fuzz {

namespace {

// Every picture is decoded with a memory limit of this many pixels a frame: larger frames decode and encode too slowly
// for fuzzing (and the replay in the ordinary tests), and the limit's refusal is fuzzed with them.
constexpr std::int64_t kMostPixels = 512 * 512;

// Whether an encoder must give back the frame's exact colours: PNG and TIFF always, BMP without transparency.
// Premultiplied and deeper-than-8-bit frames are left out: writing them converts their colours.
bool KeepsPixels(const std::string& formatId, const QImage& frame)
{
    switch (frame.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8:
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_RGB888:
            break;
        default:
            return false;
    }
    if (formatId == GuidToText(kImageFormatPNG) || formatId == GuidToText(kImageFormatTIFF)) {
        return true;
    }
    return formatId == GuidToText(kImageFormatBMP) && !frame.hasAlphaChannel();
}

// Whether the frame is larger than the format can hold.
bool TooLargeFor(const std::string& formatId, const QImage& frame)
{
    const int side = std::max(frame.width(), frame.height());
    return (formatId == GuidToText(kImageFormatJPEG) && side > kMostJpegSide) ||
           (formatId == GuidToText(kImageFormatGIF) && side > kMostGifSide);
}

// Compared premultiplied: Qt's TIFF reader gives premultiplied pixels, which keep no colour where nothing shows.
// Only the pixels count: a colour space that a format cannot hold (BMP) is not compared.
QImage Comparable(const QImage& frame)
{
    QImage pixels = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pixels.setColorSpace(QColorSpace());
    return pixels;
}

}  // namespace

void PictureRecode(const std::uint8_t* data, std::size_t size)
{
    static std::vector<ImageCodecRecord> encoders;
    if (encoders.empty()) {
        Check(GetImageEncoders(encoders) > 0, "the library lists its encoders");
    }
    {
        std::optional<ScopedPictureMemoryLimit> limit(static_cast<std::size_t>(kMostPixels) * 4);
        GdipImage image;
        if (!image.LoadBytes(std::vector<std::uint8_t>(data, data + size))) {
            Check(image.NativeImage() == nullptr, "a failed load leaves no picture");
            return;
        }
        if (!image.NativeImage()->decodable) {
            return;  // metadata-only pictures have no pixels to encode
        }
        // A frame that its header makes larger than the limit is refused before it is decoded.
        PictureHeader header;
        const bool tooLarge = ReadHeader(*image.NativeImage(), header) == kGpOk &&
                              std::int64_t{header.width} * header.height > kMostPixels;
        const GpStatus decoded = EnsurePixels(*image.NativeImage());
        Check(!tooLarge || decoded == kGpOutOfMemory, "a frame past the memory limit is refused");
        if (decoded != kGpOk) {
            return;  // a damaged picture: its load promised only its metadata
        }
        // Multi-frame pictures are written from their last frame, which exercises the frame walk: the frames are
        // counted from the header, so a damaged one can be counted and then fail to be selected.
        std::vector<std::string> dimensions;
        if (image.GetFrameDimensions(dimensions) && dimensions.size() == 1) {
            const std::uint32_t frames = image.GetFrameCount(dimensions[0]);
            if (frames > 1 && !image.SelectActiveFrame(dimensions[0], frames - 1)) {
                Check(GdipImage::LastStatus() != kGpOk && image.NativeImage()->pixels->active == 0,
                      "a frame that cannot be selected leaves the one selected before");
            }
        }
        const QImage& frame = image.NativeImage()->pixels->Active();
        Check(!frame.isNull() && static_cast<std::size_t>(frame.sizeInBytes()) <= PictureMemoryLimit(),
              "the active frame is decoded within the memory limit");
        limit.reset();  // what the encoders write may be larger than the frame (an uncompressed BMP is)
        for (const ImageCodecRecord& encoder : encoders) {
            const std::vector<std::uint8_t> encoded = image.SaveBytes(encoder.formatId);
            if (GdipImage::LastStatus() == kGpValueOverflow) {
                Check(TooLargeFor(encoder.formatId, frame), "only a frame too large for the format overflows it");
                continue;
            }
            Check(GdipImage::LastStatus() == kGpOk, "every encoder writes a decoded frame");
            Check(!encoded.empty(), "a written picture has bytes");
            GdipImage again;
            Check(again.LoadBytes(encoded), "a written picture loads again");
            Check(again.GetWidth() == frame.width() && again.GetHeight() == frame.height(),
                  "a written picture keeps its size");
            Check(EnsurePixels(*again.NativeImage()) == kGpOk, "a written picture decodes again");
            if (KeepsPixels(encoder.formatId, frame)) {
                Check(Comparable(again.NativeImage()->pixels->frames[0]) == Comparable(frame),
                      "a lossless writer keeps every pixel");
            }
        }
    }
    Check(LiveImageCount() == 0, "every loaded picture is freed with its object");
}

}  // namespace quorrin::fuzz
