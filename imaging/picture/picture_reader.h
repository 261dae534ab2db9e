#pragma once
// The pictures of the image library layer: which files are pictures, and their property items read with exiv2.
// Everything that talks to exiv2 is in here, and so is the one place that catches what exiv2 throws.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/global_memory.h"
#include "imaging/codes/image_codes.h"

namespace Exiv2 {
class BasicIo;
}

namespace quorrin {

class FileDescriptor;
struct FileStatus;

struct PictureProperty {
    std::uint32_t id = 0;             // tag number
    std::uint16_t type = 0;           // TIFF field type
    bool inExifDirectory = false;     // else in the first image directory
    std::vector<std::uint8_t> value;  // as stored; numbers little-endian
};

struct PicturePixels;  // decoded frames (picture_pixels.h)
struct SaveSession;    // a multi-page save under way (picture_saving.h)

// Frees a part that the pixel or the saving code hangs on a picture, with the function that code gave when it made
// the part: loading, reading and disposing of a picture need none of that code.
template <typename Part>
struct PartDeleter {
    void (*free)(Part*) noexcept = nullptr;
    void operator()(Part* part) const noexcept { free(part); }
};
using PixelsPointer = std::unique_ptr<PicturePixels, PartDeleter<PicturePixels>>;
using SessionPointer = std::unique_ptr<SaveSession, PartDeleter<SaveSession>>;

// Which file a picture loaded from a file came from, so that its pixels are read from that same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct GpImage {
    GpImage();
    ~GpImage();  // completes a multi-page save under way, frees the pixels, releases the stream
    GpImage(const GpImage&) = delete;
    GpImage& operator=(const GpImage&) = delete;

    // The tags of the first image directory and of the EXIF sub-directory, each tag once.
    std::vector<PictureProperty> properties;
    // The picture's format; whether the pixel decoder may read it (else it is loaded for its metadata only).
    Guid rawFormat = kImageFormatUndefined;
    bool decodable = false;
    // The kind of file, for people ("JPEG", "WebP", "HEIC", "CR3", "ICO"...): more than the format id tells.
    const char* formatName = "";
    // Size as the metadata gives it (0 when it does not).
    std::uint32_t metadataWidth = 0;
    std::uint32_t metadataHeight = 0;

    // Where the encoded picture is: a file (path and identity) or a memory stream this picture holds a
    // reference to.
    std::string path;
    FileIdentity identity;
    MemoryStream* stream = nullptr;

    PixelsPointer pixels;           // null until an operation needs them
    bool frameDelaysAdded = false;  // a GIF's frame-delay property, made once from its file's records
    SessionPointer session;         // a multi-page save begun on this picture

    const PictureProperty* Find(std::uint32_t id) const;
};

// A new empty picture for a caller of the library, counted among the live pictures (LiveImageCount) until
// GdipDisposeImage frees it; null when memory is short.
GpImage* NewPicture() noexcept;

// One-time set-up of exiv2: BMFF support on, its log output off, the XMP toolkit initialised. Safe to call from
// any thread, any number of times.
void PrepareImageReader();

// Reads the picture in the file at `path` (file-system bytes) into `picture`. kGpOk for a still picture
// (see image_library.h for which files are); otherwise a failure status and `picture` is left empty. The file is
// closed again before this returns. Never throws.
GpStatus ReadPicture(const std::string& path, GpImage& picture) noexcept;
// The same for a file the caller has open already, with the status it had when it was opened: the file is read at
// its offsets only (its read position stays as it was) and stays open.
GpStatus ReadOpenPicture(const std::string& path, const FileDescriptor& file, const FileStatus& status,
                         GpImage& picture) noexcept;
// The reader through which exiv2 reads a file that the caller has open (`size` bytes long), as ReadOpenPicture
// uses it: read-only, at the file's offsets only, behaving as exiv2's own file reader does. The file must stay open
// while the reader lives. Throws std::bad_alloc when memory is short.
std::unique_ptr<Exiv2::BasicIo> NewPictureFileReader(const FileDescriptor& file, const std::string& path,
                                                     std::uint64_t size);
// The same for an encoded picture in memory (the bytes are not kept).
GpStatus ReadPictureBytes(const std::uint8_t* data, std::size_t size, GpImage& picture) noexcept;

// The thumbnail that the EXIF block of the encoded picture in `data` carries, as its encoded bytes (a JPEG
// picture, or a TIFF one for an uncompressed thumbnail); empty when there is none. kGpOk also then; a failure status
// only for bytes exiv2 cannot read. Never throws.
GpStatus ReadEmbeddedThumbnail(const std::uint8_t* data, std::size_t size,
                               std::vector<std::uint8_t>& thumbnail) noexcept;

// Writes `properties` into the EXIF block of the encoded JPEG or TIFF picture in `encoded`, replacing any EXIF
// block it has. Tags that describe the encoded data itself (sizes, offsets, compression, directory pointers) are
// left to the encoder. Never throws.
GpStatus WriteProperties(const std::vector<PictureProperty>& properties, std::vector<std::uint8_t>& encoded) noexcept;
// The same properties as a TIFF structure of their own (little-endian), as a PNG picture's eXIf chunk holds them;
// empty when none of them goes into an EXIF block. Never throws.
GpStatus EncodeExifBlock(const std::vector<PictureProperty>& properties, std::vector<std::uint8_t>& block) noexcept;

}  // namespace quorrin
