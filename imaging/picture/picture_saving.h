#pragma once
// Saving a loaded picture with one of the built-in encoders, to a file or a memory stream, and the multi-page
// TIFF and animated GIF saves that SaveAdd continues.
//
// A file is never left half-written: the bytes go to a new file beside the target, which replaces the target
// only once it is complete (ReplaceFileWhole); any failure leaves an existing target untouched. Saved JPEG and TIFF
// pictures carry the picture's property items in their EXIF block, PNG pictures in an eXIf chunk; BMP and GIF files
// have no place for them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/picture/picture.h"
#include "imaging/picture/picture_formats.h"
#include "imaging/picture/picture_writer.h"

namespace quorrin {

// Where a save goes: a file path (file-system bytes), or a stream (holding a reference to it).
struct SaveTarget {
    std::string path;
    MemoryStream* stream = nullptr;
};

struct SaveSession {
    ~SaveSession();  // releases the stream
    const PictureFormat* format = nullptr;
    SaveOptions options;
    SaveTarget target;
    std::vector<PictureProperty> properties;  // of the first page's picture
    std::unique_ptr<FrameWriter> frames;      // the file, written frame by frame
    GpStatus failure = kGpOk;                 // a page that could not be added: the file is then never written
};

// Saves the active frame of `picture`. With the multi-frame flag (TIFF and GIF) this begins a session on the
// picture instead, which SaveAdd continues and Flush (or disposing of the picture) completes. The target's stream, if
// any, gains a reference only when a session keeps it.
GpStatus SavePicture(GpImage& picture, const PictureFormat& format, const SaveOptions& options,
                     const SaveTarget& target) noexcept;

// Continues the session of `picture`: with the page flag (TIFF) or the time flag (GIF), adds the active frame of
// `page` (the picture itself for SaveAdd), a GIF frame with the frame's own delay; with Flush, completes the file.
// kGpWrongState when no session is under way.
GpStatus ContinueSave(GpImage& picture, GpImage& page, const SaveOptions& options) noexcept;

// Completes a session under way; does nothing without one. A session in which a page failed writes nothing and gives
// that page's status. A picture that goes (is disposed of) with a session under way completes it the same way.
GpStatus FinishSave(GpImage& picture) noexcept;

// What a save that keeps the compressed picture data is asked to do, and what it made.
struct KeptDataSave {
    std::int32_t rotateFlipType = 0;  // JPEG only: turned and flipped on its coefficients (jpeg_transform.h)
    bool trim = false;                // partial edge blocks that the turn would move are dropped
    int width = 0;                    // the saved picture's size
    int height = 0;
};

// Saves the file the picture was loaded from again, in its own format, with its compressed picture data copied byte
// for byte (or, for a turn, moved losslessly) and the picture's properties as they are now in its EXIF block (JPEG,
// TIFF) or eXIf chunk (PNG); everything else in the file stays. A turned JPEG's orientation tag, pixel sizes and
// embedded thumbnail follow the turn. kGpNotImplemented, nothing written, when the format is another or keeps no
// properties, a frame's pixels were changed, a turn is asked of a picture that is no JPEG or would need trimming
// (without `trim`), or the metadata library would drop pages of a TIFF file; kGpValueOverflow when a property would be
// dropped (the EXIF block's 64 KiB are full). Every failure writes nothing.
GpStatus SaveKeepingData(GpImage& picture, const PictureFormat& format, KeptDataSave& request,
                         const SaveTarget& target) noexcept;

// The quality (1-100) the picture's JPEG file was most likely encoded at (jpeg_segments.h); kGpUnknownImageFormat for
// a picture that is no JPEG file.
GpStatus EstimateQuality(const GpImage& picture, int& quality) noexcept;

// Ends a session under way without writing anything; kGpWrongState without one.
GpStatus AbandonSave(GpImage& picture) noexcept;

// Writes bytes as the whole new content of the file at `path`, as described above.
GpStatus WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) noexcept;

}  // namespace quorrin
