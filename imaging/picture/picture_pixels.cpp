#include "imaging/picture/picture_pixels.h"

#include "imaging/picture/gif_records.h"
#include "imaging/picture/picture_formats.h"
#include "imaging/picture/picture_metadata.h"
#include "imaging/picture/png_decoding.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>

#include <algorithm>
#include <limits>
#include <new>
#include <span>
#include <string_view>

namespace quorrin {

namespace {

// The encoded picture as Qt's readers take it: its bytes, owned by `encoded`, not copied.
GpStatus EncodedBytes(const GpImage& picture, EncodedPicture& encoded, QByteArray& bytes)
{
    if (const GpStatus status = ReadEncodedPicture(picture, encoded); status != kGpOk) {
        return status;
    }
    bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(encoded.bytes.data()),
                                    static_cast<qsizetype>(encoded.bytes.size()));
    return kGpOk;
}

// Bytes that a frame of this size takes once decoded to 32-bit pixels; above the limit for a nonsensical size.
std::size_t DecodedSize(QSize size)
{
    if (!size.isValid()) {
        return 0;  // the reader gives no size ahead: its own allocation limit applies
    }
    const std::size_t limit = PictureMemoryLimit();
    const auto pixels = static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height());
    return pixels > limit / 4 ? limit + 1 : static_cast<std::size_t>(pixels * 4);
}

GpStatus ReaderFailure(QImageReader::ImageReaderError error)
{
    return error == QImageReader::UnsupportedFormatError ? kGpUnknownImageFormat : kGpGenericError;
}

// The format that Qt's reader `format` reads (picture_formats.h); null for none of them.
const FormatFacts* FormatOfReader(const QByteArray& format)
{
    return FormatOfPixelReader(std::string_view(format.constData(), static_cast<std::size_t>(format.size())));
}

// The frame dimension of a picture: pages where its format is none of the formats.
Guid DimensionOf(const QByteArray& format, int frameCount)
{
    const FormatFacts* facts = FormatOfReader(format);
    if (facts == nullptr) {
        return kFrameDimensionPage;
    }
    return frameCount > 1 ? facts->frameDimension : facts->stillDimension;
}

// A GIF frame as Qt composes it, indexed by the colour table of its image in the file: the table in the file's
// order, its transparent entry without alpha. Null when a pixel has a colour that table lacks (a frame composed
// over an earlier one of other colours).
QImage IndexedByFilePalette(const QImage& composed, const GifImageRecord& palette)
{
    if (palette.colours.empty()) {
        return {};
    }
    QList<QRgb> table(palette.colours.begin(), palette.colours.end());
    QHash<QRgb, int> indexOf;
    for (qsizetype i = table.size() - 1; i >= 0; --i) {
        if (i != palette.transparent) {
            indexOf.insert(table[i], static_cast<int>(i));  // the first entry of a colour wins
        }
    }
    if (palette.transparent >= 0) {
        table[palette.transparent] &= 0x00FFFFFF;
    }
    const bool opaque = composed.format() == QImage::Format_RGB32;  // its alpha bytes are all 0xFF
    const QImage frame = opaque || composed.format() == QImage::Format_ARGB32
                             ? composed
                             : composed.convertToFormat(QImage::Format_ARGB32);
    QImage indexed(frame.size(), QImage::Format_Indexed8);
    if (indexed.isNull()) {
        return {};
    }
    indexed.setColorTable(table);
    for (int y = 0; y < frame.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        QRgb last = 0;
        int lastIndex = -1;  // neighbouring pixels mostly share their colour: look each run up once
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb colour = opaque ? in[x] | 0xFF000000 : in[x];
            if (colour != last || lastIndex < 0) {
                last = colour;
                lastIndex = -1;
                if (qAlpha(colour) == 0) {
                    lastIndex = palette.transparent;
                } else if (qAlpha(colour) == 255) {
                    lastIndex = indexOf.value(colour, -1);
                }
                if (lastIndex < 0) {
                    return {};
                }
            }
            out[x] = static_cast<uchar>(lastIndex);
        }
    }
    return indexed;
}

