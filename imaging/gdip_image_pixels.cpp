/*
 * Answers questions about the loaded picture and changes its frames, pixels and palette by passing
 * the held handle to flat library calls. RecordStatus takes each call's result, keeps it for
 * LastStatus and decides whether the caller gets the value or a fallback. Results of variable
 * length take two calls, one for the size and one for the content, and reach the caller's object
 * only after both succeed. Methods that make a new picture hand its handle to a target object,
 * while rotating and palette changes work on the held picture.
 */
#include "imaging/gdip_image.h"

#include <algorithm>

#include "imaging/gdip_image_status_p.h"
#include "imaging/library/guid_text.h"
#include "imaging/library/image_library.h"

// The image object's queries, frames and pixel operations.

namespace quorrin {

std::string GdipImage::GetRawFormat()
{
    Guid format;
    return RecordStatus(GdipGetImageRawFormat(image_, &format)) ? GuidToText(format) : std::string();
}

// The library writes unit straight into the caller's variable, so it means something only when
// LastStatus reports success; the all-zero bounds alone do not tell a failure apart.
ImageBounds GdipImage::GetBounds(std::int32_t& unit)
{
    RectF bounds{};
    if (!RecordStatus(GdipGetImageBounds(image_, &bounds, &unit))) {
        return {};
    }
    return {bounds.X, bounds.Y, bounds.Width, bounds.Height};
}

ImageSize GdipImage::GetDimension()
{
    ImageSize size;
    // Both fields are filled by one call, so a failure returns a fresh zero record instead of
    // whatever the call may have left in size.
    if (!RecordStatus(GdipGetImageDimension(image_, &size.width, &size.height))) {
        return {};
    }
    return size;
}

std::int32_t GdipImage::GetImageType()
{
    std::int32_t type = 0;
    return RecordStatus(GdipGetImageType(image_, &type)) ? type : 0;
}

// A result of 0 stands for failure here, as in the other numeric queries; LastStatus tells the
// reason, but only until the next library call on any image object.
std::int32_t GdipImage::GetWidth()
{
    std::uint32_t width = 0;
    return RecordStatus(GdipGetImageWidth(image_, &width)) ? static_cast<std::int32_t>(width) : 0;
}

std::int32_t GdipImage::GetHeight()
{
    std::uint32_t height = 0;
    return RecordStatus(GdipGetImageHeight(image_, &height)) ? static_cast<std::int32_t>(height) : 0;
}

float GdipImage::GetHorizontalResolution()
{
    float resolution = 0;
    return RecordStatus(GdipGetImageHorizontalResolution(image_, &resolution)) ? resolution : 0;
}

float GdipImage::GetVerticalResolution()
{
    float resolution = 0;
    return RecordStatus(GdipGetImageVerticalResolution(image_, &resolution)) ? resolution : 0;
}

std::int32_t GdipImage::GetFlags()
{
    std::uint32_t flags = 0;
    return RecordStatus(GdipGetImageFlags(image_, &flags)) ? static_cast<std::int32_t>(flags) : 0;
}

std::int32_t GdipImage::GetPixelFormat()
{
    PixelFormat format = 0;
    return RecordStatus(GdipGetImagePixelFormat(image_, &format)) ? format : 0;
}

PixelDecoding GdipImage::GetPixelDecoding()
{
    PixelDecoding decoding = PixelDecoding::MetadataOnly;
    return RecordStatus(GetImagePixelDecoding(image_, &decoding)) ? decoding : PixelDecoding::MetadataOnly;
}

// Asks for the number of ids first, since the list call fills an array the caller has to size.
bool GdipImage::GetFrameDimensions(std::vector<std::string>& dimensions)
{
    std::uint32_t count = 0;
    if (!RecordStatus(GdipImageGetFrameDimensionsCount(image_, &count))) {
        return false;
    }
    std::vector<Guid> ids(count);
    if (!RecordStatus(GdipImageGetFrameDimensionsList(image_, ids.data(), count))) {
        return false;  // the ids were never filled in: the caller's array stays as it was
    }
    // The old contents go only now, when nothing from the library can fail any more.
    dimensions.clear();
    for (const Guid& id : ids) {
        dimensions.push_back(GuidToText(id));
    }
    return true;
}

std::uint32_t GdipImage::GetFrameCount(const std::string& dimensionId)
{
    const Guid dimension = TextToGuid(dimensionId);
    std::uint32_t count = 0;
    return RecordStatus(GdipImageGetFrameCount(image_, &dimension, &count)) ? count : 0;
}

// The index is not checked here; the library's status decides whether it is in range. The
// selection matters to later calls that work on the active frame, such as RotateFlip and
// GetScaledImage.
bool GdipImage::SelectActiveFrame(const std::string& dimensionId, std::uint32_t index)
{
    const Guid dimension = TextToGuid(dimensionId);
    return RecordStatus(GdipImageSelectActiveFrame(image_, &dimension, index));
}

bool GdipImage::Clone(GdipImage& target)
{
    // Starts as null so that a failed call which writes nothing still hands null to the target.
    GpImage* copy = nullptr;
    const bool cloned = RecordStatus(GdipCloneImage(image_, &copy));
    // Runs on failure too and overwrites the target's handle, so a caller that still needs to free
    // the target's old picture must take that handle first. Passing this object as its own target
    // would lose its handle the same way.
    target.SetNativeImage(copy);
    return cloned;
}

bool GdipImage::GetThumbnail(std::uint32_t width, std::uint32_t height, GdipImage& target)
{
    GpImage* thumbnail = nullptr;
    // The two null arguments are the optional abort callback and its data, which are not used.
    const bool made = RecordStatus(GdipGetImageThumbnail(image_, width, height, &thumbnail, nullptr, nullptr));
    target.SetNativeImage(thumbnail);
    return made;
}

bool GdipImage::GetScaledImage(std::uint32_t width, std::uint32_t height, GdipImage& target)
{
    GpImage* scaled = nullptr;
    const bool made = RecordStatus(GdipGetImageScaled(image_, width, height, &scaled));
    target.SetNativeImage(scaled);
    return made;
}

// The library writes into the caller's variables directly, so test the result before using them.
bool GdipImage::GetEmbeddedThumbnailSize(std::uint32_t& width, std::uint32_t& height)
{
    return RecordStatus(GdipGetEmbeddedThumbnailSize(image_, &width, &height));
}

bool GdipImage::RotateFlip(std::int32_t rotateFlipType)
{
    return RecordStatus(GdipImageRotateFlip(image_, rotateFlipType));
}

bool GdipImage::GetPalette(PaletteRecord& palette)
{
    std::int32_t size = 0;
    if (!RecordStatus(GdipGetImagePaletteSize(image_, &size))) {
        return false;
    }
    // The size is in bytes and the buffer in 32-bit words; the extra word covers a size that is
    // not a multiple of four. A palette of 256 entries takes 8 + 256 x 4 = 1032 bytes, which gives
    // 259 words.
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(size) / 4 + 1, 0);
    auto* library = reinterpret_cast<ColorPalette*>(buffer.data());
    if (!RecordStatus(GdipGetImagePalette(image_, library, size))) {
        return false;
    }
    palette.flags = buffer[0];
    palette.count = buffer[1];
    // Two words are flags and count, so 1032 bytes leave 258 - 2 = 256 entries. Taking the smaller
    // of this and the reported count keeps the copy inside what the library was given to fill.
    const std::size_t available = static_cast<std::size_t>(size) / 4 - 2;
    palette.entries.assign(buffer.begin() + 2, buffer.begin() + 2 + std::min<std::size_t>(palette.count, available));
    return true;
}

bool GdipImage::SetPalette(const PaletteRecord& palette)
{
    // Fewer than the entries is allowed: with count 2 and four entries, the first two are passed
    // on. More would read past the vector, so it is refused before the library is called.
    if (palette.count > palette.entries.size()) {
        return RecordStatus(kGpInvalidParameter);
    }
    // Room for at least one entry is kept because the library's palette structure declares one: a
    // count of 0 still gives 3 words.
    std::vector<std::uint32_t> buffer(2 + std::max<std::size_t>(palette.count, 1), 0);
    buffer[0] = palette.flags;
    buffer[1] = palette.count;
    std::copy(palette.entries.begin(), palette.entries.begin() + palette.count, buffer.begin() + 2);
    return RecordStatus(GdipSetImagePalette(image_, reinterpret_cast<const ColorPalette*>(buffer.data())));
}

}  // namespace quorrin
