#pragma once
// PNG pictures that Qt's reader decodes wrongly, decoded with libpng: 16-bit grey or RGB samples with a
// transparent colour (a tRNS chunk). Qt reads 16-bit RGB ones with their samples shifted into the alpha channel,
// which comes out graded where the file has only "transparent" and "opaque".

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codes/image_codes.h"
#include "imaging/picture/png_chunks.h"

namespace quorrin {

// Decodes the PNG picture in `bytes` into 16-bit RGBA pixels (QImage::Format_RGBA64): the samples as stored (no
// gamma applied, grey copied to red, green and blue), alpha 0 exactly where a pixel's samples equal the
// transparent colour and opaque everywhere else, as libpng expands the tRNS chunk. Any PNG picture decodes;
// HasSixteenBitTransparentColour tells those that need it. kGpOutOfMemory when the pixels would take more than
// `limit` bytes (nothing is allocated then), kGpGenericError for damaged data. Never throws.
GpStatus DecodeSixteenBitPng(std::span<const std::uint8_t> bytes, std::size_t limit, QImage& frame) noexcept;

}  // namespace quorrin
