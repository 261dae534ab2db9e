#pragma once
// The chunks of a PNG file, walked without trusting their lengths: what the pixel decoder needs to know before it
// picks a reader.

#include <cstdint>
#include <span>

namespace quorrin {

// Whether `bytes` begin a PNG picture of 16-bit grey or RGB samples that names a transparent colour: a tRNS chunk
// before the first image data chunk.
bool HasSixteenBitTransparentColour(std::span<const std::uint8_t> bytes);

}  // namespace quorrin
