#pragma once
// The chunks of a PNG file, walked without trusting their lengths: what the pixel decoder needs to know before it
// picks a reader, and the EXIF chunk that a saved PNG picture carries its properties in.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quorrin {

// Whether `bytes` begin a PNG picture of 16-bit grey or RGB samples that names a transparent colour: a tRNS chunk
// before the first image data chunk.
bool HasSixteenBitTransparentColour(std::span<const std::uint8_t> bytes);

// Puts a chunk of `type` (four letters) holding `data` into the PNG picture in `png`, right after its header chunk,
// and leaves out any chunk of that type it had. False, `png` unchanged, when `png` is no PNG picture whose chunks
// all lie within it, or `data` is too long for a chunk.
bool PutPngChunk(std::string_view type, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& png);

}  // namespace quorrin
