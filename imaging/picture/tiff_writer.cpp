/*
 * Writes TIFF files of one or more pages into memory through libtiff. Output is the "file" libtiff
 * sees: a byte vector with a position, reached through callbacks. The constructor opens it, each
 * Add sets the tags, writes the rows and closes the page's directory, and Finish closes libtiff's
 * handle and hands the bytes over. After Finish the handle is null, so further calls to Add or
 * Finish give kGpWrongState. EncodeTiff takes a single frame through the same steps.
 */
#include "imaging/picture/tiff_writer.h"

#include <tiffio.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <new>

namespace quorrin {

namespace {

// The compressions that can only hold black and white; Add forces a page with one of them to 1 bit
// per pixel.
bool WritesBilevel(std::uint32_t compression)
{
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
        // LZW itself, and any value not listed above.
        default:
            return COMPRESSION_LZW;
    }
}

// The 16-colour palette that 4-bit pages of more than 16 colours are reduced to.
QList<QRgb> SixteenColours()
{
    QList<QRgb> table;
    for (int i = 0; i < 16; ++i) {
        // Bit 0 of the index is red, bit 1 green, bit 2 blue, and bit 3 picks the bright level: 1
        // is (128, 0, 0), 9 is (255, 0, 0). Indexes 7 and 8 are set by hand, as the rule would
        // make 7 the middle grey and 8 a second black.
        const int level = (i & 8) ? 255 : 128;
        table.append(i == 7   ? qRgb(192, 192, 192)
                     : i == 8 ? qRgb(128, 128, 128)
                              : qRgb((i & 1) ? level : 0, (i & 2) ? level : 0, (i & 4) ? level : 0));
    }
    return table;
}

}  // namespace

// libtiff keeps a raw pointer to this object as its handle, so it must stay in place and outlive
// `tiff`.
struct TiffPages::Output {
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
    TIFF* tiff = nullptr;

    static tmsize_t Read(thandle_t handle, void* data, tmsize_t size)
    {
        auto* self = static_cast<Output*>(handle);
        // Nothing is left once the position is at or past the end. With 100 bytes and the position
        // at 90, a request for 20 gives 10.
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
            // A write may overlap old bytes, since libtiff goes back to link each new page's
            // directory to the one before. With 100 bytes and the position at 96, 8 bytes
            // overwrite 4 and grow the vector to 104.
            const std::uint64_t end = self->position + static_cast<std::uint64_t>(size);
            if (self->bytes.size() < end) {
                self->bytes.resize(static_cast<std::size_t>(end));
            }
        } catch (const std::bad_alloc&) {
            // Tells libtiff that the write failed; an exception must not pass through its C code.
            return -1;
        }
        std::memcpy(self->bytes.data() + self->position, data, static_cast<std::size_t>(size));
        self->position += static_cast<std::uint64_t>(size);
        return size;
    }
    static toff_t Seek(thandle_t handle, toff_t offset, int whence)
    {
        auto* self = static_cast<Output*>(handle);
        const std::uint64_t base = whence == SEEK_CUR ? self->position : whence == SEEK_END ? self->bytes.size() : 0;
        // The offset is unsigned, but a negative one converted to it still lands right, as the sum
        // wraps around. A position past the end allocates nothing until something is written
        // there.
        self->position = base + offset;
        return self->position;
    }
    // The bytes must survive the closing, because Finish hands them over afterwards.
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) { return static_cast<Output*>(handle)->bytes.size(); }
    // 0 means the bytes cannot be mapped, so libtiff goes through Read instead.
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};

TiffPages::TiffPages() : output_(std::make_unique<Output>())
{
    // Both handlers are global to libtiff, so this silences it for the whole process.
    TIFFSetErrorHandler(nullptr);  // failures are statuses, not console output
    TIFFSetWarningHandler(nullptr);
    // When opening fails the handle stays null, which the first Add reports as kGpWrongState.
    output_->tiff = TIFFClientOpen("picture", "w", output_.get(), Output::Read, Output::Write, Output::Seek,
                                   Output::Close, Output::Size, Output::Map, Output::Unmap);
}

