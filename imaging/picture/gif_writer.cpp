/*
 * Encodes images as GIF into a byte vector through giflib, either one picture at once or an
 * animation frame by frame. Both ways share PutFrame, which reduces a frame to a palette and
 * writes its records. GifFrames holds back the first frame, because only a second one shows that
 * the file needs the animated layout; Begin then opens the file and writes the held frame. Later
 * frames are written as they arrive, and Finish closes the file and corrects the screen size. The
 * first write failure is remembered and returned by later calls.
 */
#include "imaging/picture/gif_writer.h"

#include <gif_lib.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <new>

namespace quorrin {

namespace {

// giflib's output callback: UserData is the vector given to EGifOpen, which must outlive the
// handle, and returning the full length reports success.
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
    // giflib takes only colour maps whose size is a power of two. A table of 5 colours gives 3
    // bits and 8 entries, the last three black; an empty table or one of a single colour still
    // gives 1 bit and 2 entries.
    prepared.bits = std::max(1, GifBitSize(static_cast<int>(std::max<qsizetype>(2, table.size()))));
    prepared.colours.resize(std::size_t{1} << prepared.bits);
    for (qsizetype i = 0; i < table.size(); ++i) {
        prepared.colours[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(qRed(table[i])),
                                                         static_cast<GifByteType>(qGreen(table[i])),
                                                         static_cast<GifByteType>(qBlue(table[i]))};
        // A GIF image can name one transparent entry, so the first colour below half opacity gets
        // it, and other translucent entries are written as opaque.
        if (prepared.transparent < 0 && qAlpha(table[i]) < 128) {
            prepared.transparent = static_cast<int>(i);
        }
    }
    return prepared;
}

// The looping application extension: the animation plays loopCount more times (0: for ever).
bool PutLoopExtension(GifFileType* gif, int loopCount)
{
    const GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const auto loops = static_cast<std::uint16_t>(std::clamp(loopCount, 0, 0xFFFF));
    // The sub-block is the id 1 and the count, low byte first: 300 loops give 1, 0x2C, 0x01.
    // Counts above 65535 are clamped to fit the two bytes.
    const GifByteType count[] = {1, static_cast<GifByteType>(loops & 0xFF), static_cast<GifByteType>(loops >> 8)};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof name, name) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof count, count) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

// Writes one frame: with `animated` its own palette and a graphic control block with its delay; else the palette
// is the global one, given to the screen (the first record) by `screen`.
bool PutFrame(GifFileType* gif, const QImage& image, int delayHundredths, bool animated, const QSize* screen,
              int loopCount)
{
    const GifFrame frame = PrepareGifFrame(image);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(frame.colours.size()), frame.colours.data());
    bool ok = map != nullptr;
    // Only the first frame of a file brings a screen, since the screen descriptor must come before
    // all other records and the looping extension follows it ahead of the first image.
    if (ok && screen != nullptr) {
        ok = EGifPutScreenDesc(gif, screen->width(), screen->height(), frame.bits, 0, animated ? nullptr : map) ==
             GIF_OK;
        if (ok && animated && loopCount >= 0) {
            ok = PutLoopExtension(gif, loopCount);
        }
    }
    // A still picture without transparency needs no control block; an animated frame needs one for
    // its delay, even a delay of 0.
    if (ok && (animated || frame.transparent >= 0)) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.DelayTime = std::clamp(delayHundredths, 0, 0xFFFF);
        control.TransparentColor = frame.transparent;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
    }
    const int width = frame.indexed.width();
    ok = ok && EGifPutImageDesc(gif, 0, 0, width, frame.indexed.height(), false, animated ? map : nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = 0; ok && y < frame.indexed.height(); ++y) {
        // EGifPutLine wants a writable line, so each row is copied out of the const image. Copying
        // only the width leaves out Qt's row padding: a row 5 pixels wide takes 8 bytes in the
        // image.
        std::memcpy(line.data(), frame.indexed.constScanLine(y), line.size());
        ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
    }
    // Freed on failure paths too; giflib made its own copies of the map for the descriptors.
    GifFreeMapObject(map);
    return ok;
}

// One frame as a whole GIF file: a still picture, unless it has a delay.
GpStatus EncodeOneFrame(const QImage& frame, int delayHundredths, int loopCount, std::vector<std::uint8_t>& encoded)
{
    if (frame.width() > kMostGifSide || frame.height() > kMostGifSide) {
        return kGpValueOverflow;  // a GIF's sizes are 16-bit
    }
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (gif == nullptr) {
        return kGpOutOfMemory;
    }
    // The extensions belong to GIF89a, and the version must be chosen before the screen descriptor
    // writes the signature.
    EGifSetGifVersion(gif, true);
    const QSize screen = frame.size();
    bool ok = PutFrame(gif, frame, delayHundredths, delayHundredths > 0, &screen, loopCount);
    // Closing comes first in the condition so that it also happens after a failed frame; it writes
    // the trailer and releases the handle.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    if (!ok) {
        return kGpGenericError;
    }
    // The caller's vector changes only on success.
    encoded.swap(out);
    return kGpOk;
}

