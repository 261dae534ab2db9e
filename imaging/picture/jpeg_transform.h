#pragma once
// Rotations and flips of a JPEG picture without decoding it: its compressed blocks of coefficients are moved,
// transposed and mirrored (a mirrored block's odd frequencies change sign), so the pixels come out exactly as they
// were, only turned. Done with libjpeg's coefficient reading and writing; the quantisation tables go transposed with
// a transposed picture.
//
// A picture whose width or height is not a whole number of minimum coded units (16 or 8 pixels) has partial blocks
// on its right or bottom edge, which a flip would move inside the picture: such a transformation needs those edge
// blocks trimmed off, making the picture a little smaller.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/codes/image_codes.h"
#include "imaging/picture/jpeg_segments.h"

namespace quorrin {

// A rotate-flip code (0-7) as a transposition followed by mirrorings: how every pixel moves.
struct BlockMotion {
    bool transpose = false;
    bool mirrorX = false;  // after the transposition
    bool mirrorY = false;
};
BlockMotion MotionOf(std::int32_t rotateFlipType);

// Whether `rotateFlipType` moves the picture's partial edge blocks inside it (it then needs trimming).
bool NeedsWholeBlocks(const JpegSegments& segments, std::int32_t rotateFlipType);

// The JPEG picture in `jpeg` transformed by `rotateFlipType` into `out` (width and height of the result given), its
// markers (EXIF and the rest) copied as they were. Without `trim` a picture that needs whole blocks fails with
// kGpNotImplemented; with it the partial edge blocks that would move are dropped (kGpNotImplemented when nothing would
// be left). Its coefficients may take `memoryLimit` bytes (kGpOutOfMemory past it). kGpGenericError for a damaged
// picture, kGpUnknownImageFormat for bytes that are no JPEG picture. Never throws.
GpStatus TransformJpeg(std::span<const std::uint8_t> jpeg, std::int32_t rotateFlipType, bool trim,
                       std::size_t memoryLimit, std::vector<std::uint8_t>& out, int& width, int& height) noexcept;

// The EXIF orientation (1-8) that shows a picture transformed by `rotateFlipType` as the one shown with
// `orientation` would look transformed so: what the viewer showed turns by the same code. An orientation outside
// 1-8 is taken as 1.
int OrientationAfter(int orientation, std::int32_t rotateFlipType);

}  // namespace quorrin