TiffPages::~TiffPages()
{
    // Still open when Finish was never reached or refused. Closing may call back into output_,
    // which as a member is destroyed only after this body.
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
        // A bilevel compression wins over the asked depth: CCITT4 with colorDepth 24 still gives
        // 1. Without either, the frame's alpha channel decides between 32 and 24.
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
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, pages_ > 0 ? FILETYPE_PAGE : 0);
        // Qt keeps dots per metre: 3780 * 0.0254 is about 96 dpi. A frame without a resolution
        // gets 96.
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
            // Both formats keep their bytes in the order red, green, blue (and alpha) on any
            // machine, which is the sample order TIFF wants. RGBA8888 is not premultiplied,
            // matching the unassociated alpha tag below.
            source = frame.convertToFormat(depth == 32 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            const std::uint16_t samples = depth == 32 ? 4 : 3;
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
            if (depth == 32) {
                const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
                TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
            }
            row.resize(std::size_t{width} * samples);
        } else if (depth == 8 || depth == 4) {
            source = frame.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
            // A frame that comes out with 16 colours or fewer keeps its own table, whose indexes
            // fit in 4 bits. Otherwise it is reduced again from the original frame, not from the
            // already dithered one.
            if (depth == 4 && source.colorCount() > 16) {
                source = frame.convertToFormat(QImage::Format_Indexed8, SixteenColours(), Qt::DiffuseDither);
            }
            // libtiff reads 2 to the power of the depth entries from each colour array (16 or
            // 256), so the arrays have that length even when the table is shorter; the rest stays
            // black.
            const std::size_t entries = std::size_t{1} << depth;
            red.assign(entries, 0);
            green.assign(entries, 0);
            blue.assign(entries, 0);
            const QList<QRgb> table = source.colorTable();
            for (qsizetype i = 0; i < table.size() && static_cast<std::size_t>(i) < entries; ++i) {
                // TIFF colour maps hold 16-bit values: times 257 takes 255 to 65535 and 128 to
                // 32896.
                red[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(qRed(table[i]) * 257);
                green[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(qGreen(table[i]) * 257);
                blue[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(qBlue(table[i]) * 257);
            }
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, depth);
            // Must follow the bits per sample, from which libtiff works out how many entries to
            // copy.
            TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
            // Rounded up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3 bytes.
            row.resize((std::size_t{width} * depth + 7) / 8);
        } else if (depth == 1) {
            source = frame.convertToFormat(QImage::Format_Grayscale8);
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
            row.resize((std::size_t{width} + 7) / 8);
        } else {
            return kGpInvalidParameter;
        }
        // The default strip size depends on the length of a row, so the width, samples and bits
        // must be set before this.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* line = source.constScanLine(static_cast<int>(y));
            if (depth == 4) {
                // The pixels below are OR-ed in and the buffer is reused, so bits of the previous
                // row have to go first.
                std::fill(row.begin(), row.end(), 0);
                for (std::uint32_t x = 0; x < width; ++x) {
                    // The left pixel of a pair takes the high half: indexes 3 and 10 make 0x3A.
                    row[x / 2] |= static_cast<std::uint8_t>((line[x] & 0x0F) << ((x % 2) ? 0 : 4));
                }
            } else if (depth == 1) {
                std::fill(row.begin(), row.end(), 0);
                for (std::uint32_t x = 0; x < width; ++x) {
                    // A plain threshold without dithering; a set bit is white, as MINISBLACK says.
                    if (line[x] >= 128) {
                        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                        row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                    }
                }
            } else {
                // Copies only the row's own bytes: Qt pads its lines to 4 bytes, so 5 RGB pixels
                // use 15 of 16.
                std::memcpy(row.data(), line, row.size());
            }
            if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) {
                return kGpGenericError;
            }
        }
        // Completes the page and starts an empty directory, which is why every call sets all the
        // tags anew.
        if (!TIFFWriteDirectory(tiff)) {
            return kGpGenericError;
        }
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
    // Must come before the swap, while libtiff's handle still refers to the finished bytes.
    TIFFClose(output_->tiff);  // writes nothing more: every page's directory is already written
    // Keeps the destructor from closing the handle a second time.
    output_->tiff = nullptr;
    encoded.swap(output_->bytes);
    return kGpOk;
}

GpStatus EncodeTiff(const QImage& frame, const SaveOptions& options, std::vector<std::uint8_t>& encoded) noexcept
{
    try {
        TiffPages pages;
        const GpStatus status = pages.Add(frame, options);
        // On failure `encoded` is left alone, and the destructor of `pages` closes the unfinished
        // file.
        return status != kGpOk ? status : pages.Finish(encoded);
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

// Counts what libtiff has passed to Write, which after a successful Add includes that whole page.
std::size_t TiffPages::Size() const noexcept { return output_ != nullptr ? output_->bytes.size() : 0; }

std::unique_ptr<FrameWriter> NewTiffPages() { return std::make_unique<TiffPages>(); }

}  // namespace quorrin
