#include "imaging/image_library.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "imaging/picture_reader.h"
#include "imaging/wide_text.h"

namespace quorrin {

namespace {

std::atomic<std::uintptr_t> lastToken{0};
std::atomic<std::size_t> liveImages{0};

void PutLittleEndian32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

GpStatus LoadImage(const char16_t* filename, GpImage** image)
{
    if (filename == nullptr || image == nullptr) {
        return kGpInvalidParameter;
    }
    *image = nullptr;
    auto* picture = new (std::nothrow) GpImage;
    if (picture == nullptr) {
        return kGpOutOfMemory;
    }
    GpStatus status = kGpOk;
    try {
        status = ReadPicture(WideToText(filename), *picture);
    } catch (const std::bad_alloc&) {
        status = kGpOutOfMemory;
    }
    if (status != kGpOk) {
        delete picture;
        return status;
    }
    ++liveImages;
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

GpStatus GdipLoadImageFromFile(const char16_t* filename, GpImage** image) { return LoadImage(filename, image); }

GpStatus GdipLoadImageFromFileICM(const char16_t* filename, GpImage** image) { return LoadImage(filename, image); }

namespace {

// The property `propId` of a loaded picture, whose item (header and value) fits a 32-bit size.
GpStatus FindProperty(GpImage* image, std::uint32_t propId, const PictureProperty*& property)
{
    property = image->Find(propId);
    if (property == nullptr) {
        return kGpPropertyNotFound;
    }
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
    if (propSize != kPropertyItemHeaderSize + length) {
        return kGpInvalidParameter;
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::memset(bytes, 0, kPropertyItemHeaderSize);
    PutLittleEndian32(bytes, property->id);
    PutLittleEndian32(bytes + 4, length);
    PutLittleEndian32(bytes + 8, property->type);  // the 16-bit type and two zero bytes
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
    delete image;
    --liveImages;
    return kGpOk;
}

std::size_t LiveImageCount() { return liveImages.load(); }

}  // namespace quorrin
