/*
 * Answers questions about a picture and carries out the operations on its pixels, each call giving
 * a GpStatus and passing its results back through pointers. A size comes from the decoded frame,
 * the stored metadata or the header, whichever is found first, so asking for it need not decode.
 * Operations on pixels call EnsurePixels and then work on the active frame. Turning a frame or
 * changing its palette sets its `edited` mark, and from then on the embedded thumbnail no longer
 * stands in for it. New pictures are filled before the caller gets them, so a failure never hands
 * out a half-made one.
 */
#include "imaging/library/image_library.h"

#include <QTransform>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "imaging/picture/picture.h"
#include "imaging/picture/picture_pixels.h"

// Queries, frames and the operations on a picture's pixels.

namespace quorrin {

// ---- Queries

namespace {

// Width and height are written just before a successful return, so a failure leaves them as they
// were. Callers rely on this when they pass the caller's own variable straight in. The null check
// here also serves the public functions that do not test `image` themselves.
GpStatus Size(GpImage* image, std::uint32_t& width, std::uint32_t& height)
{
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    // The decoded frame goes first because GdipImageRotateFlip may have swapped its sides: a 640 x
    // 480 picture turned by 90 degrees must answer 480 x 640, whatever its source says.
    if (image->pixels != nullptr) {
        width = static_cast<std::uint32_t>(image->pixels->Active().width());
        height = static_cast<std::uint32_t>(image->pixels->Active().height());
        return kGpOk;
    }
    // A zero in either field means that the size is not known from metadata. GdipImageRotateFlip
    // clears both for that reason.
    if (image->metadataWidth != 0 && image->metadataHeight != 0) {
        width = image->metadataWidth;
        height = image->metadataHeight;
        return kGpOk;
    }
    PictureHeader header;
    if (const GpStatus status = ReadHeader(*image, header); status != kGpOk) {
        return status;
    }
    width = static_cast<std::uint32_t>(header.width);
    height = static_cast<std::uint32_t>(header.height);
    return kGpOk;
}

// A resolution property (282 or 283): one unsigned rational, little-endian, in the unit of property 296 (2 inch,
// 3 centimetre). 0 when the picture has none that makes sense.
float StoredResolution(const GpImage& image, std::uint32_t id)
{
    const PictureProperty* property = image.Find(id);
    // The size test keeps the two 4-byte copies below inside the value. A longer value passes, and
    // its first rational is the one used.
    if (property == nullptr || property->type != kPropertyTagTypeRational || property->value.size() < 8) {
        return 0;
    }
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    std::memcpy(&numerator, property->value.data(), 4);
    std::memcpy(&denominator, property->value.data() + 4, 4);
    // A zero denominator would divide by zero, and a zero numerator is no usable resolution. Both
    // give 0, which callers take as "none stored".
    if (numerator == 0 || denominator == 0) {
        return 0;
    }
    float resolution = static_cast<float>(numerator) / static_cast<float>(denominator);
    const PictureProperty* unit = image.Find(296);
    // The unit is compared byte by byte, low byte first, so 3 is stored as 3, 0. Without a usable
    // unit property the value counts as per inch. For example, 11811/100 per centimetre is 118.11,
    // and times 2.54 that gives about 300 per inch.
    if (unit != nullptr && unit->type == kPropertyTagTypeShort && unit->value.size() >= 2 && unit->value[0] == 3 &&
        unit->value[1] == 0) {
        resolution *= 2.54F;
    }
    return resolution;
}

// Falls back to the default, so success does not tell whether the picture stores a resolution.
// GdipGetImageFlags needs that difference and therefore asks StoredResolution directly.
GpStatus Resolution(GpImage* image, std::uint32_t id, float* resolution)
{
    if (image == nullptr || resolution == nullptr) {
        return kGpInvalidParameter;
    }
    const float stored = StoredResolution(*image, id);
    *resolution = stored > 0 ? stored : kDefaultResolution;
    return kGpOk;
}

// The frame dimension and count, from the decoded frames, else the header; metadata-only pictures have one page.
GpStatus Frames(GpImage* image, Guid& dimension, std::uint32_t& count)
{
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    // Settled before ReadHeader is called, since such a picture has neither decoded frames nor
    // data that can be decoded to take a header from.
    if (!image->decodable && image->pixels == nullptr) {
        dimension = kFrameDimensionPage;
        count = 1;
        return kGpOk;
    }
    PictureHeader header;
    if (const GpStatus status = ReadHeader(*image, header); status != kGpOk) {
        return status;
    }
    dimension = header.dimension;
    count = static_cast<std::uint32_t>(header.frameCount);
    return kGpOk;
}

}  // namespace

GpStatus GdipGetImageRawFormat(GpImage* image, Guid* format)
{
    if (image == nullptr || format == nullptr) {
        return kGpInvalidParameter;
    }
    *format = image->rawFormat;
    return kGpOk;
}

// The null image is caught inside Size. Bounds start at 0, 0 and are in pixels, and neither output
// is written unless the size was found.
GpStatus GdipGetImageBounds(GpImage* image, RectF* bounds, std::int32_t* unit)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (bounds == nullptr || unit == nullptr) {
        return kGpInvalidParameter;
    }
    if (const GpStatus status = Size(image, width, height); status != kGpOk) {
        return status;
    }
    *bounds = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    *unit = kUnitPixel;
    return kGpOk;
}

