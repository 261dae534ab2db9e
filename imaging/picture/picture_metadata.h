#pragma once
// A picture's metadata, read and written with exiv2: which files are pictures, their property items, the thumbnail
// their EXIF block carries, and properties written into an encoded picture. Everything that talks to exiv2 is in
// here, and so is the one place that catches what exiv2 throws.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "imaging/picture/picture.h"

namespace Exiv2 {
class BasicIo;
}

namespace quorrin {

class FileDescriptor;
struct FileStatus;

// One-time set-up of exiv2: BMFF support on, its log output off, the XMP toolkit initialised. Safe to call from
// any thread, any number of times.
void PrepareImageReader();

// Reads the picture in the file at `path` (file-system bytes) into `picture`. kGpOk for a still picture
// (see image_library.h for which files are); otherwise a failure status and `picture` is left empty. The file is
// closed again before this returns. Never throws.
GpStatus ReadPicture(const std::string& path, GpImage& picture) noexcept;
// The same for a file the caller has open already, with the status it had when it was opened: the file is read at
// its offsets only (its read position stays as it was) and stays open. When a read of the file fails (a bad sector,
// a card pulled out), the result is kGpWin32Error, `picture` is left empty and *readError (when given) says why;
// otherwise *readError is cleared.
GpStatus ReadOpenPicture(const std::string& path, const FileDescriptor& file, const FileStatus& status,
                         GpImage& picture, std::error_code* readError = nullptr) noexcept;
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

// The DateTimeOriginal (else DateTime) and Model of an EXIF-style TIFF structure, as a camera keeps one inside a video,
// each up to its first NUL; empty when the structure lacks them or cannot be read. Never throws.
void ReadExifDateAndModel(const std::uint8_t* data, std::size_t size, std::string& date, std::string& model) noexcept;

// Writes `properties` into the EXIF block of the encoded JPEG or TIFF picture in `encoded`, keeping all else the file
// holds: its compressed picture data byte for byte, its other metadata (GPS, maker notes, XMP, ICC) and each tag that
// is in `properties` as it is. A tag that is not in `properties` is removed; a changed one replaced. `dimensions`
// (tags such as 0xA002, with a 32-bit value) are set where the file has them; a `thumbnail` (encoded JPEG) replaces
// the embedded one. Never throws.
GpStatus RewriteProperties(const std::vector<PictureProperty>& properties, const std::vector<std::uint8_t>* thumbnail,
                           const std::vector<PictureProperty>& dimensions, std::vector<std::uint8_t>& encoded) noexcept;

// Whether every one of `properties` that an EXIF block carries is in the encoded picture: kGpValueOverflow, with
// the first one left out in `missing`, when exiv2 dropped any (a block past 64 KiB loses its largest tags). Never
// throws.
GpStatus CheckPropertiesKept(const std::vector<PictureProperty>& properties, const std::vector<std::uint8_t>& encoded,
                             std::uint32_t& missing) noexcept;

}  // namespace quorrin
