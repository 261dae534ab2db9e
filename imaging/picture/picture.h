#pragma once
// The picture that the library's calls hand out (GpImage, opaque to their callers): what loading read from its file,
// where its encoded bytes are, and the parts that the pixel and the saving code hang on it. Pictures are made, freed
// and counted here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/codes/image_codes.h"
#include "platform/global_memory.h"

namespace quorrin {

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

// A new empty picture for a caller of the library, counted among the live pictures until DeletePicture frees it;
// null when memory is short.
GpImage* NewPicture() noexcept;
void DeletePicture(GpImage* picture) noexcept;
// The pictures made and not yet freed, in the whole process.
std::size_t LivePictureCount() noexcept;

}  // namespace quorrin
