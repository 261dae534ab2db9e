#pragma once
// The image library layer: the calls the image object makes to load pictures and read their property items. The
// calls keep the names and signatures of GDI+'s flat API (GdipLoadImageFromFile, GdipGetPropertyItem, ...), which the
// program was written for; on Linux they stand on exiv2 and Qt, as below.
// Every call returns a status, 0 for success; no call lets an exception out.
//
// Pictures are read with exiv2. Loading a picture reads its metadata into memory and closes the file again, so a
// loaded picture never keeps its file open: the file can be read, copied, moved or deleted meanwhile.
//
// Pixels: decoded only when an operation needs them (saving, pixel format, frame selection), with Qt's image
// readers, from the file the picture was loaded from (which must not have changed since) or from the memory stream
// it was loaded from. Which pictures decode, which load for their metadata only, and the memory limit for one
// picture: imaging/picture/picture_pixels.h and imaging/codes/memory_limit.h.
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
#include <string>
#include <system_error>

#include "imaging/codes/image_codes.h"
#include "imaging/codes/pixel_decoding.h"
#include "platform/global_memory.h"

namespace quorrin {

// A loaded picture: its property items, held in memory (defined inside this layer).
struct GpImage;
class FileDescriptor;
struct FileStatus;

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    bool SuppressBackgroundThread = false;
    bool SuppressExternalCodecs = false;
};

// Starts the library; *token (the platform library's start-up token; here only a non-zero mark) becomes non-zero
// on success. `output` must be null. Loading also starts the library
// on first use, so pictures load even when this was never called; calling it early does the one-time set-up
// on the calling thread.
GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, void* output);

// Loads the picture in the file named by `filename` (NUL-terminated UTF-16). On success *image is the new
// picture, to be freed with GdipDisposeImage; on failure *image is null. The ICM variant applies no colour
// profile (colour does not matter to metadata) and otherwise behaves the same.
GpStatus GdipLoadImageFromFile(const char16_t* filename, GpImage** image);
GpStatus GdipLoadImageFromFileICM(const char16_t* filename, GpImage** image);

// The same for a file the caller has open already (`path` names it; `status` is its status from when it was
// opened): read at its offsets only, and left open. A read of the file that fails gives kGpWin32Error, with the
// reason in *readError when given (cleared otherwise).
GpStatus LoadImageFromOpenFile(const std::string& path, const FileDescriptor& file, const FileStatus& status,
                               GpImage** image, std::error_code* readError = nullptr);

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

// Loads the picture whose encoded bytes the stream's memory block holds. The picture keeps a reference to the
// stream and reads its pixels from it, so the block must stay unchanged while the picture is loaded.
GpStatus GdipLoadImageFromStream(MemoryStream* stream, GpImage** image);
GpStatus GdipLoadImageFromStreamICM(MemoryStream* stream, GpImage** image);

// Frees a picture that a load produced, completing a multi-page save begun on it.
GpStatus GdipDisposeImage(GpImage* image);

// ---- Encoders

// One installed encoder, as GdipGetImageEncoders lists it. The texts and signature bytes are stored in the same
// buffer, behind the records.
struct ImageCodecInfo {
    Guid Clsid;
    Guid FormatID;
    const char16_t* CodecName;
    const char16_t* DllName;  // null: the encoders are built in
    const char16_t* FormatDescription;
    const char16_t* FilenameExtension;
    const char16_t* MimeType;
    std::uint32_t Flags;
    std::uint32_t Version;
    std::uint32_t SigCount;
    std::uint32_t SigSize;
    const std::uint8_t* SigPattern;
    const std::uint8_t* SigMask;
};

// One encoder parameter: its category, the number and type of its values, and their address.
struct EncoderParameter {
    quorrin::Guid Guid;
    std::uint32_t NumberOfValues;
    std::uint32_t Type;
    void* Value;
};
static_assert(sizeof(EncoderParameter) == 32);

// A parameter block: Count, then Count parameters directly behind it (at the offset of Parameter; the block is
// allocated for all of them).
struct EncoderParameters {
    std::uint32_t Count;
    EncoderParameter Parameter[1];
};