GpStatus GdipGetImageDimension(GpImage* image, float* width, float* height)
{
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (width == nullptr || height == nullptr) {
        return kGpInvalidParameter;
    }
    if (const GpStatus status = Size(image, w, h); status != kGpOk) {
        return status;
    }
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
    return kGpOk;
}

// Any picture that is not null is reported as a bitmap, without looking at its contents.
GpStatus GdipGetImageType(GpImage* image, std::int32_t* type)
{
    if (image == nullptr || type == nullptr) {
        return kGpInvalidParameter;
    }
    *type = kImageTypeBitmap;
    return kGpOk;
}

// Size writes directly into the caller's variable, which stays unchanged on failure. The height is
// found along the way and dropped.
GpStatus GdipGetImageWidth(GpImage* image, std::uint32_t* width)
{
    std::uint32_t height = 0;
    return width == nullptr ? kGpInvalidParameter : Size(image, *width, height);
}

GpStatus GdipGetImageHeight(GpImage* image, std::uint32_t* height)
{
    std::uint32_t width = 0;
    return height == nullptr ? kGpInvalidParameter : Size(image, width, *height);
}

GpStatus GdipGetImageHorizontalResolution(GpImage* image, float* resolution)
{
    return Resolution(image, 282, resolution);
}

GpStatus GdipGetImageVerticalResolution(GpImage* image, float* resolution)
{
    return Resolution(image, 283, resolution);
}

// Goes through ReadHeader even when the picture has metadata sizes, because those say nothing
// about the pixel format. A header that cannot be read therefore fails the call.
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format)
{
    if (image == nullptr || format == nullptr) {
        return kGpInvalidParameter;
    }
    PictureHeader header;
    if (const GpStatus status = ReadHeader(*image, header); status != kGpOk) {
        return status;
    }
    *format = PixelFormatOf(header.format);
    return kGpOk;
}

GpStatus GdipGetImageFlags(GpImage* image, std::uint32_t* flags)
{
    if (image == nullptr || flags == nullptr) {
        return kGpInvalidParameter;
    }
    // Pictures read from a file or stream are read-only and have a real pixel size.
    std::uint32_t result = kImageFlagsReadOnly | kImageFlagsHasRealPixelSize;
    // The horizontal resolution decides alone; the vertical one is not looked at.
    if (StoredResolution(*image, 282) > 0) {
        result |= kImageFlagsHasRealDPI;
    }
    PictureHeader header;
    // A header that cannot be read does not fail the call: the flags then simply lack the alpha
    // and colour space bits. A picture with metadata alone skips the step for the same result.
    if ((image->decodable || image->pixels != nullptr) && ReadHeader(*image, header) == kGpOk) {
        const PixelFormat format = PixelFormatOf(header.format);
        if ((format & kPixelFormatAlpha) != 0) {
            result |= kImageFlagsHasAlpha;
        }
        const bool grey = header.format == QImage::Format_Grayscale8 || header.format == QImage::Format_Grayscale16;
        // Grey is tested before the file format, so a grey JPEG gets the grey flag and neither the
        // YCbCr nor the partially scalable one. A colour picture of another format counts as RGB.
        result |= grey                                   ? kImageFlagsColorSpaceGRAY
                  : image->rawFormat == kImageFormatJPEG ? kImageFlagsColorSpaceYCBCR | kImageFlagsPartiallyScalable
                                                         : kImageFlagsColorSpaceRGB;
    }
    *flags = result;
    return kGpOk;
}

GpStatus GetImagePixelDecoding(GpImage* image, PixelDecoding* decoding)
{
    if (image == nullptr || decoding == nullptr) {
        return kGpInvalidParameter;
    }
    *decoding = PixelDecodingOf(*image);
    return kGpOk;
}

