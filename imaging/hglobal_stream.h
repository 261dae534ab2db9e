#pragma once
// The memory stream every image object owns (named after Windows' stream over a movable HGLOBAL block; on Linux the
// block and the stream are platform/global_memory's): a memory block, the address of its bytes from the last lock, and
// a stream over the block. It holds something only while a picture loaded from bytes in memory needs it; for a picture
// loaded from a file it stays empty.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/global_memory.h"

namespace quorrin {

// Named after the platform's global-memory stream; here a growable byte block of this program's own.
class HGlobalStream {
public:
    HGlobalStream() = default;  // all fields null
    ~HGlobalStream();           // Release
    HGlobalStream(const HGlobalStream&) = delete;
    HGlobalStream& operator=(const HGlobalStream&) = delete;

    // When a stream is held: gives up this object's reference to the stream and its hold on the memory block (the
    // block is freed once no picture or save holds a stream over it either) and sets both to null. Does nothing
    // when no stream is held. The locked pointer is left as it is.
    void Release();

    // Releases what it holds, then makes a zero-filled block of `size` bytes (the data's length when omitted), a
    // stream over it that leaves the block to this object, and copies the data in (no more than size bytes).
    // Returns the stream; null fields when the memory cannot be had.
    MemoryStream* CreateFromBytes(const std::vector<std::uint8_t>& data = {},
                                  std::optional<std::uint32_t> size = std::nullopt);
    std::uint32_t GetBlockSize() const;
    MemoryStream* GetStream() const { return stream_; }
    GlobalMemory* GetBlock() const { return block_; }
    // Releases what it holds, then takes over the caller's reference to `stream` and its hold on the block behind
    // it (for a stream made with deleteOnRelease, which holds its block itself, a hold of this object's own). True
    // when a block was found.
    bool Attach(MemoryStream* stream);
    // A copy of the whole block.
    std::vector<std::uint8_t> ToBytes();

private:
    GlobalMemory* block_ = nullptr;
    std::uint8_t* locked_ = nullptr;  // from the last lock
    MemoryStream* stream_ = nullptr;
};

}  // namespace quorrin