// The parameters at the end of a block.
const EncoderParameter* ParameterAt(const EncoderParameters* block, std::uint32_t index);

GpStatus GdipGetImageEncodersSize(std::uint32_t* numEncoders, std::uint32_t* size);
// Fills `encoders` (exactly the size GdipGetImageEncodersSize gave) with numEncoders records.
GpStatus GdipGetImageEncoders(std::uint32_t numEncoders, std::uint32_t size, ImageCodecInfo* encoders);

// The parameters the encoder with class id `clsid` takes, with the values it accepts, as a parameter block and the
// values behind it. kGpInvalidParameter when image is null, kGpUnknownImageFormat when there is no such encoder.
GpStatus GdipGetEncoderParameterListSize(GpImage* image, const Guid* clsid, std::uint32_t* size);
GpStatus GdipGetEncoderParameterList(GpImage* image, const Guid* clsid, std::uint32_t size, EncoderParameters* buffer);

// ---- Saving (see picture_saving.h)

// Saves the picture's active frame with the encoder `clsid` to the file `filename` (NUL-terminated UTF-16).
// kGpUnknownImageFormat when there is no encoder with that class id; kGpInvalidParameter for a parameter it does
// not take; kGpUnknownImageFormat for a picture loaded for its metadata only.
GpStatus GdipSaveImageToFile(GpImage* image, const char16_t* filename, const Guid* clsid,
                             const EncoderParameters* parameters);
// The same into a stream, at its position.
GpStatus GdipSaveImageToStream(GpImage* image, MemoryStream* stream, const Guid* clsid,
                               const EncoderParameters* parameters);
// Continue a multi-page save begun with the multi-frame flag: the page flag adds the active frame of the picture
// itself (SaveAdd) or of `newImage` (SaveAddImage); the flush flag completes the file.
GpStatus GdipSaveAdd(GpImage* image, const EncoderParameters* parameters);
GpStatus GdipSaveAddImage(GpImage* image, GpImage* newImage, const EncoderParameters* parameters);
// Not the platform library's: ends the multi-page save begun on the picture, writing nothing. kGpWrongState when
// none is under way.
GpStatus GdipAbandonSave(GpImage* image);
// Not the platform library's: saves the file the picture was loaded from again in its own format, its compressed
// picture data kept byte for byte, with the picture's properties as they are now; with a rotate-flip code other than
// 0 a JPEG picture turned without loss, partial edge blocks trimmed when `trim` allows (picture_saving.h). *width and
// *height (either may be null) get the saved picture's size. kGpNotImplemented, nothing written, where that cannot be
// done (the caller then encodes the pixels); kGpValueOverflow when a property would not fit.
GpStatus GdipSaveImageKeepingData(GpImage* image, const char16_t* filename, std::int32_t rotateFlipType, bool trim,
                                  std::int32_t* width, std::int32_t* height);
// Not the platform library's: the quality (1-100) a JPEG picture's quantisation tables were most likely made for;
// kGpUnknownImageFormat for another picture.
GpStatus GdipGetImageJpegQuality(GpImage* image, std::int32_t* quality);

// ---- Queries. Sizes come from the decoded frame, else the metadata, else the picture's header; none decodes.

struct RectF {
    float X;
    float Y;
    float Width;
    float Height;
};

GpStatus GdipGetImageRawFormat(GpImage* image, Guid* format);
GpStatus GdipGetImageBounds(GpImage* image, RectF* bounds, std::int32_t* unit);
GpStatus GdipGetImageDimension(GpImage* image, float* width, float* height);
GpStatus GdipGetImageType(GpImage* image, std::int32_t* type);
GpStatus GdipGetImageWidth(GpImage* image, std::uint32_t* width);
GpStatus GdipGetImageHeight(GpImage* image, std::uint32_t* height);
// Dots per inch: the picture's own (its EXIF/TIFF resolution), else kDefaultResolution.
GpStatus GdipGetImageHorizontalResolution(GpImage* image, float* resolution);
GpStatus GdipGetImageVerticalResolution(GpImage* image, float* resolution);
constexpr float kDefaultResolution = 96.0F;
GpStatus GdipGetImageFlags(GpImage* image, std::uint32_t* flags);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);