// A picture has a single frame dimension, either page or the one its header names.
// GdipImageGetFrameDimensionsList accepts a count of 1 and no other to match.
GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, std::uint32_t* count)
{
    if (image == nullptr || count == nullptr) {
        return kGpInvalidParameter;
    }
    *count = 1;
    return kGpOk;
}

GpStatus GdipImageGetFrameDimensionsList(GpImage* image, Guid* dimensions, std::uint32_t count)
{
    if (dimensions == nullptr || count != 1) {
        return kGpInvalidParameter;
    }
    std::uint32_t frames = 0;
    return Frames(image, dimensions[0], frames);
}

// A dimension other than the picture's own is refused as an invalid parameter, not answered with a
// count of 0. `count` is written after that comparison, so it keeps its value on each error.
GpStatus GdipImageGetFrameCount(GpImage* image, const Guid* dimension, std::uint32_t* count)
{
    Guid own;
    std::uint32_t frames = 0;
    if (dimension == nullptr || count == nullptr) {
        return kGpInvalidParameter;
    }
    if (const GpStatus status = Frames(image, own, frames); status != kGpOk) {
        return status;
    }
    if (own != *dimension) {
        return kGpInvalidParameter;
    }
    *count = frames;
    return kGpOk;
}

GpStatus GdipImageSelectActiveFrame(GpImage* image, const Guid* dimension, std::uint32_t index)
{
    if (image == nullptr || dimension == nullptr) {
        return kGpInvalidParameter;
    }
    return SelectFrame(*image, *dimension, index);
}

// ---- Further operations

namespace {

// The active frame of an indexed picture, decoded; null (with the status) otherwise.
QImage* IndexedFrame(GpImage* image, GpStatus& status)
{
    // Decodes the picture if that has not happened yet. The pointer returned leads into the
    // picture itself, so changes made through it change the picture.
    status = image == nullptr ? kGpInvalidParameter : EnsurePixels(*image);
    if (status != kGpOk) {
        return nullptr;
    }
    QImage& frame = image->pixels->Active();
    // Formats with a colour table pass: one byte per pixel, or one bit per pixel in either bit
    // order. Other formats have no palette to read or set.
    if (frame.format() != QImage::Format_Indexed8 && frame.format() != QImage::Format_Mono &&
        frame.format() != QImage::Format_MonoLSB) {
        status = kGpInvalidParameter;
        return nullptr;
    }
    return &frame;
}

}  // namespace

// Copies the description of the picture and, if it was decoded, its pixels. A picture not yet
// decoded stays so in the clone. The save session is not among the copied fields, so a save in
// progress remains with the source picture.
GpStatus GdipCloneImage(GpImage* image, GpImage** clone)
{
    if (image == nullptr || clone == nullptr) {
        return kGpInvalidParameter;
    }
    *clone = nullptr;
    GpImage* copy = NewPicture();
    if (copy == nullptr) {
        return kGpOutOfMemory;
    }
    try {
        copy->properties = image->properties;
        copy->rawFormat = image->rawFormat;
        copy->decodable = image->decodable;
        copy->formatName = image->formatName;
        copy->metadataWidth = image->metadataWidth;
        copy->metadataHeight = image->metadataHeight;
        copy->path = image->path;
        copy->identity = image->identity;
        copy->frameDelaysAdded = image->frameDelaysAdded;
        if (image->pixels != nullptr) {
            copy->pixels = CopyPixels(*image->pixels);
        }
    } catch (const std::bad_alloc&) {
        GdipDisposeImage(copy);
        return kGpOutOfMemory;
    }
    // The stream is shared, and the clone takes a reference of its own. This happens after the try
    // block, so a clone given up for lack of memory is disposed of before it holds a stream.
    if (image->stream != nullptr) {
        StreamAddRef(image->stream);
        copy->stream = image->stream;
    }
    *clone = copy;
    return kGpOk;
}

