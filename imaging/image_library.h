#pragma once
// The image library layer: the calls the image object makes to load pictures and read their property items.
// Every call returns a status, 0 for success; no call lets an exception out.
//
// Pictures are read with exiv2. Loading a picture reads its metadata into memory and closes the file again, so a
// loaded picture never keeps its file open: the file can be read, copied, moved or deleted meanwhile.
//
// Which files are pictures: the still-picture formats that exiv2 reads, namely JPEG, TIFF, PNG, WebP, GIF, BMP,
// JPEG 2000, the camera raws (TIFF-based ones such as CR2, NEF, DNG, ARW, ORF, RW2, PEF, and also CRW, RAF and
// MRW), and the ISO base media files whose file-type box names a still-picture brand (HEIF, HEIC, AVIF, CR3,
// JPEG XL). Everything else fails to load: videos (MP4 and MOV even though they share the ISO container, AVI,
// Matroska, ASF), XMP sidecars, exiv2's own EXV files, Photoshop, Targa, PGF and EPS documents, and files that
// are no regular files (folders, pipes, devices).
//
// Property items: the tags of the first image directory (IFD0, such as 272 Model) and of the EXIF
// sub-directory (such as 36867 DateTimeOriginal) under their tag numbers. A tag found in both directories is
// reported from the EXIF sub-directory. Values are the bytes as stored in the file, all of them (terminating
// NUL and padding included); numbers in little-endian order.

#include <cstddef>
#include <cstdint>

namespace quorrin {

using GpStatus = std::int32_t;
constexpr GpStatus kGpOk = 0;
constexpr GpStatus kGpGenericError = 1;
constexpr GpStatus kGpInvalidParameter = 2;
constexpr GpStatus kGpOutOfMemory = 3;
constexpr GpStatus kGpWin32Error = 7;
constexpr GpStatus kGpFileNotFound = 10;
constexpr GpStatus kGpValueOverflow = 11;
constexpr GpStatus kGpAccessDenied = 12;
constexpr GpStatus kGpUnknownImageFormat = 13;
constexpr GpStatus kGpPropertyNotFound = 19;

// A loaded picture: its property items, held in memory (defined inside this layer).
struct GpImage;

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    bool SuppressBackgroundThread = false;
    bool SuppressExternalCodecs = false;
};

// Starts the library; *token becomes non-zero on success. `output` must be null. Loading also starts the library
// on first use, so pictures load even when this was never called; calling it early does the one-time set-up
// on the calling thread.
GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, void* output);

// Loads the picture in the file named by `filename` (NUL-terminated UTF-16). On success *image is the new
// picture, to be freed with GdipDisposeImage; on failure *image is null. The ICM variant applies no colour
// profile (colour does not matter to metadata) and otherwise behaves the same.
GpStatus GdipLoadImageFromFile(const char16_t* filename, GpImage** image);
GpStatus GdipLoadImageFromFileICM(const char16_t* filename, GpImage** image);

// The size of property item `propId`: the 16-byte item header plus the value bytes. kGpPropertyNotFound when
// the picture has no such item; kGpInvalidParameter when image or size is null.
GpStatus GdipGetPropertyItemSize(GpImage* image, std::uint32_t propId, std::uint32_t* size);

// Size of the header in front of the value bytes of a property item.
constexpr std::uint32_t kPropertyItemHeaderSize = 16;

// Fills `buffer` (exactly `propSize` bytes, the size that GdipGetPropertyItemSize gave) with property item
// `propId`: bytes 0-3 the id, 4-7 the value length, 8-9 the TIFF field type and 10-11 zero (all little-endian),
// 12-15 zero (where the platform keeps the address of the value, which does not fit here; readers take the value
// from byte 16), then the value bytes. kGpInvalidParameter when propSize is not that size.
GpStatus GdipGetPropertyItem(GpImage* image, std::uint32_t propId, std::uint32_t propSize, void* buffer);

// Frees a picture that a load produced.
GpStatus GdipDisposeImage(GpImage* image);

// Number of pictures loaded and not yet disposed of, in the whole process (for tests and diagnostics).
std::size_t LiveImageCount();

}  // namespace quorrin
