#include "imaging/picture/gif_writer.h"

#include <gif_lib.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <new>

namespace quorrin {

namespace {

int WriteToVector(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// One frame made ready for GIF: its indexed pixels, its palette padded to a power of two, and the entry that stands
// for transparency (-1 for none).
struct GifFrame {
    QImage indexed;
    std::vector<GifColorType> colours;
    int bits = 1;
    int transparent = -1;
};

GifFrame PrepareGifFrame(const QImage& frame)
{
    GifFrame prepared;
    // Up to 256 colours give an exact palette; more are reduced by Qt, with dithering.
    prepared.indexed = frame.format() == QImage::Format_Indexed8
                           ? frame
                           : frame.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    const QList<QRgb> table = prepared.indexed.colorTable();
    prepared.bits = std::max(1, GifBitSize(static_cast<int>(std::max<qsizetype>(2, table.size()))));
    prepared.colours.resize(std::size_t{1} << prepared.bits);
    for (qsizetype i = 0; i < table.size(); ++i) {
        prepared.colours[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(qRed(table[i])),
                                                         static_cast<GifByteType>(qGreen(table[i])),
                                                         static_cast<GifByteType>(qBlue(table[i]))};
        if (prepared.transparent < 0 && qAlpha(table[i]) < 128) {
            prepared.transparent = static_cast<int>(i);
        }
    }
    return prepared;
}

// Writes the frames as one GIF file. A single frame without a delay is a still picture: its palette is the global
// one. Frames of an animation carry their own palettes and a graphic control block with their delay.
GpStatus EncodeGifFrames(const std::vector<QImage>& frames, const std::vector<int>& delaysHundredths,
                         std::vector<std::uint8_t>& encoded)
{
    if (frames.empty()) {
        return kGpInvalidParameter;
    }
    int width = 0;
    int height = 0;
    for (const QImage& frame : frames) {
        if (frame.width() > kMostGifSide || frame.height() > kMostGifSide) {
            return kGpValueOverflow;  // a GIF's sizes are 16-bit
        }
        width = std::max(width, frame.width());
        height = std::max(height, frame.height());
    }
    const bool animated = frames.size() > 1 || delaysHundredths.at(0) > 0;
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (gif == nullptr) {
        return kGpOutOfMemory;
    }
    EGifSetGifVersion(gif, true);
    bool ok = true;
    std::vector<GifPixelType> line;
    for (std::size_t i = 0; ok && i < frames.size(); ++i) {
        const GifFrame frame = PrepareGifFrame(frames[i]);
        ColorMapObject* map = GifMakeMapObject(static_cast<int>(frame.colours.size()), frame.colours.data());
        ok = map != nullptr;
        if (ok && i == 0) {
            ok = EGifPutScreenDesc(gif, width, height, frame.bits, 0, animated ? nullptr : map) == GIF_OK;
        }
        if (ok && (animated || frame.transparent >= 0)) {
            GraphicsControlBlock control{};
            control.DisposalMode = DISPOSAL_UNSPECIFIED;
            control.DelayTime = std::clamp(delaysHundredths.at(i), 0, 0xFFFF);
            control.TransparentColor = frame.transparent;
            GifByteType extension[4];
            EGifGCBToExtension(&control, extension);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
        }
        const int frameWidth = frame.indexed.width();
        ok = ok &&
             EGifPutImageDesc(gif, 0, 0, frameWidth, frame.indexed.height(), false, animated ? map : nullptr) == GIF_OK;
        line.resize(static_cast<std::size_t>(frameWidth));
        for (int y = 0; ok && y < frame.indexed.height(); ++y) {
            std::memcpy(line.data(), frame.indexed.constScanLine(y), line.size());
            ok = EGifPutLine(gif, line.data(), frameWidth) == GIF_OK;
        }
        GifFreeMapObject(map);
    }
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    if (!ok) {
        return kGpGenericError;
    }
    encoded.swap(out);
    return kGpOk;
}

}  // namespace

GifFrames::GifFrames() = default;

GifFrames::~GifFrames() = default;

GpStatus GifFrames::Add(const QImage& frame, int delayHundredths) noexcept
{
    if (frame.width() > kMostGifSide || frame.height() > kMostGifSide) {
        return kGpValueOverflow;
    }
    try {
        frames_.push_back(frame);
        delays_.push_back(delayHundredths);
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    }
}

GpStatus GifFrames::Finish(std::vector<std::uint8_t>& encoded) noexcept
{
    try {
        const GpStatus status = EncodeGifFrames(frames_, delays_, encoded);
        frames_.clear();
        delays_.clear();
        return status;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

GpStatus EncodeGif(const QImage& frame, const SaveOptions&, std::vector<std::uint8_t>& encoded) noexcept
{
    try {
        return EncodeGifFrames({frame}, {0}, encoded);
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

std::unique_ptr<FrameWriter> NewGifFrames() { return std::make_unique<GifFrames>(); }

}  // namespace quorrin