namespace {

// A new picture of the active frame scaled to width x height: from the embedded thumbnail when `embedded` allows and
// the picture has one that still shows its pixels, else from the frame itself.
GpStatus Scaled(GpImage* image, std::uint32_t width, std::uint32_t height, bool embedded, GpImage** thumbnail)
{
    if (image == nullptr || thumbnail == nullptr || width == 0 || height == 0) {
        return kGpInvalidParameter;
    }
    *thumbnail = nullptr;
    // Checked at 4 bytes per pixel before anything is decoded, so an oversized request fails
    // early. Dividing the limit avoids overflow: the product of two 32-bit sides fits in 64 bits,
    // but four times that product might not.
    if (std::uint64_t{width} * height > PictureMemoryLimit() / 4) {
        return kGpOutOfMemory;
    }
    try {
        QImage source;
        // The thumbnail shows the picture as it was stored, so it may be used while nothing is
        // decoded or while the active frame is unedited.
        if (embedded && (image->pixels == nullptr || !image->pixels->edited[image->pixels->active])) {
            DecodeEmbeddedThumbnail(*image, source);  // on failure the main picture below gives the status
        }
        // A null source covers both cases: the thumbnail was not asked for, or it gave no image.
        if (source.isNull()) {
            if (const GpStatus status = EnsurePixels(*image); status != kGpOk) {
                return status;
            }
            // QImage shares its data on assignment, so no pixels are copied here.
            source = image->pixels->Active();
        }
        // The scaled picture keeps the source's pixel format: 64-bit pixels take twice what 32-bit ones do.
        const std::uint64_t pixelBytes = std::max(4, source.depth() / 8);
        // Repeats the check with the real depth. At 64 bits per pixel, 1000 x 1000 pixels take
        // 8,000,000 bytes, where the first check counted 4,000,000. The minimum of 4 matters for
        // 1-bit and 8-bit frames, whose depth / 8 is 0 or 1.
        if (std::uint64_t{width} * height * pixelBytes > PictureMemoryLimit()) {
            return kGpOutOfMemory;
        }
        PixelsPointer pixels = NewPixels();
        // Qt's smooth scaling averages every source pixel under a smaller one (and interpolates a larger one).
        pixels->frames[0] = source.scaled(static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation);
        // QImage reports a failed allocation by being null, not by throwing, so the catch below
        // would not see it.
        if (pixels->frames[0].isNull()) {
            return kGpOutOfMemory;
        }
        // The picture object is made last, once the scaled pixels exist. The earlier returns thus
        // have no picture to dispose of.
        GpImage* made = NewPicture();
        if (made == nullptr) {
            return kGpOutOfMemory;
        }
        // The new picture holds pixels in memory and does not take over the file format of its
        // source.
        made->rawFormat = kImageFormatMemoryBMP;
        made->pixels = std::move(pixels);
        *thumbnail = made;
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    }
}

}  // namespace

GpStatus GdipGetImageThumbnail(GpImage* image, std::uint32_t width, std::uint32_t height, GpImage** thumbnail,
                               void* callback, void* callbackData)
{
    // No progress callback is supported, so both arguments have to be null.
    if (callback != nullptr || callbackData != nullptr) {
        return kGpInvalidParameter;
    }
    // A picture with a thumbnail of its own gives that one, scaled to the asked size, as long as the pixels are
    // still those it shows; the main picture then need not be decoded at all.
    return Scaled(image, width, height, true, thumbnail);
}

// Works from the active frame even when a thumbnail is embedded, so the result has the detail of
// the real pixels. The price is that the picture is decoded if it was not yet.
GpStatus GdipGetImageScaled(GpImage* image, std::uint32_t width, std::uint32_t height, GpImage** scaled)
{
    return Scaled(image, width, height, false, scaled);
}

GpStatus GdipGetEmbeddedThumbnailSize(GpImage* image, std::uint32_t* width, std::uint32_t* height)
{
    if (image == nullptr || width == nullptr || height == nullptr) {
        return kGpInvalidParameter;
    }
    // Uses the same `edited` test as Scaled, so this function does not report a thumbnail that
    // GdipGetImageThumbnail would pass over.
    if (image->pixels != nullptr && image->pixels->edited[image->pixels->active]) {
        return kGpPropertyNotFound;  // it no longer shows the pixels
    }
    try {
        QImage embedded;
        if (const GpStatus status = DecodeEmbeddedThumbnail(*image, embedded); status != kGpOk) {
            return status;
        }
        // Decoding can report success and still give no image, which counts as having no
        // thumbnail.
        if (embedded.isNull()) {
            return kGpPropertyNotFound;
        }
        *width = static_cast<std::uint32_t>(embedded.width());
        *height = static_cast<std::uint32_t>(embedded.height());
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    }
}

