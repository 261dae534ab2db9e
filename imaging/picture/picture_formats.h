#pragma once
// The picture formats, one record each: how its files are recognised, who reads their metadata (exiv2's image type)
// and their pixels (Qt's image reader), its format id and frame dimension, and for a format that is written its
// encoder: class id, the texts of the encoder list, the parameters it takes and how each is read into the options of
// a save, where a saved file keeps the picture's properties, and its writer. A new format is a new record (and a
// writer, unless an existing one writes it).
//
// Reading code (the metadata reader, the pixel decoder) uses only the records' reading half, kFormatFacts, which the
// compiler copies out of the table. The table itself names the writers and is used by the saving code alone, so that
// a program that only reads metadata links none of the writers, nor Qt (the test that the batch tool needs no Qt
// fails when reading code uses the table).

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/codes/image_codes.h"
#include "imaging/picture/gif_writer.h"
#include "imaging/picture/picture_writer.h"
#include "imaging/picture/qt_writers.h"
#include "imaging/picture/tiff_writer.h"

namespace quorrin {

// Bytes that the files of a format begin with, as the encoder list gives them: a 0 byte of the mask lets any byte
// of the file through; without a mask every byte must match.
struct Signature {
    std::string_view pattern;
    std::string_view mask;
};

template <std::size_t N>
constexpr Signature Starts(const char (&pattern)[N])
{
    return {{pattern, N - 1}, {}};
}

template <std::size_t N>
constexpr Signature Masked(const char (&pattern)[N], const char (&mask)[N])
{
    return {{pattern, N - 1}, {mask, N - 1}};
}

// Whether the `size` bytes at `head` begin with the signature.
constexpr bool HasSignature(const std::uint8_t* head, std::size_t size, const Signature& signature)
{
    if (size < signature.pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < signature.pattern.size(); ++i) {
        const auto mask = signature.mask.empty() ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(signature.mask[i]);
        if ((head[i] & mask) != (static_cast<std::uint8_t>(signature.pattern[i]) & mask)) {
            return false;
        }
    }
    return true;
}

// What the files of a format are, and how their pixels are read: all that reading a picture needs of a record.
struct FormatFacts {
    // For people ("JPEG"); empty for the ISO base media formats, which are named from their brands.
    const char* name = "";
    // exiv2's image type, which reads the metadata; none for a format that exiv2 does not read (icons).
    int metadataType = Exiv2::ImageType::none;
    // The library's format id; undefined where the library documents none.
    Guid id = kImageFormatUndefined;
    // Qt's image reader of the pixels ("jpeg"); null for a format that is loaded for its metadata only.
    const char* pixelReader = nullptr;
    // What its files begin with. A file that begins with none of the formats' signatures is no picture; exiv2
    // tells apart the formats that share theirs (TIFF and the raws built like it).
    std::span<const Signature> signatures = {};
    // The frame dimension of a picture of several frames, and of a picture of one.
    Guid frameDimension = kFrameDimensionPage;
    Guid stillDimension = kFrameDimensionPage;
    // Whether Qt's reader goes straight to a frame (TIFF pages, icon images); the frames of other formats are read
    // one after the other.
    bool jumpsToFrames = false;
};

struct PictureFormat;

// One parameter an encoder takes, as the encoder lists it: its category, value type and values (numbers of the
// type's width; a long range gives its two ends), and how one passed value of it goes into the options of a save
// (kGpInvalidParameter for a value the encoder does not take). Without `read` the encoder takes the parameter but
// does not honour it (kGpNotImplemented).
struct ParameterDescription {
    Guid category = {};
    std::uint32_t type = kEncoderParameterValueTypeLong;
    std::span<const std::uint32_t> values = {};
    GpStatus (*read)(const PictureFormat& format, std::uint32_t value, SaveOptions& options) = nullptr;
};

// Where a saved file keeps the picture's property items: in the EXIF block that exiv2 writes (JPEG, TIFF), in an
// eXIf chunk (PNG), or nowhere.
enum class PropertyPlace { None, ExifBlock, PngChunk };

constexpr std::uint32_t kBuiltInCodec =
    kImageCodecFlagsEncoder | kImageCodecFlagsDecoder | kImageCodecFlagsSupportBitmap | kImageCodecFlagsBuiltin;

// How a format is written. The encoder list shows its texts, and the format's signatures (all of one size).
struct Encoder {
    Guid clsid = {};  // all zero for a format that is not written
    const char16_t* codecName = u"";
    const char16_t* formatDescription = u"";
    const char16_t* filenameExtension = u"";
    const char16_t* mimeType = u"";
    std::uint32_t flags = kBuiltInCodec;
    std::uint32_t version = 1;
    std::span<const ParameterDescription> parameters = {};
    PropertyPlace properties = PropertyPlace::None;
    // The most frames a file may have for its properties to go in, 0 for any number: exiv2 rewrites a TIFF file
    // with the directories it knows (four) and would drop the pages after them.
    std::size_t mostFramesWithProperties = 0;
    EncodeFrameFunction encode = nullptr;
    NewFrameWriterFunction frames = nullptr;  // null: the format holds one frame
};

struct PictureFormat {
    FormatFacts facts = {};
    Encoder encoder = {};
};

// How the passed values of the parameters go into the options.
GpStatus ReadQuality(const PictureFormat& format, std::uint32_t value, SaveOptions& options);
GpStatus ReadTransformation(const PictureFormat& format, std::uint32_t value, SaveOptions& options);
GpStatus ReadCompression(const PictureFormat& format, std::uint32_t value, SaveOptions& options);
GpStatus ReadColorDepth(const PictureFormat& format, std::uint32_t value, SaveOptions& options);
// The flags of a save of several frames: begin, add a frame (a page, or a frame in time, as the format's frames are),
// complete.
GpStatus ReadSaveFlag(const PictureFormat& format, std::uint32_t value, SaveOptions& options);

// ---- The table

inline constexpr Signature kBmpSignatures[] = {Starts("BM")};
inline constexpr Signature kJpegSignatures[] = {Starts("\xFF\xD8")};
inline constexpr Signature kGifSignatures[] = {Starts("GIF89a"), Starts("GIF87a")};
inline constexpr Signature kTiffSignatures[] = {Starts("II\x2A\0"), Starts("MM\0\x2A")};
inline constexpr Signature kPngSignatures[] = {Starts("\x89PNG\r\n\x1A\n")};
inline constexpr Signature kIconSignatures[] = {Starts("\0\0\x01\0")};
inline constexpr Signature kWebpSignatures[] = {Masked("RIFF\0\0\0\0WEBP", "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF")};
// The byte order that begins a TIFF structure and the raws built like one (CRW, ORF, RW2): exiv2 reads on.
inline constexpr Signature kByteOrderSignatures[] = {Starts("II"), Starts("MM")};
inline constexpr Signature kLittleEndianSignatures[] = {Starts("II")};
inline constexpr Signature kMrwSignatures[] = {Starts("\0MRM")};
inline constexpr Signature kRafSignatures[] = {Starts("FUJIFILM")};
inline constexpr Signature kJpeg2000Signatures[] = {Starts("\0\0\0\x0CjP  \r\n\x87\n"), Starts("\xFF\x4F\xFF\x51")};
// A file-type box (HEIF, AVIF, CR3, and videos: the brands tell), or JPEG XL's signature box.
inline constexpr Signature kIsoBoxSignatures[] = {Masked("\0\0\0\0ftyp", "\0\0\0\0\xFF\xFF\xFF\xFF"),
                                                  Masked("\0\0\0\0JXL ", "\0\0\0\0\xFF\xFF\xFF\xFF")};

inline constexpr std::uint32_t kJpegTransformations[] = {
    kEncoderValueTransformRotate90, kEncoderValueTransformRotate180, kEncoderValueTransformRotate270,
    kEncoderValueTransformFlipHorizontal, kEncoderValueTransformFlipVertical};
inline constexpr std::uint32_t kJpegQualities[] = {0, 100};
inline constexpr std::uint32_t kTiffCompressions[] = {kEncoderValueCompressionLZW, kEncoderValueCompressionCCITT3,
                                                      kEncoderValueCompressionRle, kEncoderValueCompressionCCITT4,
                                                      kEncoderValueCompressionNone};
inline constexpr std::uint32_t kTiffColorDepths[] = {1, 4, 8, 24, 32};
inline constexpr std::uint32_t kMultiFrameFlags[] = {kEncoderValueMultiFrame};

inline constexpr ParameterDescription kJpegParameters[] = {
    {kEncoderTransformation, kEncoderParameterValueTypeLong, kJpegTransformations, &ReadTransformation},
    {kEncoderQuality, kEncoderParameterValueTypeLongRange, kJpegQualities, &ReadQuality},
    {kEncoderLuminanceTable, kEncoderParameterValueTypeShort, {}, nullptr},
    {kEncoderChrominanceTable, kEncoderParameterValueTypeShort, {}, nullptr},
};
inline constexpr ParameterDescription kGifParameters[] = {
    {kEncoderSaveFlag, kEncoderParameterValueTypeLong, kMultiFrameFlags, &ReadSaveFlag},
};
inline constexpr ParameterDescription kTiffParameters[] = {
    {kEncoderCompression, kEncoderParameterValueTypeLong, kTiffCompressions, &ReadCompression},
    {kEncoderColorDepth, kEncoderParameterValueTypeLong, kTiffColorDepths, &ReadColorDepth},
    {kEncoderSaveFlag, kEncoderParameterValueTypeLong, kMultiFrameFlags, &ReadSaveFlag},
};

// The formats: those that are written first, in the order the encoder list gives them. Formats that exiv2 reads but
// that are missing here are no pictures: its XMP and EXV files, documents (Photoshop, Targa, PGF, EPS) and videos
// (RIFF, Matroska, QuickTime, ASF), whose readers can loop forever or abort on a damaged file.
inline constexpr PictureFormat kPictureFormats[] = {
    {.facts = {.name = "BMP",
               .metadataType = Exiv2::ImageType::bmp,
               .id = kImageFormatBMP,
               .pixelReader = "bmp",
               .signatures = kBmpSignatures},
     .encoder = {.clsid = kBmpEncoderClsid,
                 .codecName = u"Built-in BMP Codec",
                 .formatDescription = u"BMP",
                 .filenameExtension = u"*.BMP;*.DIB;*.RLE",
                 .mimeType = u"image/bmp",
                 .encode = &EncodeBmp}},
    {.facts = {.name = "JPEG",
               .metadataType = Exiv2::ImageType::jpeg,
               .id = kImageFormatJPEG,
               .pixelReader = "jpeg",
               .signatures = kJpegSignatures},
     .encoder = {.clsid = kJpegEncoderClsid,
                 .codecName = u"Built-in JPEG Codec",
                 .formatDescription = u"JPEG",
                 .filenameExtension = u"*.JPG;*.JPEG;*.JPE;*.JFIF",
                 .mimeType = u"image/jpeg",
                 .parameters = kJpegParameters,
                 .properties = PropertyPlace::ExifBlock,
                 .encode = &EncodeJpeg}},
    {.facts = {.name = "GIF",
               .metadataType = Exiv2::ImageType::gif,
               .id = kImageFormatGIF,
               .pixelReader = "gif",
               .signatures = kGifSignatures,
               .frameDimension = kFrameDimensionTime,
               .stillDimension = kFrameDimensionTime},
     .encoder = {.clsid = kGifEncoderClsid,
                 .codecName = u"Built-in GIF Codec",
                 .formatDescription = u"GIF",
                 .filenameExtension = u"*.GIF",
                 .mimeType = u"image/gif",
                 .parameters = kGifParameters,
                 .encode = &EncodeGif,
                 .frames = &NewGifFrames}},
    // TIFF also stands for the raws that exiv2 reads as TIFF (DNG, NEF, PEF, ARW, SR2, SRW): their pixels are the
    // picture of their first directory.
    {.facts = {.name = "TIFF",
               .metadataType = Exiv2::ImageType::tiff,
               .id = kImageFormatTIFF,
               .pixelReader = "tiff",
               .signatures = kTiffSignatures,
               .jumpsToFrames = true},
     .encoder = {.clsid = kTiffEncoderClsid,
                 .codecName = u"Built-in TIFF Codec",
                 .formatDescription = u"TIFF",
                 .filenameExtension = u"*.TIF;*.TIFF",
                 .mimeType = u"image/tiff",
                 .parameters = kTiffParameters,
                 .properties = PropertyPlace::ExifBlock,
                 .mostFramesWithProperties = 4,
                 .encode = &EncodeTiff,
                 .frames = &NewTiffPages}},
    {.facts = {.name = "PNG",
               .metadataType = Exiv2::ImageType::png,
               .id = kImageFormatPNG,
               .pixelReader = "png",
               .signatures = kPngSignatures},
     .encoder = {.clsid = kPngEncoderClsid,
                 .codecName = u"Built-in PNG Codec",
                 .formatDescription = u"PNG",
                 .filenameExtension = u"*.PNG",
                 .mimeType = u"image/png",
                 .properties = PropertyPlace::PngChunk,
                 .encode = &EncodePng}},
    {.facts = {.name = "ICO",
               .id = kImageFormatIcon,
               .pixelReader = "ico",
               .signatures = kIconSignatures,
               .jumpsToFrames = true}},
    // The library documents no id for WebP. An animated picture is in time, a still one a page.
    {.facts = {.name = "WebP",
               .metadataType = Exiv2::ImageType::webp,
               .pixelReader = "webp",
               .signatures = kWebpSignatures,
               .frameDimension = kFrameDimensionTime}},
    // Loaded for their metadata only.
    {.facts = {.name = "CR2", .metadataType = Exiv2::ImageType::cr2, .signatures = kTiffSignatures}},
    {.facts = {.name = "CRW", .metadataType = Exiv2::ImageType::crw, .signatures = kByteOrderSignatures}},
    {.facts = {.name = "MRW", .metadataType = Exiv2::ImageType::mrw, .signatures = kMrwSignatures}},
    {.facts = {.name = "ORF", .metadataType = Exiv2::ImageType::orf, .signatures = kByteOrderSignatures}},
    {.facts = {.name = "RAF", .metadataType = Exiv2::ImageType::raf, .signatures = kRafSignatures}},
    {.facts = {.name = "RW2", .metadataType = Exiv2::ImageType::rw2, .signatures = kLittleEndianSignatures}},
    {.facts = {.name = "JPEG 2000", .metadataType = Exiv2::ImageType::jp2, .signatures = kJpeg2000Signatures}},
    // HEIF, HEIC, AVIF, CR3 and JPEG XL: still pictures only when their brands say so, and named from them.
    {.facts = {.metadataType = Exiv2::ImageType::bmff, .signatures = kIsoBoxSignatures}},
};

// The reading half of every record, in the table's order: all that reading code may use of the table.
inline constexpr auto kFormatFacts = [] {
    std::array<FormatFacts, std::size(kPictureFormats)> facts{};
    for (std::size_t i = 0; i < facts.size(); ++i) {
        facts[i] = kPictureFormats[i].facts;
    }
    return facts;
}();

// ---- Finding a record

// The format of exiv2's image type; null for a type that is no picture.
constexpr const FormatFacts* FormatOfMetadataType(int type)
{
    for (const FormatFacts& format : kFormatFacts) {
        if (format.metadataType == type && type != Exiv2::ImageType::none) {
            return &format;
        }
    }
    return nullptr;
}

// The format whose pixels Qt's reader `reader` reads; null for none.
inline const FormatFacts* FormatOfPixelReader(std::string_view reader)
{
    for (const FormatFacts& format : kFormatFacts) {
        if (format.pixelReader != nullptr && format.pixelReader == reader) {
            return &format;
        }
    }
    return nullptr;
}

// The format named `name` whose pixels are read here; null for none.
inline const FormatFacts* DecodableFormatNamed(std::string_view name)
{
    for (const FormatFacts& format : kFormatFacts) {
        if (format.pixelReader != nullptr && format.name == name) {
            return &format;
        }
    }
    return nullptr;
}

// The format written by the encoder with class id `clsid`; null when there is none.
const PictureFormat* FindEncoder(const Guid& clsid);

// One parameter as a caller passes it.
struct PassedParameter {
    Guid category;
    std::uint32_t numberOfValues = 0;
    std::uint32_t type = 0;
    const void* value = nullptr;
};

// Reads the parameters of a save with the encoder of `format`. kGpInvalidParameter for a category the encoder does
// not take, or a value it does not accept; kGpNotImplemented for a parameter it takes but does not honour (JPEG
// quantisation tables).
GpStatus ReadSaveOptions(const PictureFormat& format, const std::vector<PassedParameter>& parameters,
                         SaveOptions& options);

}  // namespace quorrin
