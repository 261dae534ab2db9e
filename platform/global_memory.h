#pragma once
// Memory blocks and the streams over them, standing in for the platform's movable global memory and its
// memory-backed IStream. The image object keeps the encoded bytes of a picture loaded from memory in such a
// block behind such a stream.
//
// A block lives as long as its last holder: whoever allocated it (until GlobalFree), and every stream over it. A
// picture loaded from a stream, its clones and a save under way into a stream each hold the stream, so none of them
// can outlive the bytes it reads or writes, whichever holder lets go first.

#include <cstddef>
#include <cstdint>

namespace quorrin {

struct GlobalMemory;  // a block of memory (the platform's global memory handle)
struct MemoryStream;  // a reference-counted stream over a GlobalMemory block (the platform's IStream)

constexpr std::uint32_t kGmemMoveable = 0x0002;
constexpr std::uint32_t kGmemZeroInit = 0x0040;

// A new block of `bytes` bytes, zero-filled (every block is, whatever the flags), held by the caller; null when out
// of memory.
GlobalMemory* GlobalAlloc(std::uint32_t flags, std::size_t bytes);
// Gives up the caller's hold on a block, which is freed when no stream over it is left; null afterwards, as the
// platform reports success. Freeing null does nothing.
GlobalMemory* GlobalFree(GlobalMemory* block);
// One more hold on a block, given up again with GlobalFree; returns the block.
GlobalMemory* GlobalHold(GlobalMemory* block);
// Size of a block in bytes; 0 for null.
std::size_t GlobalSize(const GlobalMemory* block);
// The address of a block's bytes, valid until its last holder lets go of it or it grows (a stream writing past its end
// makes it grow); null for null or an empty block. Unlocking changes nothing here but is kept for symmetry.
std::uint8_t* GlobalLock(GlobalMemory* block);
bool GlobalUnlock(GlobalMemory* block);

// A stream over `block` holding one reference, and holding the block until its last reference goes. With
// deleteOnRelease the caller's hold on the block passes to the stream (the caller must not free it); without it the
// stream takes a hold of its own and the caller still frees its own. False (and *stream null) when block or stream
// is null.
bool CreateStreamOnHGlobal(GlobalMemory* block, bool deleteOnRelease, MemoryStream** stream);
// The block behind a stream (no hold is taken: the stream's keeps it); false (and *block null) for a null stream.
bool GetHGlobalFromStream(MemoryStream* stream, GlobalMemory** block);
// Whether the stream was made with deleteOnRelease, so that its creator no longer holds its block.
bool StreamFreesBlock(const MemoryStream* stream);
// Writes `size` bytes at the stream's position, growing its block as needed, and moves the position past them.
// False when the block cannot grow.
bool StreamWrite(MemoryStream* stream, const void* data, std::size_t size);
// Moves the stream's position to `offset` from the start.
bool StreamSeek(MemoryStream* stream, std::size_t offset);
// Takes one more reference; returns the count afterwards.
std::uint32_t StreamAddRef(MemoryStream* stream);
// Gives up one reference and frees the stream with the last one; returns the references left.
std::uint32_t StreamRelease(MemoryStream* stream);

}  // namespace quorrin
