#pragma once
// The encoded bytes of a loaded picture, read again when an operation needs more than the metadata its load kept:
// the pixels, a GIF's frame delays, an embedded thumbnail.
//
// Memory: the frames of one picture may take at most PictureMemoryLimit() bytes once decoded (32-bit pixels), and
// an encoded picture larger than that is not read at all.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "imaging/picture_reader.h"

namespace quorrin {

constexpr std::size_t kPictureMemoryLimitMegabytes = 256;
constexpr std::size_t kPictureMemoryLimit = kPictureMemoryLimitMegabytes << 20;

// The limit in force for the whole process: kPictureMemoryLimit unless lowered, which lets tests and fuzzing reach it
// with small pictures. Safe to call from any thread; a change applies to what is decoded afterwards.
std::size_t PictureMemoryLimit() noexcept;
void SetPictureMemoryLimit(std::size_t bytes) noexcept;

// Sets the limit for one scope and puts the one before back after it.
class ScopedPictureMemoryLimit {
public:
    explicit ScopedPictureMemoryLimit(std::size_t bytes) noexcept : previous_(PictureMemoryLimit())
    {
        SetPictureMemoryLimit(bytes);
    }
    ~ScopedPictureMemoryLimit() { SetPictureMemoryLimit(previous_); }
    ScopedPictureMemoryLimit(const ScopedPictureMemoryLimit&) = delete;
    ScopedPictureMemoryLimit& operator=(const ScopedPictureMemoryLimit&) = delete;

private:
    std::size_t previous_;
};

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
