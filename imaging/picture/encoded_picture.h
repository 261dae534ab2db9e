#pragma once
// The encoded bytes of a loaded picture, read again when an operation needs more than the metadata its load kept:
// the pixels, a GIF's frame delays, an embedded thumbnail.
//
// Memory: an encoded picture larger than PictureMemoryLimit() bytes is not read at all (memory_limit.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "imaging/codes/memory_limit.h"
#include "imaging/picture/picture.h"

namespace quorrin {

struct EncodedPicture {
    std::unique_ptr<std::uint8_t[]> storage;  // a file's bytes; none for a stream's
    std::span<const std::uint8_t> bytes;      // the whole encoded picture
};

// The bytes of the file the picture was loaded from, which must still be that file (the same device, inode, size and
// modification time), or of the memory stream it was loaded from (borrowed: valid while the picture keeps its
// stream). kGpFileNotFound when the file is gone or is another one now, kGpAccessDenied, kGpWin32Error for other
// failures to read it, kGpOutOfMemory for more than PictureMemoryLimit() bytes. Never throws.
GpStatus ReadEncodedPicture(const GpImage& picture, EncodedPicture& encoded) noexcept;

}  // namespace quorrin
