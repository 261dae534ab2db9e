#pragma once
// The pixels of a loaded picture, decoded with Qt's image readers only when an operation needs them, and the
// facts about a picture that its header gives without decoding it.
//
// Memory: one decoded frame of a picture may take at most PictureMemoryLimit() bytes (32-bit pixels), and Qt's own
// allocation limit is set to the same amount. A frame that would need more fails with OutOfMemory before anything is
// allocated for it; so does an encoded picture file larger than the limit (encoded_picture.h). A picture's frames are
// counted from its header and decoded one at a time, as they are selected, so its frames together may take more.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/codes/pixel_decoding.h"
#include "imaging/picture/encoded_picture.h"
#include "imaging/picture/picture.h"

namespace quorrin {

struct FrameCursor;  // a reader of the encoded picture, where it stopped (picture_pixels.cpp)

// The frames of a picture: all of them counted, those decoded so far held. The active frame is always decoded;
// another one is decoded when it is selected, and a frame left as it was decoded is let go when another one is
// selected (a changed one is kept). The frames that are kept, changed, take at most the memory limit together with
// the active one: selecting a frame past that fails with OutOfMemory.
//
// Time: one reader walks the encoded picture and stays where it stopped, so selecting the frames in order decodes
// each once (a GIF frame is composed over those before it; TIFF pages and icon images are jumped to). Going back to
// a frame that was let go reads a GIF or WebP picture again from its start.
struct PicturePixels {
    std::vector<QImage> frames;  // one per frame, at least one; a null image for a frame not decoded
    std::vector<int> delays;     // of each decoded frame in the time dimension, in milliseconds (0 when none given)
    // Per frame: changed since decoding (rotated, a new palette); the file's embedded thumbnail no longer shows it.
    std::vector<bool> edited;
    Guid dimension = kFrameDimensionPage;
    std::size_t active = 0;
    std::size_t keptBytes = 0;            // of the changed frames other than the active one
    std::shared_ptr<FrameCursor> cursor;  // none in a copy; made again when a frame is decoded

    QImage& Active() { return frames[active]; }
    const QImage& Active() const { return frames[active]; }
};

// New pixels for a picture, of `frameCount` frames none of which is decoded yet, or a copy (frames shared until
// either changes), freed by the pixel code when the picture goes. Throw std::bad_alloc when memory is short.
PixelsPointer NewPixels(std::size_t frameCount = 1);
PixelsPointer CopyPixels(const PicturePixels& pixels);

// What the header of a decodable picture says, without decoding its pixels.
struct PictureHeader {
    int width = 0;
    int height = 0;
    QImage::Format format = QImage::Format_Invalid;
    int frameCount = 1;
    Guid dimension = kFrameDimensionPage;
};

// Makes the picture's pixels, its first frame decoded, unless it has them already (then its active frame is decoded
// and this returns at once). kGpUnknownImageFormat for a picture loaded for its metadata only, kGpOutOfMemory past
// the limit, kGpFileNotFound or kGpWin32Error when the file the picture was loaded from is gone or has changed since.
GpStatus EnsurePixels(GpImage& picture) noexcept;
// Makes frame `index` of `dimension` the active one, decoding it (alone) unless it is decoded. kGpInvalidParameter for
// another dimension or an index past the frames; the failures of EnsurePixels, and the reader's for a damaged frame.
// On failure the frame active before stays so.
GpStatus SelectFrame(GpImage& picture, const Guid& dimension, std::size_t index) noexcept;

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
