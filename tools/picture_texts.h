#pragma once
// The picture tool's words: what a failed step means, the names of the image library's codes, and the output
// format that a name asks for. They decide texts only; the tool prints them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "imaging/codes/image_codes.h"
#include "imaging/codes/pixel_decoding.h"
#include "imaging/codes/video_recording.h"
#include "imaging/library/written_formats.h"
#include "organiser/filing_decision.h"

namespace quorrin {

// The step of a command that failed; a status means different things in each.
enum class FailureStage {
    Load,    // reading a picture's file and metadata (LoadFile)
    Decode,  // decoding its pixels, or changing them (SelectActiveFrame, RotateFlip, GetThumbnail)
    Save,    // encoding and writing the output file
    Edit,    // setting or removing a property
};

struct FailureContext {
    FailureContext(FailureStage stage, std::string formatName = {}, PixelDecoding decoding = PixelDecoding::Possible,
                   std::uint32_t propertyId = 0)
        : stage(stage), formatName(std::move(formatName)), decoding(decoding), propertyId(propertyId)
    {
    }

    FailureStage stage;
    std::string formatName;  // the picture's kind of file ("HEIC"); the encoder's format ("PNG") for Save
    PixelDecoding decoding;
    std::uint32_t propertyId;  // for Edit
};

// In words, what a failed step means for the file it names: "cannot decode HEIC pixels: metadata only", "larger than
// the 256 MiB picture limit".
std::string FailureWords(GpStatus status, const FailureContext& context);

// Names of the library's codes ("32bppARGB"; the set flags joined by "|"; "Quality"; "LongRange"; "CompressionLZW";
// "PNG" and the frame dimensions "page", "time", "resolution"); empty for a code without a name (no flag set gives
// "None").
std::string PixelFormatName(PixelFormat format);
std::string ImageFlagNames(std::uint32_t flags);
std::string ImageTypeName(std::int32_t type);
std::string ParameterCategoryName(const Guid& category);
std::string ValueTypeName(std::uint32_t type);
// The name of an encoder value, for the categories whose values are such codes (compression, transformation, save
// flag, scan method, version, render method).
std::string EncoderValueName(const Guid& category, std::uint32_t value);
std::string FormatIdName(const Guid& format);
// The record a video's date comes from, for people: "QuickTime creation date", "movie header", "AVI date"...; "" for
// none.
std::string VideoRecordName(VideoDateSource source);
// The same with how its time is taken: "QuickTime creation date, as written", "movie header, UTC on the local clock",
// "movie header, the camera's wall time as written"; "" for none.
std::string VideoDateSourceWords(VideoDateSource source, bool localClock);
// Where the organiser takes a file's date from, for people: "EXIF DateTimeOriginal", "the video's own record",
// "file times: the earlier day of creation and last write"; "" for none.
std::string FilingDateSourceWords(DateSource source);

// The formats the tool writes are the library's (imaging/library/written_formats.h), named here by:
// - a --format value: a format's name or one of its extensions (bmp, jpeg, jpg, jfif, ...) in any case, or its format
//   id in either case; null for anything else;
// - a file name's extension, in any case; null for a name without one of the written formats' extensions.
const WrittenFormat* FormatNamed(std::string_view name);
const WrittenFormat* FormatOfFileName(std::string_view path);
const WrittenFormat* FormatWithId(const Guid& format);
// Every extension FormatOfFileName knows, in the encoders' order: ".bmp, .dib, .rle, .jpg, ...".
std::string KnownExtensions();
// The formats with (or without) a property: "GIF and TIFF" (severalFrames), "BMP and GIF" (!holdsProperties).
std::string FormatsWhere(bool (*has)(const WrittenFormat&), bool wanted = true);

}  // namespace quorrin
