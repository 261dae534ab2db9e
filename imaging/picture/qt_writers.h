#pragma once
// JPEG, PNG and BMP files, written by Qt's image writers.

#include <cstdint>
#include <vector>

#include "imaging/picture/picture_writer.h"

class QImage;

namespace quorrin {

// The largest side a JPEG picture can have (libjpeg's limit): larger frames fail to encode with kGpValueOverflow.
constexpr int kMostJpegSide = 65500;

// One frame as a JPEG file: at the options' quality, turned or flipped by their transformation first.
GpStatus EncodeJpeg(const QImage& frame, const SaveOptions& options, std::vector<std::uint8_t>& encoded) noexcept;
// One frame as a PNG or a BMP file (these take no options).
GpStatus EncodePng(const QImage& frame, const SaveOptions& options, std::vector<std::uint8_t>& encoded) noexcept;
GpStatus EncodeBmp(const QImage& frame, const SaveOptions& options, std::vector<std::uint8_t>& encoded) noexcept;

}  // namespace quorrin