// Turns the active frame in quarter turns and then mirrors it if asked. Other frames stay as they
// are. The frame is replaced after the result is known to be valid, so running out of memory
// leaves the old pixels in place.
GpStatus GdipImageRotateFlip(GpImage* image, std::int32_t rotateFlipType)
{
    if (image == nullptr || rotateFlipType < kRotateNoneFlipNone || rotateFlipType > kRotate270FlipX) {
        return kGpInvalidParameter;
    }
    if (const GpStatus status = EnsurePixels(*image); status != kGpOk) {
        return status;
    }
    try {
        QImage& frame = image->pixels->Active();
        // The types run from 0 to 7: the remainder by 4 is the number of clockwise quarter turns,
        // and 4 or more adds a left-to-right mirror. Type 5 gives 5 % 4 = 1, so it turns by 90
        // degrees and then mirrors. The order matters, as mirroring first would give a different
        // picture.
        const int quarterTurns = rotateFlipType % 4;
        QImage turned = quarterTurns == 0 ? frame : frame.transformed(QTransform().rotate(90.0 * quarterTurns));
        if (rotateFlipType >= kRotateNoneFlipX) {
            turned = turned.mirrored(true, false);
        }
        if (turned.isNull()) {
            return kGpOutOfMemory;
        }
        frame = std::move(turned);
        // From here on Scaled and GdipGetEmbeddedThumbnailSize ignore the embedded thumbnail for
        // this frame, since it still shows the picture unturned.
        image->pixels->edited[image->pixels->active] = true;
        image->metadataWidth = 0;  // the stored size no longer describes the pixels
        image->metadataHeight = 0;
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    }
}

// Gives the exact byte count that GdipGetImagePalette then demands: the part before the entries
// plus 4 bytes per colour. A table of 256 colours adds 1024 bytes.
GpStatus GdipGetImagePaletteSize(GpImage* image, std::int32_t* size)
{
    GpStatus status = kGpOk;
    const QImage* frame = IndexedFrame(image, status);
    if (frame == nullptr || size == nullptr) {
        return size == nullptr ? kGpInvalidParameter : status;
    }
    *size = static_cast<std::int32_t>(offsetof(ColorPalette, Entries) + 4 * frame->colorCount());
    return kGpOk;
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, std::int32_t size)
{
    std::int32_t needed = 0;
    // Besides the size, this call makes sure that the picture is decoded and its active frame is
    // indexed. The colour table can then be read below without further tests.
    if (const GpStatus status = GdipGetImagePaletteSize(image, &needed); status != kGpOk) {
        return status;
    }
    if (palette == nullptr || size != needed) {
        return kGpInvalidParameter;
    }
    const QList<QRgb> table = image->pixels->Active().colorTable();
    // Starts as grey and loses that flag at the first colour whose red, green and blue differ.
    // 0xFF808080 changes nothing, while 0x80FF0000 sets the alpha flag and clears the grey one.
    std::uint32_t flags = kPaletteFlagsGrayScale;
    for (const QRgb colour : table) {
        if (qAlpha(colour) != 255) {
            flags |= kPaletteFlagsHasAlpha;
        }
        if (qRed(colour) != qGreen(colour) || qGreen(colour) != qBlue(colour)) {
            flags &= ~kPaletteFlagsGrayScale;
        }
    }
    palette->Flags = flags;
    palette->Count = static_cast<std::uint32_t>(table.size());
    // The entries are a tail of variable length, so they are reached by byte offset from the start
    // of the palette.
    auto* entries = reinterpret_cast<std::uint8_t*>(palette) + offsetof(ColorPalette, Entries);
    for (qsizetype i = 0; i < table.size(); ++i) {
        const std::uint32_t colour = table[i];
        std::memcpy(entries + 4 * i, &colour, 4);
    }
    return kGpOk;
}

GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette)
{
    GpStatus status = kGpOk;
    QImage* frame = IndexedFrame(image, status);
    if (frame == nullptr || palette == nullptr) {
        return palette == nullptr ? kGpInvalidParameter : status;
    }
    // One-bit pixels can point at two colours, one-byte pixels at 256. A larger palette would hold
    // entries that no pixel could use.
    const std::uint32_t most = frame->format() == QImage::Format_Indexed8 ? 256 : 2;
    if (palette->Count == 0 || palette->Count > most) {
        return kGpInvalidParameter;
    }
    // The new table is built in full first and then replaces the old one, so entries beyond the
    // new count do not survive.
    QList<QRgb> table(static_cast<qsizetype>(palette->Count));
    const auto* entries = reinterpret_cast<const std::uint8_t*>(palette) + offsetof(ColorPalette, Entries);
    for (std::uint32_t i = 0; i < palette->Count; ++i) {
        std::uint32_t colour = 0;
        std::memcpy(&colour, entries + 4 * i, 4);
        table[static_cast<qsizetype>(i)] = colour;
    }
    // The pixels keep their indexes, so the picture changes colour without its pixel data being
    // rewritten.
    frame->setColorTable(table);
    image->pixels->edited[image->pixels->active] = true;
    return kGpOk;
}

}  // namespace quorrin
