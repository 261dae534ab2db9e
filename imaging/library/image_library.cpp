/*
 * Loads pictures into GpImage objects and serves, edits and frees their property items. The load
 * calls for files and streams share one helper, which owns the new picture until its reader has
 * succeeded. Property reads look the item up in the picture's own list and pack it into a flat
 * block of header and value; edits change that list in memory only. A GIF's frame delays and loop
 * count join the list late, when one of them or the property count is asked for, so a caller must
 * get the count before the list of ids.
 */
#include "imaging/library/image_library.h"
#include "imaging/library/gif_properties_p.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "imaging/library/wide_text.h"
#include "imaging/picture/encoded_picture.h"
#include "imaging/picture/gif_records.h"
#include "imaging/picture/picture_metadata.h"

// Start-up, loading, property items and disposal: what reading a picture's metadata takes, and nothing of the pixel
// decoding (image_library_pixels.cpp) or the encoders (image_library_saving.cpp).

namespace quorrin {

namespace {

// Atomic, so that start-ups on several threads get different tokens. It is incremented before use,
// which makes the first token 1 rather than 0.
std::atomic<std::uintptr_t> lastToken{0};

void PutLittleEndian32(std::uint8_t* at, std::uint32_t value)
{
    // Shifting gives the same bytes whatever the byte order of the machine: 0x0110 is stored as 10
    // 01 00 00.
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Loads a picture with `read`, which fills it from its file or stream.
template <typename Read>
GpStatus LoadImage(GpImage** image, Read&& read)
{
    *image = nullptr;
    GpImage* picture = NewPicture();
    if (picture == nullptr) {
        return kGpOutOfMemory;
    }
    GpStatus status = kGpOk;
    try {
        status = read(*picture);
    } catch (const std::bad_alloc&) {
        status = kGpOutOfMemory;
    }
    // A reader that fails may have filled the picture in part, so the picture is deleted here, and
    // the caller's pointer keeps the null it was given at the start.
    if (status != kGpOk) {
        DeletePicture(picture);
        return status;
    }
    *image = picture;
    return kGpOk;
}

}  // namespace

GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, void* output)
{
    if (token == nullptr || input == nullptr || output != nullptr) {
        return kGpInvalidParameter;
    }
    PrepareImageReader();
    *token = ++lastToken;
    return kGpOk;
}

GpStatus GdipLoadImageFromFile(const char16_t* filename, GpImage** image)
{
    if (filename == nullptr || image == nullptr) {
        return kGpInvalidParameter;
    }
    // The name is converted inside the lambda, so running out of memory there also ends as a
    // status in LoadImage.
    return LoadImage(image, [&](GpImage& picture) { return ReadPicture(WideToText(filename), picture); });
}

GpStatus LoadImageFromOpenFile(const std::string& path, const FileDescriptor& file, const FileStatus& status,
                               GpImage** image, std::error_code* readError)
{
    // Cleared before the arguments are checked, so an error from an earlier call never survives,
    // even when this one is refused.
    if (readError != nullptr) {
        readError->clear();
    }
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    return LoadImage(image, [&](GpImage& picture) { return ReadOpenPicture(path, file, status, picture, readError); });
}

GpStatus GdipLoadImageFromFileICM(const char16_t* filename, GpImage** image)
{
    return GdipLoadImageFromFile(filename, image);
}

GpStatus GdipLoadImageFromStream(MemoryStream* stream, GpImage** image)
{
    GlobalMemory* block = nullptr;
    if (image == nullptr || !GetHGlobalFromStream(stream, &block)) {
        return kGpInvalidParameter;
    }
    return LoadImage(image, [&](GpImage& picture) {
        const GpStatus status = ReadPictureBytes(GlobalLock(block), GlobalSize(block), picture);
        GlobalUnlock(block);
        // The reference is taken only once the read has succeeded: a failed load leaves the
        // stream's count as it was, and the picture is deleted without a stream set here.
        if (status == kGpOk) {
            StreamAddRef(stream);
            picture.stream = stream;
        }
        return status;
    });
}

GpStatus GdipLoadImageFromStreamICM(MemoryStream* stream, GpImage** image)
{
    return GdipLoadImageFromStream(stream, image);
}

namespace {

}  // namespace

// Appends to image.properties, so pointers and iterators into that list must not be held across a
// call. Pictures of other formats are left alone, at the cost of one comparison.
void AddGifProperties(GpImage& image)
{
    if (image.frameDelaysAdded || image.rawFormat != kImageFormatGIF) {
        return;
    }
    // Set before the work starts, so the file is read for this at most once: after a failure later
    // calls return at once, and properties removed by a caller are not put back by the next query.
    image.frameDelaysAdded = true;
    // Frame delays that are already in the list are kept as they are, and the loop count is then
    // not added either.
    if (!image.decodable || image.Find(kPropertyTagFrameDelay) != nullptr) {
        return;
    }
    EncodedPicture encoded;
    if (ReadEncodedPicture(image, encoded) != kGpOk) {
        return;
    }
    try {
        const GifRecords records = ReadGifRecords(encoded.bytes);
        if (records.images.empty()) {
            return;
        }
        PictureProperty delays;
        delays.id = kPropertyTagFrameDelay;
        delays.type = kPropertyTagTypeLong;
        for (const GifImageRecord& frame : records.images) {
            // The records hold milliseconds, the property hundredths of a second, rounded down:
            // 100 ms becomes 10, stored as 0A 00 00 00, and 45 ms becomes 4.
            const auto hundredths = static_cast<std::uint32_t>(frame.delayMilliseconds / 10);
            for (int i = 0; i < 4; ++i) {
                delays.value.push_back(static_cast<std::uint8_t>(hundredths >> (8 * i)));
            }
        }
        image.properties.push_back(std::move(delays));
        // A negative count means there is nothing to report. Zero is a real value and is stored.
        if (records.loopCount >= 0 && image.Find(kPropertyTagLoopCount) == nullptr) {
            const auto loops = static_cast<std::uint16_t>(records.loopCount);
            // The short is stored low byte first: 300 loops (0x012C) become 2C 01.
            image.properties.push_back(
                {kPropertyTagLoopCount,
                 kPropertyTagTypeShort,
                 false,
                 {static_cast<std::uint8_t>(loops & 0xFF), static_cast<std::uint8_t>(loops >> 8)}});
        }
    } catch (const std::bad_alloc&) {
        // Without memory for them the picture has no such properties.
    }
}

namespace {

// The property `propId` of a loaded picture, whose item (header and value) fits a 32-bit size.
GpStatus FindProperty(GpImage* image, std::uint32_t propId, const PictureProperty*& property)
{
    // Only these two tags can come from the GIF records, so asking for another one never reads the
    // file again.
    if (propId == kPropertyTagFrameDelay || propId == kPropertyTagLoopCount) {
        AddGifProperties(*image);
    }
    // The result points into the picture's list and holds only until that list changes; both
    // callers use it at once.
    property = image->Find(propId);
    if (property == nullptr) {
        return kGpPropertyNotFound;
    }
    // Keeps header plus value from wrapping round in 32 bits. The callers rely on this when they
    // narrow the length and add 16.
    if (property->value.size() > std::numeric_limits<std::uint32_t>::max() - kPropertyItemHeaderSize) {
        return kGpValueOverflow;
    }
    return kGpOk;
}

}  // namespace

GpStatus GdipGetPropertyItemSize(GpImage* image, std::uint32_t propId, std::uint32_t* size)
{
    if (image == nullptr || size == nullptr) {
        return kGpInvalidParameter;
    }
    const PictureProperty* property = nullptr;
    if (const GpStatus status = FindProperty(image, propId, property); status != kGpOk) {
        return status;
    }
    *size = kPropertyItemHeaderSize + static_cast<std::uint32_t>(property->value.size());
    return kGpOk;
}

GpStatus GdipGetPropertyItem(GpImage* image, std::uint32_t propId, std::uint32_t propSize, void* buffer)
{
    if (image == nullptr || buffer == nullptr) {
        return kGpInvalidParameter;
    }
    const PictureProperty* property = nullptr;
    if (const GpStatus status = FindProperty(image, propId, property); status != kGpOk) {
        return status;
    }
    const auto length = static_cast<std::uint32_t>(property->value.size());
    // The size must match exactly, not merely be large enough. A short of 2 bytes needs 18, and a
    // property replaced by a longer one since the size was asked for is refused here instead of
    // overrunning the buffer.
    if (propSize != kPropertyItemHeaderSize + length) {
        return kGpInvalidParameter;
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // Bytes 12-15 are written nowhere else, so this is what makes them zero.
    std::memset(bytes, 0, kPropertyItemHeaderSize);
    PutLittleEndian32(bytes, property->id);
    PutLittleEndian32(bytes + 4, length);
    PutLittleEndian32(bytes + 8, property->type);  // the 16-bit type and two zero bytes
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (length != 0) {
        std::memcpy(bytes + kPropertyItemHeaderSize, property->value.data(), length);
    }
    return kGpOk;
}

GpStatus GdipDisposeImage(GpImage* image)
{
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    DeletePicture(image);  // which completes a multi-page save begun on it, as the library does
    return kGpOk;
}

std::size_t LiveImageCount() { return LivePictureCount(); }

GpStatus GetImageFormatName(GpImage* image, const char** name)
{
    if (image == nullptr || name == nullptr) {
        return kGpInvalidParameter;
    }
    *name = image->formatName;
    return kGpOk;
}

GpStatus GdipGetPropertyCount(GpImage* image, std::uint32_t* count)
{
    if (image == nullptr || count == nullptr) {
        return kGpInvalidParameter;
    }
    // Brings in the GIF properties first, so that the count covers them and matches the list that
    // GdipGetPropertyIdList walks.
    AddGifProperties(*image);
    *count = static_cast<std::uint32_t>(image->properties.size());
    return kGpOk;
}

GpStatus GdipGetPropertyIdList(GpImage* image, std::uint32_t count, std::uint32_t* list)
{
    // The count must be the current one from GdipGetPropertyCount. Nothing is added here, so a
    // property added or removed in between makes the call fail rather than overrun or half fill
    // the caller's array.
    if (image == nullptr || list == nullptr || count != image->properties.size()) {
        return kGpInvalidParameter;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        list[i] = image->properties[i].id;
    }
    return kGpOk;
}

// ---- Property editing

namespace {

bool IsFieldType(std::uint16_t type)
{
    // The range test relies on the codes from byte to rational being consecutive.
    return (type >= kPropertyTagTypeByte && type <= kPropertyTagTypeRational) || type == kPropertyTagTypeUndefined ||
           type == kPropertyTagTypeSLONG || type == kPropertyTagTypeSRational;
}

std::uint32_t FieldSize(std::uint16_t type)
{
    switch (type) {
        case kPropertyTagTypeShort:
            return 2;
        case kPropertyTagTypeLong:
        case kPropertyTagTypeSLONG:
            return 4;
        case kPropertyTagTypeRational:
        case kPropertyTagTypeSRational:
            return 8;
        // Bytes, ASCII and undefined data count in single bytes. The result is never 0, so it can
        // serve as a divisor.
        default:
            return 1;
    }
}

// Tags of the EXIF sub-directory, as opposed to the first image directory: the EXIF tags from ExposureTime on,
// except the directory pointers.
bool BelongsToExifDirectory(std::uint32_t id) { return id >= 0x829A && id != 0x8769 && id != 0x8825; }

}  // namespace

GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item)
{
    // A length must be a whole number of values: 6 bytes of longs leave 6 % 4 = 2 and are refused,
    // while 8 bytes make two.
    if (image == nullptr || item == nullptr || !IsFieldType(item->type) || item->length % FieldSize(item->type) != 0 ||
        (item->value == nullptr && item->length != 0)) {
        return kGpInvalidParameter;
    }
    // 65535 bytes is the longest value taken.
    if (item->length > 0xFFFF) {
        return kGpValueOverflow;
    }
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(item->value);
        PictureProperty property;
        property.id = item->id;
        property.type = item->type;
        property.inExifDirectory = BelongsToExifDirectory(item->id);
        // The bytes are copied, so the caller may free or reuse its buffer afterwards. A null
        // value gets here only with length 0 and gives an empty property.
        property.value.assign(bytes, bytes + item->length);
        for (PictureProperty& existing : image->properties) {
            if (existing.id == item->id) {
                // A replaced property stays in the directory it was found in, whatever its number
                // suggests, and keeps its place in the list, so the order of ids does not change.
                // Only a new tag is placed by number: 36867 (0x9003) goes to the EXIF directory,
                // 272 (0x0110) to the first.
                property.inExifDirectory = existing.inExifDirectory;
                existing = std::move(property);
                return kGpOk;
            }
        }
        image->properties.push_back(std::move(property));
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    }
}

GpStatus GdipRemovePropertyItem(GpImage* image, std::uint32_t propId)
{
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    const auto found = std::find_if(image->properties.begin(), image->properties.end(),
                                    [propId](const PictureProperty& p) { return p.id == propId; });
    if (found == image->properties.end()) {
        return kGpPropertyNotFound;
    }
    // Later properties move up one place, so a count or id list fetched earlier no longer fits.
    image->properties.erase(found);
    return kGpOk;
}

// Gives null when there is no memory. Blocks from here go back through GdipFree, since malloc and
// delete must not be mixed.
void* GdipAlloc(std::size_t size) { return std::malloc(size); }

void GdipFree(void* memory) { std::free(memory); }

}  // namespace quorrin
