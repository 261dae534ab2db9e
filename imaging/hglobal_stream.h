#pragma once
// The memory stream every image object owns: a memory block, the address of its bytes from the last lock, and a
// stream over the block. It holds something only while a picture loaded from bytes in memory needs it; for a
// picture loaded from a file it stays empty.

#include <cstdint>

#include "imaging/global_memory.h"

namespace quorrin {

class HGlobalStream {
public:
    HGlobalStream() = default;  // all fields null
    ~HGlobalStream();           // Release
    HGlobalStream(const HGlobalStream&) = delete;
    HGlobalStream& operator=(const HGlobalStream&) = delete;

    // When a stream is held: gives up this object's reference to the stream, frees the memory block and sets both
    // to null. Does nothing when no stream is held. The locked pointer is left as it is.
    void Release();

    MemoryStream* GetStream() const { return stream_; }
    GlobalMemory* GetBlock() const { return block_; }

private:
    GlobalMemory* block_ = nullptr;
    [[maybe_unused]] std::uint8_t* locked_ = nullptr;  // set by the in-memory load operations
    MemoryStream* stream_ = nullptr;
};

}  // namespace quorrin
