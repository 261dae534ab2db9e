#include "imaging/codes/memory_limit.h"

#include <atomic>

namespace quorrin {

namespace {

std::atomic<std::size_t> memoryLimit{kPictureMemoryLimit};

}  // namespace

std::size_t PictureMemoryLimit() noexcept { return memoryLimit.load(); }

void SetPictureMemoryLimit(std::size_t bytes) noexcept { memoryLimit.store(bytes); }

}  // namespace quorrin