// Gives every pixel of an indexed frame a colour, and the frame no more colours than its pixels can index: a
// damaged or careless file (a BMP whose palette is shorter than its pixels' indices, say) leaves pixels pointing
// past the colour table, whose colour Qt leaves undefined and each writer would then guess differently. The
// missing entries are opaque black.
void CompleteColourTable(QImage& frame)
{
    const bool mono = frame.format() == QImage::Format_Mono || frame.format() == QImage::Format_MonoLSB;
    if (frame.format() != QImage::Format_Indexed8 && !mono) {
        return;
    }
    const int possible = mono ? 2 : 256;
    if (frame.colorCount() > possible) {
        // A 1-bit BMP may list more colours than its pixels can index; writers reject such a palette.
        frame.setColorTable(frame.colorTable().first(possible));
        return;
    }
    if (frame.colorCount() == possible) {
        return;
    }
    int highest = -1;
    for (int y = 0; y < frame.height() && highest < possible - 1; ++y) {
        if (mono) {
            for (int x = 0; x < frame.width(); ++x) {
                highest = std::max(highest, frame.pixelIndex(x, y));
            }
        } else {
            const uchar* row = frame.constScanLine(y);
            highest = std::max<int>(highest, *std::max_element(row, row + frame.width()));
        }
    }
    if (highest >= frame.colorCount()) {
        QList<QRgb> table = frame.colorTable();
        table.resize(highest + 1, qRgb(0, 0, 0));
        frame.setColorTable(table);
    }
}

// The reader's next frame. A 16-bit PNG with a transparent colour, which Qt's reader gets wrong, is decoded with
// libpng instead (png_decoding.h).
GpStatus ReadFrame(QImageReader& reader, const QByteArray& format, QImage& frame)
{
    if (const auto* buffer = qobject_cast<const QBuffer*>(reader.device()); format == "png" && buffer != nullptr) {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(buffer->data().constData()),
                                                  static_cast<std::size_t>(buffer->data().size()));
        if (HasSixteenBitTransparentColour(bytes)) {
            return DecodeSixteenBitPng(bytes, PictureMemoryLimit(), frame);
        }
    }
    return reader.read(&frame) ? kGpOk : ReaderFailure(reader.error());
}

// Points `reader` at `bytes` through `buffer`, within the memory limit.
void PrepareReader(const QByteArray& bytes, QBuffer& buffer, QImageReader& reader)
{
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    // Qt's limit counts whole megabytes; the checks here hold the exact one.
    const std::size_t megabytes = (PictureMemoryLimit() + (1 << 20) - 1) >> 20;
    reader.setAllocationLimit(static_cast<int>(std::min<std::size_t>(megabytes, std::numeric_limits<int>::max())));
    reader.setAutoTransform(false);  // pixels as stored; orientation is the caller's business
}

