#pragma once
// The pictures of the image library layer: which files are pictures, and their property items read with exiv2.
// Everything that talks to exiv2 is in here, and so is the one place that catches what exiv2 throws.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/image_library.h"

namespace quorrin {

struct PictureProperty {
    std::uint32_t id = 0;             // tag number
    std::uint16_t type = 0;           // TIFF field type
    std::vector<std::uint8_t> value;  // as stored; numbers little-endian
};

struct GpImage {
    // The tags of the first image directory and of the EXIF sub-directory, each tag once.
    std::vector<PictureProperty> properties;

    const PictureProperty* Find(std::uint32_t id) const;
};

// One-time set-up of exiv2: BMFF support on, its log output off, the XMP toolkit initialised. Safe to call from
// any thread, any number of times.
void PrepareImageReader();

// Reads the picture in the file at `path` (file-system bytes) into `picture`. kGpOk for a still picture
// (see image_library.h for which files are); otherwise a failure status and `picture` is left empty. The file is
// closed again before this returns. Never throws.
GpStatus ReadPicture(const std::string& path, GpImage& picture) noexcept;

}  // namespace quorrin