// Frames: one dimension per picture (time for GIF, page otherwise). Frames are counted from the picture's header,
// none decoded: a damaged frame is counted too, and selecting it fails.
GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, std::uint32_t* count);
GpStatus GdipImageGetFrameDimensionsList(GpImage* image, Guid* dimensions, std::uint32_t count);
GpStatus GdipImageGetFrameCount(GpImage* image, const Guid* dimension, std::uint32_t* count);
// Decodes the selected frame (alone, within the memory limit for one frame); later operations act on it.
GpStatus GdipImageSelectActiveFrame(GpImage* image, const Guid* dimension, std::uint32_t index);

// Beyond the platform library: the kind of file a picture was read from, for people ("JPEG", "WebP", "HEIC", "ICO";
// empty for a picture made in memory), and whether its pixels can be decoded here. Neither decodes anything.
GpStatus GetImageFormatName(GpImage* image, const char** name);
GpStatus GetImagePixelDecoding(GpImage* image, PixelDecoding* decoding);

GpStatus GdipGetPropertyCount(GpImage* image, std::uint32_t* count);
GpStatus GdipGetPropertyIdList(GpImage* image, std::uint32_t count, std::uint32_t* list);

// ---- Further operations on pictures

// A new picture with the same properties and pixels (decoded ones are shared until either changes).
GpStatus GdipCloneImage(GpImage* image, GpImage** clone);
// A new picture of width x height pixels: the thumbnail embedded in a JPEG picture's EXIF block when it has one
// and its pixels were not changed since loading, else the active frame; scaled (smoothly, to exactly that size). The
// abort callback and its data must be null. kGpInvalidParameter for a zero size, kGpOutOfMemory past the memory limit.
GpStatus GdipGetImageThumbnail(GpImage* image, std::uint32_t width, std::uint32_t height, GpImage** thumbnail,
                               void* callback, void* callbackData);
// Not the platform library's: the active frame scaled to width x height from its own pixels (never from an embedded
// thumbnail), into a new picture; failures as GdipGetImageThumbnail's.
GpStatus GdipGetImageScaled(GpImage* image, std::uint32_t width, std::uint32_t height, GpImage** scaled);
// Not the platform library's: the size of the thumbnail embedded in a JPEG picture's EXIF block (decoded to tell);
// kGpPropertyNotFound when it has none that decodes, or its pixels were changed since.
GpStatus GdipGetEmbeddedThumbnailSize(GpImage* image, std::uint32_t* width, std::uint32_t* height);
// Rotates (clockwise) and then flips (horizontally) the active frame: one of the eight rotate-flip codes.
GpStatus GdipImageRotateFlip(GpImage* image, std::int32_t rotateFlipType);

// One property item as a caller hands it in: the value is `length` bytes at `value`.
struct PropertyItem {
    std::uint32_t id;
    std::uint32_t length;
    std::uint16_t type;
    const void* value;
};
// Adds or replaces a property. kGpInvalidParameter for a type that is no TIFF field type (1-5, 7, 9, 10), a length
// that is no whole number of values, or a null value with a length; kGpValueOverflow above 64 KiB (the most an
// EXIF block can hold).
GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item);
GpStatus GdipRemovePropertyItem(GpImage* image, std::uint32_t propId);

// The palette of an indexed picture: flags, count, then count ARGB colours.
struct ColorPalette {
    std::uint32_t Flags;
    std::uint32_t Count;
    std::uint32_t Entries[1];
};
// Palette operations need an indexed active frame (GIF, 8-bit PNG or BMP): kGpInvalidParameter otherwise, and for
// a palette of no entries or more than the frame's pixels can index.
GpStatus GdipGetImagePaletteSize(GpImage* image, std::int32_t* size);
GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, std::int32_t size);
GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette);

// The library's allocator.
void* GdipAlloc(std::size_t size);
void GdipFree(void* memory);

// Number of pictures loaded and not yet disposed of, in the whole process (for tests and diagnostics).
std::size_t LiveImageCount();

}  // namespace quorrin
