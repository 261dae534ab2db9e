/*
 * Turns QImage frames into BMP, JPEG, GIF, TIFF or PNG bytes in memory, and describes those
 * encoders and the parameters they accept. For a single picture, FindEncoder gives the
 * description, ReadSaveOptions checks the passed parameters into SaveOptions, and EncodeFrame
 * picks the Qt, giflib or libtiff path. Several frames go through GifFrames or TiffPages, by calls
 * of Add followed by Finish. GifFrames keeps the images and encodes them together in Finish, while
 * TiffPages encodes each page during Add into a byte vector that libtiff uses as its file.
 * Failures come back as GpStatus values, and the caller's vector is replaced only once encoding
 * has succeeded.
 */
#include "imaging/picture/picture_encoders.h"

#include <gif_lib.h>
#include <tiffio.h>

#include <QBuffer>
#include <QImageWriter>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <new>

namespace quorrin {

namespace {

constexpr std::uint32_t kBuiltInCodec =
    kImageCodecFlagsEncoder | kImageCodecFlagsDecoder | kImageCodecFlagsSupportBitmap | kImageCodecFlagsBuiltin;

// The signatures by which each format is recognised, each followed by its mask.
constexpr std::uint8_t kBmpPattern[] = {'B', 'M'};
constexpr std::uint8_t kBmpMask[] = {0xFF, 0xFF};
constexpr std::uint8_t kJpegPattern[] = {0xFF, 0xD8};
constexpr std::uint8_t kJpegMask[] = {0xFF, 0xFF};
// Two signatures of six bytes stand back to back here; the count 2 and length 6 in the encoder
// table tell a reader where to split them.
constexpr std::uint8_t kGifPattern[] = {'G', 'I', 'F', '8', '9', 'a', 'G', 'I', 'F', '8', '7', 'a'};
constexpr std::uint8_t kGifMask[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Two four-byte signatures, for the little-endian (II) and the big-endian (MM) byte order, split
// by the count and length in the encoder table.
constexpr std::uint8_t kTiffPattern[] = {'I', 'I', 0x2A, 0x00, 'M', 'M', 0x00, 0x2A};
constexpr std::uint8_t kTiffMask[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kPngPattern[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kPngMask[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool IsJpeg(const EncoderDescription& encoder) { return encoder.clsid == kJpegEncoderClsid; }
bool IsTiff(const EncoderDescription& encoder) { return encoder.clsid == kTiffEncoderClsid; }

// Copies the bytes out because the value arrives as an untyped pointer with no promise of
// alignment. Call it only after OneLong has accepted the parameter, since it checks neither the
// pointer nor the type.
std::uint32_t Number(const PassedParameter& parameter)
{
    std::uint32_t value = 0;
    std::memcpy(&value, parameter.value, sizeof value);
    return value;
}

// The gate before Number: exactly one value, of type Long, with a pointer that is not null.
bool OneLong(const PassedParameter& parameter)
{
    return parameter.type == kEncoderParameterValueTypeLong && parameter.numberOfValues == 1 &&
           parameter.value != nullptr;
}

// ---- Qt writers (JPEG, PNG, BMP)

QImage Transformed(const QImage& frame, std::uint32_t transformation)
{
    // Qt's image coordinates have y pointing down, so positive angles turn the picture clockwise.
    // A quarter turn swaps width and height.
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
            // Any other number, including one that asks for no transformation, gives the frame
            // back as it is; QImage shares its pixels, so this copies none.
            return frame;
    }
}

// The writer fills a byte array in memory, and the result is copied out only after a successful
// write. A quality of -1 selects Qt's default for the format.
GpStatus EncodeWithQt(const char* format, const QImage& frame, int quality, std::vector<std::uint8_t>& encoded)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(frame)) {
        // Qt reports this error when it has no writer for the format, for instance when the image
        // plugin is not installed; that is told apart from a failed write.
        return writer.error() == QImageWriter::UnsupportedFormatError ? kGpUnknownImageFormat : kGpGenericError;
    }
    encoded.assign(bytes.begin(), bytes.end());
    return kGpOk;
}

// ---- GIF (giflib)

int WriteToVector(GifFileType* gif, const GifByteType* data, int length)
{
    // UserData is the vector whose address EncodeGifFrames passed to EGifOpen. giflib takes a
    // returned count other than the requested length as a write error, so the full length is
    // returned.
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// One frame made ready for GIF: its indexed pixels, its palette padded to a power of two, and the entry that stands
// for transparency (-1 for none).
struct GifFrame {
    QImage indexed;
    std::vector<GifColorType> colours;
    // Keeps colours.size() equal to 1 << bits, as giflib requires of a colour map.
    int bits = 1;
    int transparent = -1;
};

// An image that is already indexed keeps its pixels and palette; others are converted first. The
// palette is then padded and searched for a transparent entry.
GifFrame PrepareGifFrame(const QImage& frame)
{
    GifFrame prepared;
    // Up to 256 colours give an exact palette; more are reduced by Qt, with dithering.
    prepared.indexed = frame.format() == QImage::Format_Indexed8
                           ? frame
                           : frame.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    const QList<QRgb> table = prepared.indexed.colorTable();
    // GifBitSize gives the fewest bits that can number the colours: 5 colours need 3 bits, so the
    // palette grows to 8 entries. Counting at least 2 colours keeps an empty or one-colour table
    // at 1 bit.
    prepared.bits = std::max(1, GifBitSize(static_cast<int>(std::max<qsizetype>(2, table.size()))));
    // The added entries are zero, that is black, and fill the places past the end of Qt's table.
    prepared.colours.resize(std::size_t{1} << prepared.bits);
    for (qsizetype i = 0; i < table.size(); ++i) {
        prepared.colours[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(qRed(table[i])),
                                                         static_cast<GifByteType>(qGreen(table[i])),
                                                         static_cast<GifByteType>(qBlue(table[i]))};
        // A graphic control block can name only one transparent entry, so the first with alpha
        // below 128 is taken: 127 qualifies, 128 does not. GIF stores no partial alpha.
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
    // The logical screen takes the largest width and the largest height separately: frames of
    // 100x50 and 60x80 give a screen of 100x80. Every frame is placed at its top left corner.
    int width = 0;
    int height = 0;
    for (const QImage& frame : frames) {
        if (frame.width() > kMostGifSide || frame.height() > kMostGifSide) {
            return kGpValueOverflow;  // a GIF's sizes are 16-bit
        }
        width = std::max(width, frame.width());
        height = std::max(height, frame.height());
    }
    // Empty input has returned above, so element 0 exists. The delays run parallel to the frames,
    // one for each.
    const bool animated = frames.size() > 1 || delaysHundredths.at(0) > 0;
    std::vector<std::uint8_t> out;
    int error = 0;
    // giflib hands its output to WriteToVector as it goes, so the vector must outlive the handle.
    // It is a local one, which keeps a failed encoding out of the caller's result.
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (gif == nullptr) {
        return kGpOutOfMemory;
    }
    // Asks for GIF89a, the version that defines the graphic control block written below.
    EGifSetGifVersion(gif, true);
    bool ok = true;
    std::vector<GifPixelType> line;
    // Once a step fails, ok stays false and skips the remaining giflib calls, yet the pass still
    // reaches the freeing of its map, and the loop then ends.
    for (std::size_t i = 0; ok && i < frames.size(); ++i) {
        const GifFrame frame = PrepareGifFrame(frames[i]);
        ColorMapObject* map = GifMakeMapObject(static_cast<int>(frame.colours.size()), frame.colours.data());
        ok = map != nullptr;
        if (ok && i == 0) {
            // The screen descriptor goes out once, ahead of all images. It carries the palette
            // only for a still picture; an animation passes null here and gives each image its own
            // map.
            ok = EGifPutScreenDesc(gif, width, height, frame.bits, 0, animated ? nullptr : map) == GIF_OK;
        }
        // A still picture gets the block too when it has a transparent entry, because the image
        // data has no other place to name it.
        if (ok && (animated || frame.transparent >= 0)) {
            GraphicsControlBlock control{};
            control.DisposalMode = DISPOSAL_UNSPECIFIED;
            // The field is an unsigned 16-bit count of hundredths of a second: a delay of 70000
            // becomes 65535, and a negative one becomes 0.
            control.DelayTime = std::clamp(delaysHundredths.at(i), 0, 0xFFFF);
            // The -1 that means no transparent entry is also giflib's own value for it, so it
            // passes through unchanged.
            control.TransparentColor = frame.transparent;
            GifByteType extension[4];
            EGifGCBToExtension(&control, extension);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
        }
        const int frameWidth = frame.indexed.width();
        // A graphic control block applies to the image that follows it, so the descriptor has to
        // come after the extension.
        ok = ok &&
             EGifPutImageDesc(gif, 0, 0, frameWidth, frame.indexed.height(), false, animated ? map : nullptr) == GIF_OK;
        line.resize(static_cast<std::size_t>(frameWidth));
        for (int y = 0; ok && y < frame.indexed.height(); ++y) {
            // EGifPutLine takes a writable buffer, so each row is copied instead of handing over
            // the image's own memory. The copy also leaves out the padding at the end of a QImage
            // line.
            std::memcpy(line.data(), frame.indexed.constScanLine(y), line.size());
            ok = EGifPutLine(gif, line.data(), frameWidth) == GIF_OK;
        }
        // giflib keeps its own copies of the maps it was given, so this one can go at the end of
        // each pass. A null map is accepted.
        GifFreeMapObject(map);
    }
    // The close stands first in the expression so that it runs even after a failure; with ok
    // first, the handle would leak.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    if (!ok) {
        return kGpGenericError;
    }
    encoded.swap(out);
    return kGpOk;
}

GpStatus EncodeGif(const QImage& frame, std::vector<std::uint8_t>& encoded)
{
    // One frame with a zero delay takes the still-picture path, with a global palette.
    return EncodeGifFrames({frame}, {0}, encoded);
}

// ---- TIFF (libtiff)

bool WritesBilevel(std::uint32_t compression)
{
    // These three compressions encode black and white only, so choosing one forces a page to 1 bit
    // per pixel in TiffPages::Add.
    return compression == kEncoderValueCompressionCCITT3 || compression == kEncoderValueCompressionCCITT4 ||
           compression == kEncoderValueCompressionRle;
}

std::uint16_t TiffCompression(std::uint32_t compression)
{
    switch (compression) {
        case kEncoderValueCompressionCCITT3:
            return COMPRESSION_CCITTFAX3;
        case kEncoderValueCompressionCCITT4:
            return COMPRESSION_CCITTFAX4;
        case kEncoderValueCompressionRle:
            return COMPRESSION_CCITTRLE;
        case kEncoderValueCompressionNone:
            return COMPRESSION_NONE;
        default:
            // LZW serves both as an explicit choice and as the default when no known compression
            // was asked for.
            return COMPRESSION_LZW;
    }
}

// The 16-colour palette that 4-bit pages of more than 16 colours are reduced to.
QList<QRgb> SixteenColours()
{
    QList<QRgb> table;
    for (int i = 0; i < 16; ++i) {
        // Bits 0, 1 and 2 of the index switch red, green and blue, and bit 3 selects the bright
        // level: 3 gives (128, 128, 0) and 9 gives (255, 0, 0). Entries 7 and 8 are set apart as
        // light and dark grey, since the rule would make them dark grey and a second black.
        const int level = (i & 8) ? 255 : 128;
        table.append(i == 7   ? qRgb(192, 192, 192)
                     : i == 8 ? qRgb(128, 128, 128)
                              : qRgb((i & 1) ? level : 0, (i & 2) ? level : 0, (i & 4) ? level : 0));
    }
    return table;
}

}  // namespace

// Only stores the frame. Encoding waits for Finish because the screen descriptor at the start of
// the file needs the largest size among all frames.
GpStatus GifFrames::Add(const QImage& frame, int delayHundredths) noexcept
{
    // The same limit as in EncodeGifFrames, tested here so that an oversized frame is refused when
    // it is added and does not spoil the whole animation later.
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

// The stored frames are dropped whatever status the encoder returns, so the object starts empty
// again. With no frames added, the result is kGpInvalidParameter.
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

// A file in memory for libtiff: the static functions are its client callbacks, and the handle they
// receive is the Output itself. The position may be moved anywhere, as in a real file.
struct TiffPages::Output {
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
    TIFF* tiff = nullptr;

    static tmsize_t Read(thandle_t handle, void* data, tmsize_t size)
    {
        auto* self = static_cast<Output*>(handle);
        // At or past the end nothing is available, and the subtraction is avoided because it would
        // wrap around in unsigned arithmetic.
        const std::uint64_t available = self->position < self->bytes.size() ? self->bytes.size() - self->position : 0;
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(available, static_cast<std::uint64_t>(size)));
        std::memcpy(data, self->bytes.data() + self->position, count);
        self->position += count;
        return static_cast<tmsize_t>(count);
    }
    static tmsize_t Write(thandle_t handle, void* data, tmsize_t size)
    {
        auto* self = static_cast<Output*>(handle);
        try {
            // Writing inside the existing bytes overwrites them, as libtiff does when it goes back
            // to patch an offset; only the part past the end grows the vector. With 100 bytes
            // held, 20 bytes written at position 90 make it 110 long.
            const std::uint64_t end = self->position + static_cast<std::uint64_t>(size);
            if (self->bytes.size() < end) {
                self->bytes.resize(static_cast<std::size_t>(end));
            }
        } catch (const std::bad_alloc&) {
            // libtiff is C code, so a shortage of memory is reported as a failed write and not
            // thrown through it.
            return -1;
        }
        std::memcpy(self->bytes.data() + self->position, data, static_cast<std::size_t>(size));
        self->position += static_cast<std::uint64_t>(size);
        return size;
    }
    static toff_t Seek(thandle_t handle, toff_t offset, int whence)
    {
        auto* self = static_cast<Output*>(handle);
        // SEEK_SET counts from 0. The sum is unsigned, so a negative offset from the current
        // position or the end still lands right by wrapping around.
        const std::uint64_t base = whence == SEEK_CUR ? self->position : whence == SEEK_END ? self->bytes.size() : 0;
        self->position = base + offset;
        return self->position;
    }
    // Nothing is released here: the bytes must survive TIFFClose so that Finish can hand them
    // over.
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) { return static_cast<Output*>(handle)->bytes.size(); }
    // Zero tells libtiff that the file cannot be mapped, so it goes through Read instead.
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};

TiffPages::TiffPages() : output_(std::make_unique<Output>())
{
    // These handlers belong to the whole process, so other users of libtiff in it lose their
    // messages as well.
    TIFFSetErrorHandler(nullptr);  // failures are statuses, not console output
    TIFFSetWarningHandler(nullptr);
    // libtiff keeps the raw Output pointer for its callbacks, so the Output lives on the heap at a
    // fixed address. The name serves only for messages. If opening fails, tiff stays null and Add
    // reports kGpWrongState.
    output_->tiff = TIFFClientOpen("picture", "w", output_.get(), Output::Read, Output::Write, Output::Seek,
                                   Output::Close, Output::Size, Output::Map, Output::Unmap);
}

TiffPages::~TiffPages()
{
    // Closes a file that Finish never took, for example after a failed Add. The callbacks may
    // still run during the close, and output_ is still alive in the destructor's body.
    if (output_->tiff != nullptr) {
        TIFFClose(output_->tiff);
    }
}

GpStatus TiffPages::Add(const QImage& frame, const SaveOptions& options) noexcept
{
    TIFF* tiff = output_->tiff;
    if (tiff == nullptr) {
        return kGpWrongState;
    }
    try {
        // The first matching rule decides: a bilevel compression means 1 bit whatever depth was
        // asked for, then comes the requested depth, then 32 bits for a frame with alpha and 24
        // without. CCITT4 with a requested depth of 24 therefore gives 1.
        const std::uint32_t depth = WritesBilevel(options.compression) ? 1
                                    : options.colorDepth != 0          ? options.colorDepth
                                    : frame.hasAlphaChannel()          ? 32
                                                                       : 24;
        const auto width = static_cast<std::uint32_t>(frame.width());
        const auto height = static_cast<std::uint32_t>(frame.height());
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                     TiffCompression(depth == 1                           ? options.compression
                                     : WritesBilevel(options.compression) ? kEncoderValueCompressionLZW
                                                                          : options.compression));
        // The first page is marked as an ordinary image and the later ones as pages of a document.
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, pages_ > 0 ? FILETYPE_PAGE : 0);
        // Qt stores dots per metre and an inch is 0.0254 m: 11811 dots per metre become about 300
        // dpi. An image without a resolution is given 96.
        const double dpiX = frame.dotsPerMeterX() > 0 ? frame.dotsPerMeterX() * 0.0254 : 96.0;
        const double dpiY = frame.dotsPerMeterY() > 0 ? frame.dotsPerMeterY() * 0.0254 : 96.0;
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(dpiX));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(dpiY));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);

        // One row of the page in the chosen depth.
        std::vector<std::uint8_t> row;
        QImage source;
        std::vector<std::uint16_t> red, green, blue;
        if (depth == 32 || depth == 24) {
            // Both formats store their samples byte by byte in R, G, B(, A) order on any machine,
            // so a row can be written without rearranging.
            source = frame.convertToFormat(depth == 32 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            const std::uint16_t samples = depth == 32 ? 4 : 3;
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
            if (depth == 32) {
                // RGBA8888 is not premultiplied, which is what unassociated alpha declares; the
                // other kind would make readers undo a multiplication that never happened.
                const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
                TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
            }
            row.resize(std::size_t{width} * samples);
        } else if (depth == 8 || depth == 4) {
            source = frame.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
            // A frame with at most 16 colours keeps its exact palette. The reduction starts again
            // from the original frame, so it does not dither an image that is already dithered.
            if (depth == 4 && source.colorCount() > 16) {
                source = frame.convertToFormat(QImage::Format_Indexed8, SixteenColours(), Qt::DiffuseDither);
            }
            // A TIFF colour map must have exactly 2^depth entries per channel, 16 or 256 here, so
            // the unused ones stay black.
            const std::size_t entries = std::size_t{1} << depth;
            red.assign(entries, 0);
            green.assign(entries, 0);
            blue.assign(entries, 0);
            const QList<QRgb> table = source.colorTable();
            for (qsizetype i = 0; i < table.size() && static_cast<std::size_t>(i) < entries; ++i) {
                // TIFF palettes are 16-bit. The factor 257 repeats the byte in both halves, so 255
                // becomes 65535 and 128 becomes 0x8080.
                red[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(qRed(table[i]) * 257);
                green[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(qGreen(table[i]) * 257);
                blue[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(qBlue(table[i]) * 257);
            }
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, depth);
            TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
            // Rounds up to whole bytes: 5 pixels of 4 bits are 20 bits, which take 3 bytes.
            row.resize((std::size_t{width} * depth + 7) / 8);
        } else if (depth == 1) {
            // The page is cut to black and white by a threshold on its grey values below, without
            // dithering. In the declared photometric a set bit is white.
            source = frame.convertToFormat(QImage::Format_Grayscale8);
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
            row.resize((std::size_t{width} + 7) / 8);
        } else {
            return kGpInvalidParameter;
        }
        // libtiff works out the rows per strip from the length of a row, so width, samples and
        // bits per sample have to be set before this.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* line = source.constScanLine(static_cast<int>(y));
            if (depth == 4) {
                // The pixels are merged in with OR, so whatever the previous row left must be
                // cleared first.
                std::fill(row.begin(), row.end(), 0);
                for (std::uint32_t x = 0; x < width; ++x) {
                    // The left pixel of each pair takes the high half of the byte: indexes 1, 2, 3
                    // give the bytes 0x12 and 0x30.
                    row[x / 2] |= static_cast<std::uint8_t>((line[x] & 0x0F) << ((x % 2) ? 0 : 4));
                }
            } else if (depth == 1) {
                std::fill(row.begin(), row.end(), 0);
                for (std::uint32_t x = 0; x < width; ++x) {
                    if (line[x] >= 128) {
                        // The leftmost pixel is the highest bit: a light pixel at x = 10 sets 0x20
                        // in byte 1.
                        row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                    }
                }
            } else {
                // Copies the row's own length and not bytesPerLine, because QImage pads lines to 4
                // bytes: 5 pixels of 24 bits are 15 bytes in a line of 16.
                std::memcpy(row.data(), line, row.size());
            }
            if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) {
                return kGpGenericError;
            }
        }
        // Ends this page and starts an empty directory, which is why each Add sets every tag anew.
        if (!TIFFWriteDirectory(tiff)) {
            return kGpGenericError;
        }
        // Counted only when the page is complete: Finish refuses a file with none, and the next
        // page's subfile type depends on it.
        ++pages_;
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

GpStatus TiffPages::Finish(std::vector<std::uint8_t>& encoded) noexcept
{
    if (output_->tiff == nullptr || pages_ == 0) {
        return kGpWrongState;
    }
    TIFFClose(output_->tiff);  // writes nothing more: every page's directory is already written
    // Keeps the destructor from closing the file a second time, and makes any later Add or Finish
    // return kGpWrongState.
    output_->tiff = nullptr;
    encoded.swap(output_->bytes);
    return kGpOk;
}

const std::vector<EncoderDescription>& BuiltInEncoders()
{
    // Built on the first call and never changed, so the reference returned here and the pointers
    // from FindEncoder stay valid. In each entry, the last two numbers are the count of signatures
    // and the length of each; their product is the size of the pattern and of its mask.
    static const std::vector<EncoderDescription> encoders = {
        {kBmpEncoderClsid, kImageFormatBMP, u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp",
         kBuiltInCodec, 1, 1, 2, kBmpPattern, kBmpMask},
        {kJpegEncoderClsid, kImageFormatJPEG, u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF",
         u"image/jpeg", kBuiltInCodec, 1, 1, 2, kJpegPattern, kJpegMask},
        {kGifEncoderClsid, kImageFormatGIF, u"Built-in GIF Codec", u"GIF", u"*.GIF", u"image/gif", kBuiltInCodec, 1, 2,
         6, kGifPattern, kGifMask},
        {kTiffEncoderClsid, kImageFormatTIFF, u"Built-in TIFF Codec", u"TIFF", u"*.TIF;*.TIFF", u"image/tiff",
         kBuiltInCodec, 1, 2, 4, kTiffPattern, kTiffMask},
        {kPngEncoderClsid, kImageFormatPNG, u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png", kBuiltInCodec, 1, 1,
         8, kPngPattern, kPngMask},
    };
    return encoders;
}

// Gives null when no encoder has this class id.
const EncoderDescription* FindEncoder(const Guid& clsid)
{
    for (const EncoderDescription& encoder : BuiltInEncoders()) {
        if (encoder.clsid == clsid) {
            return &encoder;
        }
    }
    return nullptr;
}

// The choices listed here should stay in step with what ReadSaveOptions accepts; the TIFF depths,
// for example, appear there and as branches in TiffPages::Add.
std::vector<EncoderParameterDescription> ParametersOf(const EncoderDescription& encoder)
{
    if (IsJpeg(encoder)) {
        return {
            {kEncoderTransformation,
             kEncoderParameterValueTypeLong,
             {kEncoderValueTransformRotate90, kEncoderValueTransformRotate180, kEncoderValueTransformRotate270,
              kEncoderValueTransformFlipHorizontal, kEncoderValueTransformFlipVertical}},
            {kEncoderQuality, kEncoderParameterValueTypeLongRange, {0, 100}},
            {kEncoderLuminanceTable, kEncoderParameterValueTypeShort, {}},
            {kEncoderChrominanceTable, kEncoderParameterValueTypeShort, {}},
        };
    }
    if (IsTiff(encoder)) {
        return {
            {kEncoderCompression,
             kEncoderParameterValueTypeLong,
             {kEncoderValueCompressionLZW, kEncoderValueCompressionCCITT3, kEncoderValueCompressionRle,
              kEncoderValueCompressionCCITT4, kEncoderValueCompressionNone}},
            {kEncoderColorDepth, kEncoderParameterValueTypeLong, {1, 4, 8, 24, 32}},
            {kEncoderSaveFlag, kEncoderParameterValueTypeLong, {kEncoderValueMultiFrame}},
        };
    }
    if (encoder.clsid == kGifEncoderClsid) {
        return {{kEncoderSaveFlag, kEncoderParameterValueTypeLong, {kEncoderValueMultiFrame}}};
    }
    return {};  // BMP and PNG take no parameters
}

GpStatus ReadSaveOptions(const EncoderDescription& encoder, const std::vector<PassedParameter>& parameters,
                         SaveOptions& options)
{
    // Parameters are applied in order, so a repeated one overrides the earlier. Options that are
    // not mentioned keep their incoming values, and an error leaves those already read in place.
    for (const PassedParameter& parameter : parameters) {
        if (parameter.numberOfValues != 0 && parameter.value == nullptr) {
            return kGpInvalidParameter;
        }
        if (IsJpeg(encoder) && parameter.category == kEncoderQuality) {
            // OneLong comes first so that Number never reads through a null pointer or from a
            // value of another type.
            if (!OneLong(parameter) || Number(parameter) > 100) {
                return kGpInvalidParameter;
            }
            options.quality = static_cast<int>(Number(parameter));
        } else if (IsJpeg(encoder) && parameter.category == kEncoderTransformation) {
            if (!OneLong(parameter) || Number(parameter) < kEncoderValueTransformRotate90 ||
                Number(parameter) > kEncoderValueTransformFlipVertical) {
                return kGpInvalidParameter;
            }
            options.transformation = Number(parameter);
        } else if (IsJpeg(encoder) &&
                   (parameter.category == kEncoderLuminanceTable || parameter.category == kEncoderChrominanceTable)) {
            // The quantisation tables are recognised, so they get a status of their own instead of
            // the one for unknown parameters.
            return kGpNotImplemented;
        } else if (IsTiff(encoder) && parameter.category == kEncoderCompression) {
            if (!OneLong(parameter) || Number(parameter) < kEncoderValueCompressionLZW ||
                Number(parameter) > kEncoderValueCompressionNone) {
                return kGpInvalidParameter;
            }
            options.compression = Number(parameter);
        } else if (IsTiff(encoder) && parameter.category == kEncoderColorDepth) {
            // A value of the wrong type or count becomes 0, which the list of depths below
            // refuses.
            const std::uint32_t depth = OneLong(parameter) ? Number(parameter) : 0;
            if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) {
                return kGpInvalidParameter;
            }
            options.colorDepth = depth;
        } else if ((IsTiff(encoder) || encoder.clsid == kGifEncoderClsid) && parameter.category == kEncoderSaveFlag) {
            if (!OneLong(parameter)) {
                return kGpInvalidParameter;
            }
            // A multi-page TIFF adds pages, an animated GIF frames in time.
            const std::uint32_t addsFrame =
                IsTiff(encoder) ? kEncoderValueFrameDimensionPage : kEncoderValueFrameDimensionTime;
            // Tested ahead of the switch because the accepted value depends on the format: the
            // time dimension is refused for a TIFF, and the page dimension for a GIF.
            if (Number(parameter) == addsFrame) {
                options.saveFlag = IsTiff(encoder) ? SaveFlag::Page : SaveFlag::Time;
                continue;
            }
            switch (Number(parameter)) {
                case kEncoderValueMultiFrame:
                    options.saveFlag = SaveFlag::MultiFrame;
                    break;
                case kEncoderValueFlush:
                    options.saveFlag = SaveFlag::Flush;
                    break;
                case kEncoderValueLastFrame:
                    options.saveFlag = SaveFlag::LastFrame;
                    break;
                default:
                    return kGpInvalidParameter;
            }
        } else {
            // Reached by unknown categories and by those of another format, such as a quality for
            // a PNG. BMP and PNG match no branch above, so any parameter fails for them.
            return kGpInvalidParameter;
        }
    }
    return kGpOk;
}

GpStatus EncodeFrame(const EncoderDescription& encoder, const QImage& frame, const SaveOptions& options,
                     std::vector<std::uint8_t>& encoded) noexcept
{
    // The function is noexcept, so an exception from Qt or the containers has to become a status
    // here; one that escaped would end the process.
    try {
        if (encoder.clsid == kGifEncoderClsid) {
            return EncodeGif(frame, encoded);
        }
        if (IsTiff(encoder)) {
            // A one-page file through the same class as multi-page saves. If Add fails, the
            // destructor closes the libtiff handle.
            TiffPages pages;
            const GpStatus status = pages.Add(frame, options);
            return status != kGpOk ? status : pages.Finish(encoded);
        }
        if (IsJpeg(encoder)) {
            // Tested before the transformation; a quarter turn only swaps the sides, so the result
            // keeps to the limit too.
            if (frame.width() > kMostJpegSide || frame.height() > kMostJpegSide) {
                return kGpValueOverflow;  // past what a JPEG file can describe
            }
            return EncodeWithQt("jpeg", Transformed(frame, options.transformation), options.quality, encoded);
        }
        return EncodeWithQt(encoder.clsid == kBmpEncoderClsid ? "bmp" : "png", frame, -1, encoded);
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

}  // namespace quorrin
