#pragma once
// The built-in encoders (BMP, JPEG, GIF, TIFF, PNG): what each one is, which parameters it takes, and encoding
// decoded frames into bytes. JPEG, PNG and BMP are written by Qt's image writers, GIF by giflib, TIFF by libtiff
// (several pages, compression and colour depth).

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/codes/image_codes.h"

namespace quorrin {

struct EncoderDescription {
    Guid clsid;
    Guid format;
    const char16_t* codecName;
    const char16_t* formatDescription;
    const char16_t* filenameExtension;
    const char16_t* mimeType;
    std::uint32_t flags;
    std::uint32_t version;
    std::uint32_t signatureCount;
    std::uint32_t signatureSize;
    const std::uint8_t* signaturePattern;  // signatureCount x signatureSize bytes
    const std::uint8_t* signatureMask;
};

// The encoders, in the order they are listed.
const std::vector<EncoderDescription>& BuiltInEncoders();
// The encoder with this class id; null when there is none.
const EncoderDescription* FindEncoder(const Guid& clsid);

// One parameter as the encoder lists it: category, value type and values (as 32-bit or 16-bit numbers).
struct EncoderParameterDescription {
    Guid category;
    std::uint32_t type;
    std::vector<std::uint32_t> values;  // numbers of the type's width; a long range gives its two ends
};
std::vector<EncoderParameterDescription> ParametersOf(const EncoderDescription& encoder);

// One parameter as a caller passes it.
struct PassedParameter {
    Guid category;
    std::uint32_t numberOfValues = 0;
    std::uint32_t type = 0;
    const void* value = nullptr;
};

enum class SaveFlag { None, MultiFrame, Flush, LastFrame, Page, Time };

struct SaveOptions {
    int quality = -1;                                         // JPEG: 0-100, -1 for the writer's default (75)
    std::uint32_t transformation = 0;                         // JPEG: a transform value, 0 for none
    std::uint32_t compression = kEncoderValueCompressionLZW;  // TIFF
    std::uint32_t colorDepth = 0;                             // TIFF: 1, 4, 8, 24 or 32; 0 for the picture's own
    SaveFlag saveFlag = SaveFlag::None;
};

// Reads the parameters for `encoder`. kGpInvalidParameter for a category the encoder does not take, or a value it
// does not accept; kGpNotImplemented for JPEG quantisation tables (taken but not honoured).
GpStatus ReadSaveOptions(const EncoderDescription& encoder, const std::vector<PassedParameter>& parameters,
                         SaveOptions& options);

// The largest side a JPEG picture can have (libjpeg's limit) and a GIF picture (16-bit sizes); larger frames fail
// to encode with kGpValueOverflow.
constexpr int kMostJpegSide = 65500;
constexpr int kMostGifSide = 0xFFFF;

// Encodes one frame with a single-frame writer (TIFF included, as one page).
GpStatus EncodeFrame(const EncoderDescription& encoder, const QImage& frame, const SaveOptions& options,
                     std::vector<std::uint8_t>& encoded) noexcept;

// An animated GIF collected frame by frame (the frames share their pixels with the pictures they came from) and
// written into memory at the end: each frame with its own palette and its delay.
class GifFrames {
public:
    GpStatus Add(const QImage& frame, int delayHundredths) noexcept;
    // Writes the file and hands over its bytes; no frame can be added afterwards.
    GpStatus Finish(std::vector<std::uint8_t>& encoded) noexcept;
    int FrameCount() const { return static_cast<int>(frames_.size()); }

private:
    std::vector<QImage> frames_;
    std::vector<int> delays_;
};

// A TIFF file written page by page into memory.
class TiffPages {
public:
    TiffPages();
    ~TiffPages();
    TiffPages(const TiffPages&) = delete;
    TiffPages& operator=(const TiffPages&) = delete;

    GpStatus Add(const QImage& frame, const SaveOptions& options) noexcept;
    // Ends the file and hands over its bytes; no page can be added afterwards.
    GpStatus Finish(std::vector<std::uint8_t>& encoded) noexcept;
    int PageCount() const { return pages_; }

private:
    struct Output;
    std::unique_ptr<Output> output_;
    int pages_ = 0;
};

}  // namespace quorrin
