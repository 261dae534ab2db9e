#pragma once
// The memory that one decoded picture frame may take (32-bit pixels): a frame that would need more fails with
// OutOfMemory before anything is allocated for it, and so does an encoded picture larger than the limit. Every layer
// of the picture library keeps to it; the program's messages name it.

#include <cstddef>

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

}  // namespace quorrin
