/*
 * Encodes one frame as a JPEG, PNG or BMP file in memory. Each encoder hands its work to
 * EncodeWithQt inside Guarded, which turns exceptions into statuses because the encoders are
 * noexcept. Only JPEG uses the save options: its frame is checked for size, then turned or
 * flipped, then written at the asked quality.
 */
#include "imaging/picture/qt_writers.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTransform>

#include <new>

namespace quorrin {

namespace {

QImage Transformed(const QImage& frame, std::uint32_t transformation)
{
    switch (transformation) {
        case kEncoderValueTransformRotate90:
            return frame.transformed(QTransform().rotate(90));
        case kEncoderValueTransformRotate180:
            return frame.transformed(QTransform().rotate(180));
        case kEncoderValueTransformRotate270:
            return frame.transformed(QTransform().rotate(270));
        case kEncoderValueTransformFlipHorizontal:
            return frame.mirrored(true, false);
        case kEncoderValueTransformFlipVertical:
            return frame.mirrored(false, true);
        default:
            // Zero and unknown values alike leave the frame as it is.
            return frame;
    }
}

GpStatus EncodeWithQt(const char* format, const QImage& frame, int quality, std::vector<std::uint8_t>& encoded)
{
    // Declared before the buffer that writes into it, so that it is destroyed after it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(frame)) {
        return writer.error() == QImageWriter::UnsupportedFormatError ? kGpUnknownImageFormat : kGpGenericError;
    }
    encoded.assign(bytes.begin(), bytes.end());
    return kGpOk;
}

// Runs a Qt writer, turning what Qt or the allocator throws into a status.
template <typename Write>
GpStatus Guarded(Write&& write) noexcept
{
    try {
        return write();
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

}  // namespace

GpStatus EncodeJpeg(const QImage& frame, const SaveOptions& options, std::vector<std::uint8_t>& encoded) noexcept
{
    // Tested before the turn, which is enough: a quarter turn only swaps the sides, and both have
    // the same limit.
    if (frame.width() > kMostJpegSide || frame.height() > kMostJpegSide) {
        return kGpValueOverflow;  // past what a JPEG file can describe
    }
    return Guarded(
        [&] { return EncodeWithQt("jpeg", Transformed(frame, options.transformation), options.quality, encoded); });
}

GpStatus EncodePng(const QImage& frame, const SaveOptions&, std::vector<std::uint8_t>& encoded) noexcept
{
    // -1 leaves the choice to Qt's writer; a quality set in the options has no effect here.
    return Guarded([&] { return EncodeWithQt("png", frame, -1, encoded); });
}

GpStatus EncodeBmp(const QImage& frame, const SaveOptions&, std::vector<std::uint8_t>& encoded) noexcept
{
    return Guarded([&] { return EncodeWithQt("bmp", frame, -1, encoded); });
}

}  // namespace quorrin