// Sets the screen's size, which the file's seventh to tenth bytes hold (little-endian), once every frame is known.
void PutScreenSize(std::vector<std::uint8_t>& gif, int width, int height)
{
    if (gif.size() >= 10) {
        // A screen of 640 by 480 is stored as 0x80, 0x02, 0xE0, 0x01.
        gif[6] = static_cast<std::uint8_t>(width & 0xFF);
        gif[7] = static_cast<std::uint8_t>(width >> 8);
        gif[8] = static_cast<std::uint8_t>(height & 0xFF);
        gif[9] = static_cast<std::uint8_t>(height >> 8);
    }
}

}  // namespace

GifFrames::GifFrames() = default;

// The handle is still open here if the animation was begun but never finished. Closing writes to
// out_, which still exists while the destructor's body runs.
GifFrames::~GifFrames()
{
    if (gif_ != nullptr) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

// Runs when the second frame arrives, after Add has included that frame in width_ and height_. The
// screen size written here is provisional, as later frames may be larger. The first frame is
// released whether or not it was written.
GpStatus GifFrames::Begin() noexcept
{
    int error = 0;
    gif_ = EGifOpen(&out_, WriteToVector, &error);
    if (gif_ == nullptr) {
        return kGpOutOfMemory;
    }
    EGifSetGifVersion(gif_, true);
    const QSize screen(width_, height_);
    const bool ok = PutFrame(gif_, *first_, firstDelay_, true, &screen, loopCount_);
    first_.reset();
    return ok ? kGpOk : kGpGenericError;
}

GpStatus GifFrames::Add(const QImage& frame, int delayHundredths, int loopCount) noexcept
{
    // An oversized frame is refused before any state changes, so the writer can still take other
    // frames; failures further down are kept in failure_ and end the writing.
    if (frame.width() > kMostGifSide || frame.height() > kMostGifSide) {
        return kGpValueOverflow;
    }
    if (failure_ != kGpOk) {
        return failure_;
    }
    try {
        width_ = std::max(width_, frame.width());
        height_ = std::max(height_, frame.height());
        if (count_ == 0) {
            first_ = std::make_unique<QImage>(frame);  // shares its pixels
            firstDelay_ = delayHundredths;
            loopCount_ = loopCount;
            count_ = 1;
            return kGpOk;
        }
        if (count_ == 1) {
            failure_ = Begin();
        }
        // The screen and the loop count went out with the first frame in Begin, so no later frame
        // passes them.
        if (failure_ == kGpOk && !PutFrame(gif_, frame, delayHundredths, true, nullptr, -1)) {
            failure_ = kGpGenericError;
        }
        ++count_;
        return failure_;
    } catch (const std::bad_alloc&) {
        failure_ = kGpOutOfMemory;
        return failure_;
    } catch (...) {
        failure_ = kGpGenericError;
        return failure_;
    }
}

// Without frames there is nothing to write and the call fails. A single frame goes through
// EncodeOneFrame, where a delay above 0 selects the animated layout. Call it once, as it gives up
// the held frame or the open handle.
GpStatus GifFrames::Finish(std::vector<std::uint8_t>& encoded) noexcept
{
    try {
        if (failure_ != kGpOk) {
            return failure_;
        }
        if (count_ == 0) {
            return kGpInvalidParameter;
        }
        if (count_ == 1) {
            const GpStatus status = EncodeOneFrame(*first_, firstDelay_, loopCount_, encoded);
            first_.reset();
            return status;
        }
        int error = 0;
        const bool ok = EGifCloseFile(gif_, &error) == GIF_OK;
        // Cleared before the result is checked, or the destructor would close the handle a second
        // time.
        gif_ = nullptr;
        if (!ok) {
            return kGpGenericError;
        }
        // The size can be patched only now: the largest sides are known once the last frame is in.
        // Frames of 100 by 50 and 80 by 120 give a screen of 100 by 120.
        PutScreenSize(out_, width_, height_);
        encoded.swap(out_);
        out_.clear();
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

GpStatus EncodeGif(const QImage& frame, const SaveOptions& options, std::vector<std::uint8_t>& encoded) noexcept
{
    try {
        // With a delay of 0 the layout is the still one, so the loop count is not written.
        return EncodeOneFrame(frame, 0, options.loopCount, encoded);
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

std::unique_ptr<FrameWriter> NewGifFrames() { return std::make_unique<GifFrames>(); }

}  // namespace quorrin