// Runs `read` over a Qt reader of the picture's encoded bytes, turning what Qt or the allocator throws into a
// status.
template <typename Read>
GpStatus WithReader(const GpImage& picture, Read&& read) noexcept
{
    if (!picture.decodable) {
        return kGpUnknownImageFormat;
    }
    try {
        EncodedPicture encoded;
        QByteArray bytes;
        if (const GpStatus status = EncodedBytes(picture, encoded, bytes); status != kGpOk) {
            return status;
        }
        QBuffer buffer;
        QImageReader reader;
        PrepareReader(bytes, buffer, reader);
        return read(reader);
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

// One frame as decoding gives it.
struct DecodedFrame {
    QImage image;
    int delay = 0;  // milliseconds
};

}  // namespace

struct FrameCursor {
    EncodedPicture encoded;
    QByteArray bytes;  // the encoded bytes, not copied
    QBuffer buffer;
    QImageReader reader;  // after the buffer it reads: destroyed first
    QByteArray format;
    const FormatFacts* facts = nullptr;
    int count = 1;
    Guid dimension = kFrameDimensionPage;
    std::size_t next = 0;  // the frame the reader reads next
    bool recordsRead = false;
    GifRecords gif;  // a GIF's records, read once
};

namespace {

// A reader of the picture's encoded bytes at its first frame, with what its header says of the whole picture.
GpStatus OpenCursor(const GpImage& picture, std::shared_ptr<FrameCursor>& cursor)
{
    if (!picture.decodable) {
        return kGpUnknownImageFormat;
    }
    auto made = std::make_shared<FrameCursor>();
    if (const GpStatus status = EncodedBytes(picture, made->encoded, made->bytes); status != kGpOk) {
        return status;
    }
    PrepareReader(made->bytes, made->buffer, made->reader);
    // canRead() and format() first: once Qt's ICO reader has counted its images it no longer recognises the file.
    // None of the three moves the TIFF reader on from its first page. (The reader forgets the format after the last
    // frame, too.)
    if (!made->reader.canRead()) {
        return kGpUnknownImageFormat;
    }
    made->format = made->reader.format();
    made->facts = FormatOfReader(made->format);
    made->count = std::max(1, made->reader.imageCount());
    made->dimension = DimensionOf(made->format, made->count);
    cursor = std::move(made);
    return kGpOk;
}

// Qt composes GIF frames in 32 bits; they are indexed again by the file's palette of that image, else (when the
// composed frame shows colours of earlier images) by exactly the colours it holds: a GIF frame has at most 256.
// Unless every image was read the frames would not match their palettes.
void IndexGifFrame(FrameCursor& cursor, std::size_t index, QImage& frame)
{
    if (!cursor.recordsRead) {
        cursor.gif = ReadGifRecords(cursor.encoded.bytes);
        cursor.recordsRead = true;
    }
    QImage indexed;
    if (cursor.gif.complete && static_cast<int>(cursor.gif.images.size()) == cursor.count) {
        indexed = IndexedByFilePalette(frame, cursor.gif.images[index]);
    }
    if (!indexed.isNull()) {
        frame = std::move(indexed);
    } else if (frame.format() == QImage::Format_RGB32) {
        frame = frame.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    }
}

// Decodes frame `index` alone, taking at most `budget` bytes. TIFF pages and icon images are jumped to (the next one
// by a step); the frames of other pictures are read on from where the cursor stopped, each let go again, so `index`
// must not lie behind it.
GpStatus DecodeAt(FrameCursor& cursor, std::size_t index, std::size_t budget, DecodedFrame& decoded)
{
    QImageReader& reader = cursor.reader;
    if (cursor.facts != nullptr && cursor.facts->jumpsToFrames && (index > 0 || cursor.next > 0)) {
        // The reader stays on the frame it read last: the one after it is a step on.
        const bool moved =
            index == cursor.next ? reader.jumpToNextImage() : reader.jumpToImage(static_cast<int>(index));
        if (!moved) {
            return ReaderFailure(reader.error());
        }
        cursor.next = index;
    }
    QImage frame;
    for (;;) {
        if (DecodedSize(reader.size()) > budget) {
            return kGpOutOfMemory;
        }
        const GpStatus status = ReadFrame(reader, cursor.format, frame);
        ++cursor.next;
        if (status != kGpOk) {
            return status;
        }
        if (cursor.next > index) {
            break;
        }
    }
    decoded.delay = std::max(0, reader.nextImageDelay());
    if (cursor.format == "gif") {
        IndexGifFrame(cursor, index, frame);
    }
    CompleteColourTable(frame);
    if (static_cast<std::size_t>(frame.sizeInBytes()) > budget) {
        return kGpOutOfMemory;
    }
    decoded.image = std::move(frame);
    return kGpOk;
}

// Decodes frame `index` of the picture with its cursor, made (again) when there is none or when it has passed the
// frame. A cursor that failed is dropped.
GpStatus DecodeWithCursor(GpImage& picture, std::shared_ptr<FrameCursor>& cursor, std::size_t index, std::size_t budget,
                          DecodedFrame& decoded) noexcept
{
    try {
        const bool jumps = cursor != nullptr && cursor->facts != nullptr && cursor->facts->jumpsToFrames;
        if (cursor == nullptr || (!jumps && index < cursor->next)) {
            cursor.reset();
            if (const GpStatus status = OpenCursor(picture, cursor); status != kGpOk) {
                return status;
            }
        }
        if (index >= static_cast<std::size_t>(cursor->count)) {
            return kGpInvalidParameter;
        }
        const GpStatus status = DecodeAt(*cursor, index, budget, decoded);
        if (status != kGpOk) {
            cursor.reset();
        }
        return status;
    } catch (const std::bad_alloc&) {
        cursor.reset();
        return kGpOutOfMemory;
    } catch (...) {
        cursor.reset();
        return kGpGenericError;
    }
}

}  // namespace

namespace {

void FreePixels(PicturePixels* pixels) noexcept { delete pixels; }

}  // namespace

PixelsPointer NewPixels(std::size_t frameCount)
{
    PixelsPointer pixels(new PicturePixels, {&FreePixels});
    pixels->frames.resize(std::max<std::size_t>(frameCount, 1));
    pixels->delays.resize(pixels->frames.size(), 0);
    pixels->edited.resize(pixels->frames.size(), false);
    return pixels;
}

PixelsPointer CopyPixels(const PicturePixels& pixels)
{
    PixelsPointer copy(new PicturePixels(pixels), {&FreePixels});
    copy->cursor.reset();  // a reader is not shared: the copy makes its own
    return copy;
}

// The pixels of a picture that has none yet, with their first decoded frame `index`.
GpStatus FirstPixels(GpImage& picture, std::size_t index) noexcept
{
    std::shared_ptr<FrameCursor> cursor;
    DecodedFrame decoded;
    if (const GpStatus status = DecodeWithCursor(picture, cursor, index, PictureMemoryLimit(), decoded);
        status != kGpOk) {
        return status;
    }
    try {
        PixelsPointer pixels = NewPixels(static_cast<std::size_t>(cursor->count));
        pixels->dimension = cursor->dimension;
        pixels->active = index;
        pixels->frames[index] = std::move(decoded.image);
        pixels->delays[index] = decoded.delay;
        pixels->cursor = std::move(cursor);
        picture.pixels = std::move(pixels);
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    }
}

GpStatus EnsurePixels(GpImage& picture) noexcept
{
    if (picture.pixels != nullptr) {
        return kGpOk;  // its active frame is always decoded
    }
    return FirstPixels(picture, 0);
}

GpStatus SelectFrame(GpImage& picture, const Guid& dimension, std::size_t index) noexcept
{
    if (picture.pixels == nullptr) {
        PictureHeader header;
        if (const GpStatus status = ReadHeader(picture, header); status != kGpOk) {
            return status;
        }
        if (dimension != header.dimension || index >= static_cast<std::size_t>(header.frameCount)) {
            return kGpInvalidParameter;
        }
        return FirstPixels(picture, index);
    }
    PicturePixels& pixels = *picture.pixels;
    if (dimension != pixels.dimension || index >= pixels.frames.size()) {
        return kGpInvalidParameter;
    }
    if (index == pixels.active) {
        return kGpOk;
    }
    const std::size_t activeBytes = static_cast<std::size_t>(pixels.Active().sizeInBytes());
    const bool keepActive = pixels.edited[pixels.active];
    if (pixels.frames[index].isNull()) {
        // The changed frames stay; what they leave of the limit is what the new frame may take.
        const std::size_t kept = pixels.keptBytes + (keepActive ? activeBytes : 0);
        const std::size_t limit = PictureMemoryLimit();
        DecodedFrame decoded;
        if (const GpStatus status =
                DecodeWithCursor(picture, pixels.cursor, index, kept < limit ? limit - kept : 0, decoded);
            status != kGpOk) {
            return status;
        }
        pixels.frames[index] = std::move(decoded.image);
        pixels.delays[index] = decoded.delay;
    } else if (pixels.edited[index]) {
        const auto bytes = static_cast<std::size_t>(pixels.frames[index].sizeInBytes());
        pixels.keptBytes -= std::min(pixels.keptBytes, bytes);
    }
    if (keepActive) {
        pixels.keptBytes += activeBytes;
    } else {
        pixels.frames[pixels.active] = QImage();  // decoded again when it is selected again
    }
    pixels.active = index;
    return kGpOk;
}

GpStatus DecodeEmbeddedThumbnail(const GpImage& picture, QImage& thumbnail) noexcept
{
    thumbnail = QImage();
    if (picture.rawFormat != kImageFormatJPEG || !picture.decodable) {
        return kGpOk;  // in a TIFF file the second directory is a page, not a thumbnail
    }
    try {
        EncodedPicture encoded;
        QByteArray bytes;
        if (const GpStatus status = EncodedBytes(picture, encoded, bytes); status != kGpOk) {
            return status;
        }
        std::vector<std::uint8_t> embedded;
        if (ReadEmbeddedThumbnail(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()), embedded) != kGpOk ||
            embedded.empty()) {
            return kGpOk;
        }
        QBuffer buffer;
        QImageReader reader;
        PrepareReader(QByteArray::fromRawData(reinterpret_cast<const char*>(embedded.data()),
                                              static_cast<qsizetype>(embedded.size())),
                      buffer, reader);
        QImage decoded;
        if (DecodedSize(reader.size()) <= PictureMemoryLimit() && reader.read(&decoded)) {
            thumbnail = std::move(decoded);
        }
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

GpStatus ReadHeader(const GpImage& picture, PictureHeader& header) noexcept
{
    if (picture.pixels != nullptr) {
        const QImage& frame = picture.pixels->Active();
        header = {frame.width(), frame.height(), frame.format(), static_cast<int>(picture.pixels->frames.size()),
                  picture.pixels->dimension};
        return kGpOk;
    }
    return WithReader(picture, [&](QImageReader& reader) {
        if (!reader.canRead()) {  // before imageCount(), as in Decode
            return kGpUnknownImageFormat;
        }
        const QByteArray format = reader.format();
        header.frameCount = std::max(1, reader.imageCount());
        const QSize size = reader.size();
        header.width = size.width();
        header.height = size.height();
        // Qt's GIF reader tells no format ahead; every GIF frame is an indexed picture.
        header.format = format == "gif" ? QImage::Format_Indexed8 : reader.imageFormat();
        header.dimension = DimensionOf(format, header.frameCount);
        return size.isValid() ? kGpOk : ReaderFailure(reader.error());
    });
}

PixelDecoding PixelDecodingOf(const GpImage& picture)
{
    if (picture.pixels != nullptr) {
        return PixelDecoding::Possible;
    }
    if (!picture.decodable) {
        return PixelDecoding::MetadataOnly;
    }
    // Qt's readers by the names it lists them under; BMP, GIF, JPEG, PNG and ICO come with Qt itself, TIFF and WebP
    // with its image-format plugins.
    const FormatFacts* format = DecodableFormatNamed(picture.formatName);
    if (format == nullptr) {
        return PixelDecoding::Possible;
    }
    return QImageReader::supportedImageFormats().contains(format->pixelReader) ? PixelDecoding::Possible
                                                                               : PixelDecoding::ReaderMissing;
}

PixelFormat PixelFormatOf(QImage::Format format)
{
    switch (format) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return kPixelFormat1bppIndexed;
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8:  // the library gives 8-bit grey pictures a grey palette
        case QImage::Format_Alpha8:
            return kPixelFormat8bppIndexed;
        case QImage::Format_Grayscale16:
            return kPixelFormat16bppGrayScale;
        case QImage::Format_RGB555:
            return kPixelFormat16bppRGB555;
        case QImage::Format_RGB16:
            return kPixelFormat16bppRGB565;
        case QImage::Format_RGB32:
        case QImage::Format_RGB888:
        case QImage::Format_BGR888:
        case QImage::Format_RGBX8888:
            return kPixelFormat24bppRGB;
        case QImage::Format_ARGB32:
        case QImage::Format_RGBA8888:
            return kPixelFormat32bppARGB;
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBA8888_Premultiplied:
            return kPixelFormat32bppPARGB;
        case QImage::Format_RGBX64:
            return kPixelFormat48bppRGB;
        case QImage::Format_RGBA64:
            return kPixelFormat64bppARGB;
        case QImage::Format_RGBA64_Premultiplied:
            return kPixelFormat64bppPARGB;
        case QImage::Format_Invalid:
            return kPixelFormatUndefined;
        default:
            return kPixelFormat32bppARGB;  // Qt's other formats have no exact counterpart; they read as ARGB
    }
}

}  // namespace quorrin
