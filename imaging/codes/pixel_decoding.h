#pragma once
// Whether the pixels of a loaded picture can be decoded here, and if not, why: the engine tells, the library calls and
// the image object pass it on, and the program's words name it.

namespace quorrin {

enum class PixelDecoding {
    Possible,       // a pixel reader for its format is installed (the pixels themselves may still be damaged)
    MetadataOnly,   // a format read for its metadata only: camera raws, HEIF/HEIC, AVIF, JPEG 2000, JPEG XL
    ReaderMissing,  // a format Qt decodes with an image plugin that is not installed (TIFF, WebP)
};

}  // namespace quorrin
