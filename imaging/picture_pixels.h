#pragma once
// The pixels of a loaded picture, decoded with Qt's image readers only when an operation needs them, and the
// facts about a picture that its header gives without decoding it.
//
// Memory: the frames of one picture may take at most kPictureMemoryLimit bytes once decoded (32-bit pixels), and
// Qt's own allocation limit is set to the same amount. A picture that would need more fails with OutOfMemory
// before anything is allocated for it; so does an encoded picture file larger than the limit (encoded_picture.h).

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/encoded_picture.h"
#include "imaging/picture_reader.h"
#include "imaging/pixel_decoding.h"

namespace quorrin {

struct PicturePixels {
    std::vector<QImage> frames;  // at least one
    std::vector<int> delays;     // of each frame in the time dimension, in milliseconds (0 when the file gives none)
    Guid dimension = kFrameDimensionPage;
    std::size_t active = 0;
    // Changed since decoding (rotated, a new palette): the file's embedded thumbnail no longer shows them.
    bool edited = false;

    QImage& Active() { return frames[active]; }
    const QImage& Active() const { return frames[active]; }
};

// New pixels for a picture, empty or a copy (frames shared until either changes), freed by the pixel code when the
// picture goes. Throw std::bad_alloc when memory is short.
PixelsPointer NewPixels();
PixelsPointer CopyPixels(const PicturePixels& pixels);

// What the header of a decodable picture says, without decoding its pixels.
struct PictureHeader {
    int width = 0;
    int height = 0;
    QImage::Format format = QImage::Format_Invalid;
    int frameCount = 1;
    Guid dimension = kFrameDimensionPage;
};

// Decodes every frame of the picture once; later calls return at once. kGpUnknownImageFormat for a picture loaded
// for its metadata only, kGpOutOfMemory past the limit, kGpFileNotFound or kGpWin32Error when the file the
// picture was loaded from is gone or has changed since.
GpStatus EnsurePixels(GpImage& picture) noexcept;

// The thumbnail embedded in the EXIF block of a JPEG picture, decoded (pixels as stored); a null image when the
// picture is no JPEG picture, has none, or its thumbnail does not decode within the memory limit. A failure
// status when the encoded picture cannot be read (see EnsurePixels).
GpStatus DecodeEmbeddedThumbnail(const GpImage& picture, QImage& thumbnail) noexcept;

// The header of a decodable picture (from its decoded frames when there are any).
GpStatus ReadHeader(const GpImage& picture, PictureHeader& header) noexcept;

// Whether the picture's pixels can be decoded: decoded already, or a decodable format whose Qt image reader is
// installed. Decodes nothing.
PixelDecoding PixelDecodingOf(const GpImage& picture);

// The library's pixel-format code for a Qt image format; 0 when it has none.
PixelFormat PixelFormatOf(QImage::Format format);

}  // namespace quorrin
