/*
 * Keeps byte blocks alive by counting their holders and lays streams with a write position over
 * them. A block starts with one hold, its allocator's; a stream either takes that hold over or
 * adds its own, and the last StreamRelease gives the stream's hold back through GlobalFree.
 * Streams over one block share its bytes, but each has its own position. The two counts are
 * atomic, while bytes and positions have no lock, so callers must not write from several threads
 * at once.
 */
#include "platform/global_memory.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace quorrin {

struct GlobalMemory {
    std::vector<std::uint8_t> bytes;
    std::atomic<std::uint32_t> holders{1};
};

struct MemoryStream {
    std::atomic<std::uint32_t> references{1};
    GlobalMemory* block = nullptr;
    bool deleteOnRelease = false;
    std::size_t position = 0;
};

GlobalMemory* GlobalAlloc(std::uint32_t, std::size_t bytes)
{
    auto* block = new (std::nothrow) GlobalMemory;
    if (block == nullptr) {
        return nullptr;
    }
    try {
        block->bytes.resize(bytes);
    } catch (const std::bad_alloc&) {
        delete block;
        return nullptr;
    }
    return block;
}

GlobalMemory* GlobalFree(GlobalMemory* block)
{
    // fetch_sub returns the count before the drop, so just one caller sees 1 and deletes, even
    // when holders let go on several threads.
    if (block != nullptr && block->holders.fetch_sub(1) == 1) {
        delete block;
    }
    return nullptr;
}

GlobalMemory* GlobalHold(GlobalMemory* block)
{
    if (block != nullptr) {
        block->holders.fetch_add(1);
    }
    return block;
}

std::size_t GlobalSize(const GlobalMemory* block) { return block == nullptr ? 0 : block->bytes.size(); }

std::uint8_t* GlobalLock(GlobalMemory* block)
{
    return block == nullptr || block->bytes.empty() ? nullptr : block->bytes.data();
}

bool GlobalUnlock(GlobalMemory* block) { return block != nullptr; }

bool GetHGlobalFromStream(MemoryStream* stream, GlobalMemory** block)
{
    if (block == nullptr) {
        return false;
    }
    *block = stream == nullptr ? nullptr : stream->block;
    return *block != nullptr;
}

bool StreamWrite(MemoryStream* stream, const void* data, std::size_t size)
{
    if (stream == nullptr || stream->block == nullptr || (data == nullptr && size != 0)) {
        return false;
    }
    std::vector<std::uint8_t>& bytes = stream->block->bytes;
    try {
        // After StreamSeek the position may lie past the end; resize then fills the gap with
        // zeros. In a block of 4 bytes, a write of 2 at position 10 gives 12 bytes, with 4 to 9
        // zero.
        if (bytes.size() < stream->position + size) {
            bytes.resize(stream->position + size);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (size != 0) {
        std::memcpy(bytes.data() + stream->position, data, size);
    }
    stream->position += size;
    return true;
}

bool StreamSeek(MemoryStream* stream, std::size_t offset)
{
    if (stream == nullptr) {
        return false;
    }
    stream->position = offset;
    return true;
}

bool CreateStreamOnHGlobal(GlobalMemory* block, bool deleteOnRelease, MemoryStream** stream)
{
    if (stream == nullptr) {
        return false;
    }
    *stream = nullptr;
    if (block == nullptr) {
        return false;
    }
    *stream = new (std::nothrow) MemoryStream;
    // No hold has been handed over yet, so the caller still has to free the block, with
    // deleteOnRelease too.
    if (*stream == nullptr) {
        return false;
    }
    (*stream)->block = deleteOnRelease ? block : GlobalHold(block);
    (*stream)->deleteOnRelease = deleteOnRelease;
    return true;
}

bool StreamFreesBlock(const MemoryStream* stream) { return stream != nullptr && stream->deleteOnRelease; }

std::uint32_t StreamAddRef(MemoryStream* stream) { return stream == nullptr ? 0 : stream->references.fetch_add(1) + 1; }

std::uint32_t StreamRelease(MemoryStream* stream)
{
    if (stream == nullptr) {
        return 0;
    }
    const std::uint32_t left = stream->references.fetch_sub(1) - 1;
    if (left == 0) {
        GlobalFree(stream->block);  // the stream's hold, its own or the one its creator handed over
        delete stream;
    }
    return left;
}

}  // namespace quorrin
