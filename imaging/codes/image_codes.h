#pragma once
// The image library's public codes and identifiers, with the values its documentation gives them, so that code
// written against that library finds the same numbers here: statuses, format and encoder identifiers, encoder
// parameter categories and value types, pixel formats, image flags and types, units, frame dimensions and
// rotate-flip codes.

#include <array>
#include <cstdint>

namespace quorrin {

// A 16-byte identifier in the platform's layout: Data1 to Data3 are stored in the machine's (little-endian) order.
struct Guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    friend constexpr bool operator==(const Guid&, const Guid&) = default;
};

// Statuses: every library call returns one; 0 is success.
using GpStatus = std::int32_t;
constexpr GpStatus kGpOk = 0;
constexpr GpStatus kGpGenericError = 1;
constexpr GpStatus kGpInvalidParameter = 2;
constexpr GpStatus kGpOutOfMemory = 3;
constexpr GpStatus kGpObjectBusy = 4;
constexpr GpStatus kGpInsufficientBuffer = 5;
constexpr GpStatus kGpNotImplemented = 6;
constexpr GpStatus kGpWin32Error = 7;
constexpr GpStatus kGpWrongState = 8;
constexpr GpStatus kGpAborted = 9;
constexpr GpStatus kGpFileNotFound = 10;
constexpr GpStatus kGpValueOverflow = 11;
constexpr GpStatus kGpAccessDenied = 12;
constexpr GpStatus kGpUnknownImageFormat = 13;
constexpr GpStatus kGpFontFamilyNotFound = 14;
constexpr GpStatus kGpFontStyleNotFound = 15;
constexpr GpStatus kGpNotTrueTypeFont = 16;
constexpr GpStatus kGpUnsupportedGdiplusVersion = 17;
constexpr GpStatus kGpGdiplusNotInitialized = 18;
constexpr GpStatus kGpPropertyNotFound = 19;
constexpr GpStatus kGpPropertyNotSupported = 20;
constexpr GpStatus kGpProfileNotFound = 21;

// The status's name ("Ok", "InvalidParameter", ...); "Status N" for a number outside the list.
const char* StatusName(GpStatus status);

// Picture formats (what GdipGetImageRawFormat reports). They differ only in Data1.
constexpr Guid FormatGuid(std::uint32_t data1)
{
    return {data1, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
}
constexpr Guid kImageFormatUndefined = FormatGuid(0xB96B3CA9);
constexpr Guid kImageFormatMemoryBMP = FormatGuid(0xB96B3CAA);
constexpr Guid kImageFormatBMP = FormatGuid(0xB96B3CAB);
constexpr Guid kImageFormatEMF = FormatGuid(0xB96B3CAC);
constexpr Guid kImageFormatWMF = FormatGuid(0xB96B3CAD);
constexpr Guid kImageFormatJPEG = FormatGuid(0xB96B3CAE);
constexpr Guid kImageFormatPNG = FormatGuid(0xB96B3CAF);
constexpr Guid kImageFormatGIF = FormatGuid(0xB96B3CB0);
constexpr Guid kImageFormatTIFF = FormatGuid(0xB96B3CB1);
constexpr Guid kImageFormatEXIF = FormatGuid(0xB96B3CB2);
constexpr Guid kImageFormatIcon = FormatGuid(0xB96B3CB5);

// Class ids of the built-in encoders. They differ only in Data1.
constexpr Guid EncoderClassGuid(std::uint32_t data1)
{
    return {data1, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
}
constexpr Guid kBmpEncoderClsid = EncoderClassGuid(0x557CF400);
constexpr Guid kJpegEncoderClsid = EncoderClassGuid(0x557CF401);
constexpr Guid kGifEncoderClsid = EncoderClassGuid(0x557CF402);
constexpr Guid kTiffEncoderClsid = EncoderClassGuid(0x557CF405);
constexpr Guid kPngEncoderClsid = EncoderClassGuid(0x557CF406);

// Frame dimensions of multi-frame pictures.
constexpr Guid kFrameDimensionTime = {0x6AEDBD6D, 0x3FB5, 0x418A, {0x83, 0xA6, 0x7F, 0x45, 0x22, 0x9D, 0xC8, 0x72}};
constexpr Guid kFrameDimensionResolution = {
    0x84236F7B, 0x3BD3, 0x428F, {0x8D, 0xAB, 0x4E, 0xA1, 0x43, 0x9C, 0xA3, 0x15}};
constexpr Guid kFrameDimensionPage = {0x7462DC86, 0x6180, 0x4C7E, {0x8E, 0x3F, 0xEE, 0x73, 0x33, 0xA7, 0xA4, 0x83}};

// Encoder parameter categories.
constexpr Guid kEncoderCompression = {0xE09D739D, 0xCCD4, 0x44EE, {0x8E, 0xBA, 0x3F, 0xBF, 0x8B, 0xE4, 0xFC, 0x58}};
constexpr Guid kEncoderColorDepth = {0x66087055, 0xAD66, 0x4C7C, {0x9A, 0x18, 0x38, 0xA2, 0x31, 0x0B, 0x83, 0x37}};
constexpr Guid kEncoderScanMethod = {0x3A4E2661, 0x3109, 0x4E56, {0x85, 0x36, 0x42, 0xC1, 0x56, 0xE7, 0xDC, 0xFA}};
constexpr Guid kEncoderVersion = {0x24D18C76, 0x814A, 0x41A4, {0xBF, 0x53, 0x1C, 0x21, 0x9C, 0xCC, 0xF7, 0x97}};
constexpr Guid kEncoderRenderMethod = {0x6D42C53A, 0x229A, 0x4825, {0x8B, 0xB7, 0x5C, 0x99, 0xE2, 0xB9, 0xA8, 0xB8}};
constexpr Guid kEncoderQuality = {0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};
constexpr Guid kEncoderTransformation = {0x8D0EB2D1, 0xA58E, 0x4EA8, {0xAA, 0x14, 0x10, 0x80, 0x74, 0xB7, 0xB6, 0xF9}};
constexpr Guid kEncoderLuminanceTable = {0xEDB33BCE, 0x0266, 0x4A77, {0xB9, 0x04, 0x27, 0x21, 0x60, 0x99, 0xE7, 0x17}};
constexpr Guid kEncoderChrominanceTable = {
    0xF2E455DC, 0x09B3, 0x4316, {0x82, 0x60, 0x67, 0x6A, 0xDA, 0x32, 0x48, 0x1C}};
constexpr Guid kEncoderSaveFlag = {0x292266FC, 0xAC40, 0x47BF, {0x8C, 0xFC, 0xA8, 0x5B, 0x89, 0xA6, 0x55, 0xDE}};

// Encoder parameter value types.
constexpr std::uint32_t kEncoderParameterValueTypeByte = 1;
constexpr std::uint32_t kEncoderParameterValueTypeASCII = 2;
constexpr std::uint32_t kEncoderParameterValueTypeShort = 3;
constexpr std::uint32_t kEncoderParameterValueTypeLong = 4;
constexpr std::uint32_t kEncoderParameterValueTypeRational = 5;
constexpr std::uint32_t kEncoderParameterValueTypeLongRange = 6;
constexpr std::uint32_t kEncoderParameterValueTypeUndefined = 7;
constexpr std::uint32_t kEncoderParameterValueTypeRationalRange = 8;
constexpr std::uint32_t kEncoderParameterValueTypePointer = 9;

// Values of encoder parameters.
constexpr std::uint32_t kEncoderValueColorTypeCMYK = 0;
constexpr std::uint32_t kEncoderValueColorTypeYCCK = 1;
constexpr std::uint32_t kEncoderValueCompressionLZW = 2;
constexpr std::uint32_t kEncoderValueCompressionCCITT3 = 3;
constexpr std::uint32_t kEncoderValueCompressionCCITT4 = 4;
constexpr std::uint32_t kEncoderValueCompressionRle = 5;
constexpr std::uint32_t kEncoderValueCompressionNone = 6;
constexpr std::uint32_t kEncoderValueScanMethodInterlaced = 7;
constexpr std::uint32_t kEncoderValueScanMethodNonInterlaced = 8;
constexpr std::uint32_t kEncoderValueVersionGif87 = 9;
constexpr std::uint32_t kEncoderValueVersionGif89 = 10;
constexpr std::uint32_t kEncoderValueRenderProgressive = 11;
constexpr std::uint32_t kEncoderValueRenderNonProgressive = 12;
constexpr std::uint32_t kEncoderValueTransformRotate90 = 13;
constexpr std::uint32_t kEncoderValueTransformRotate180 = 14;
constexpr std::uint32_t kEncoderValueTransformRotate270 = 15;
constexpr std::uint32_t kEncoderValueTransformFlipHorizontal = 16;
constexpr std::uint32_t kEncoderValueTransformFlipVertical = 17;
constexpr std::uint32_t kEncoderValueMultiFrame = 18;
constexpr std::uint32_t kEncoderValueLastFrame = 19;
constexpr std::uint32_t kEncoderValueFlush = 20;
constexpr std::uint32_t kEncoderValueFrameDimensionTime = 21;
constexpr std::uint32_t kEncoderValueFrameDimensionResolution = 22;
constexpr std::uint32_t kEncoderValueFrameDimensionPage = 23;
constexpr std::uint32_t kEncoderValueColorTypeGray = 24;
constexpr std::uint32_t kEncoderValueColorTypeRGB = 25;

// Codec flags of an encoder record.
constexpr std::uint32_t kImageCodecFlagsEncoder = 0x00000001;
constexpr std::uint32_t kImageCodecFlagsDecoder = 0x00000002;
constexpr std::uint32_t kImageCodecFlagsSupportBitmap = 0x00000004;
constexpr std::uint32_t kImageCodecFlagsSupportVector = 0x00000008;
constexpr std::uint32_t kImageCodecFlagsSeekableEncode = 0x00000010;
constexpr std::uint32_t kImageCodecFlagsBlockingDecode = 0x00000020;
constexpr std::uint32_t kImageCodecFlagsBuiltin = 0x00010000;
constexpr std::uint32_t kImageCodecFlagsSystem = 0x00020000;
constexpr std::uint32_t kImageCodecFlagsUser = 0x00040000;

// Pixel formats: an index in bits 0-7, bits per pixel in bits 8-15, and the kind flags above them.
using PixelFormat = std::int32_t;
constexpr PixelFormat kPixelFormatIndexed = 0x00010000;
constexpr PixelFormat kPixelFormatGDI = 0x00020000;
constexpr PixelFormat kPixelFormatAlpha = 0x00040000;
constexpr PixelFormat kPixelFormatPAlpha = 0x00080000;
constexpr PixelFormat kPixelFormatExtended = 0x00100000;
constexpr PixelFormat kPixelFormatCanonical = 0x00200000;
constexpr PixelFormat kPixelFormatUndefined = 0;
constexpr PixelFormat kPixelFormatDontCare = 0;
constexpr PixelFormat kPixelFormat1bppIndexed = 1 | (1 << 8) | kPixelFormatIndexed | kPixelFormatGDI;
constexpr PixelFormat kPixelFormat4bppIndexed = 2 | (4 << 8) | kPixelFormatIndexed | kPixelFormatGDI;
constexpr PixelFormat kPixelFormat8bppIndexed = 3 | (8 << 8) | kPixelFormatIndexed | kPixelFormatGDI;
constexpr PixelFormat kPixelFormat16bppGrayScale = 4 | (16 << 8) | kPixelFormatExtended;
constexpr PixelFormat kPixelFormat16bppRGB555 = 5 | (16 << 8) | kPixelFormatGDI;
constexpr PixelFormat kPixelFormat16bppRGB565 = 6 | (16 << 8) | kPixelFormatGDI;
constexpr PixelFormat kPixelFormat16bppARGB1555 = 7 | (16 << 8) | kPixelFormatAlpha | kPixelFormatGDI;
constexpr PixelFormat kPixelFormat24bppRGB = 8 | (24 << 8) | kPixelFormatGDI;
constexpr PixelFormat kPixelFormat32bppRGB = 9 | (32 << 8) | kPixelFormatGDI;
constexpr PixelFormat kPixelFormat32bppARGB =
    10 | (32 << 8) | kPixelFormatAlpha | kPixelFormatGDI | kPixelFormatCanonical;
constexpr PixelFormat kPixelFormat32bppPARGB =
    11 | (32 << 8) | kPixelFormatAlpha | kPixelFormatPAlpha | kPixelFormatGDI;
constexpr PixelFormat kPixelFormat48bppRGB = 12 | (48 << 8) | kPixelFormatExtended;
constexpr PixelFormat kPixelFormat64bppARGB =
    13 | (64 << 8) | kPixelFormatAlpha | kPixelFormatCanonical | kPixelFormatExtended;
constexpr PixelFormat kPixelFormat64bppPARGB =
    14 | (64 << 8) | kPixelFormatAlpha | kPixelFormatPAlpha | kPixelFormatExtended;
constexpr PixelFormat kPixelFormat32bppCMYK = 15 | (32 << 8);

// Image flags (what GdipGetImageFlags reports).
constexpr std::uint32_t kImageFlagsNone = 0;
constexpr std::uint32_t kImageFlagsScalable = 0x0001;
constexpr std::uint32_t kImageFlagsHasAlpha = 0x0002;
constexpr std::uint32_t kImageFlagsHasTranslucent = 0x0004;
constexpr std::uint32_t kImageFlagsPartiallyScalable = 0x0008;
constexpr std::uint32_t kImageFlagsColorSpaceRGB = 0x0010;
constexpr std::uint32_t kImageFlagsColorSpaceCMYK = 0x0020;
constexpr std::uint32_t kImageFlagsColorSpaceGRAY = 0x0040;
constexpr std::uint32_t kImageFlagsColorSpaceYCBCR = 0x0080;
constexpr std::uint32_t kImageFlagsColorSpaceYCCK = 0x0100;
constexpr std::uint32_t kImageFlagsHasRealDPI = 0x1000;
constexpr std::uint32_t kImageFlagsHasRealPixelSize = 0x2000;
constexpr std::uint32_t kImageFlagsReadOnly = 0x00010000;
constexpr std::uint32_t kImageFlagsCaching = 0x00020000;

// Image types.
constexpr std::int32_t kImageTypeUnknown = 0;
constexpr std::int32_t kImageTypeBitmap = 1;
constexpr std::int32_t kImageTypeMetafile = 2;

// Units (what GdipGetImageBounds reports its rectangle in).
constexpr std::int32_t kUnitWorld = 0;
constexpr std::int32_t kUnitDisplay = 1;
constexpr std::int32_t kUnitPixel = 2;
constexpr std::int32_t kUnitPoint = 3;
constexpr std::int32_t kUnitInch = 4;
constexpr std::int32_t kUnitDocument = 5;
constexpr std::int32_t kUnitMillimeter = 6;

// Rotate-flip codes: a clockwise rotation, then (from 4 on) a horizontal flip.
constexpr std::int32_t kRotateNoneFlipNone = 0;
constexpr std::int32_t kRotate90FlipNone = 1;
constexpr std::int32_t kRotate180FlipNone = 2;
constexpr std::int32_t kRotate270FlipNone = 3;
constexpr std::int32_t kRotateNoneFlipX = 4;
constexpr std::int32_t kRotate90FlipX = 5;
constexpr std::int32_t kRotate180FlipX = 6;
constexpr std::int32_t kRotate270FlipX = 7;
constexpr std::int32_t kRotateNoneFlipY = kRotate180FlipX;
constexpr std::int32_t kRotate90FlipY = kRotate270FlipX;
constexpr std::int32_t kRotate180FlipY = kRotateNoneFlipX;
constexpr std::int32_t kRotate270FlipY = kRotate90FlipX;
constexpr std::int32_t kRotateNoneFlipXY = kRotate180FlipNone;
constexpr std::int32_t kRotate90FlipXY = kRotate270FlipNone;
constexpr std::int32_t kRotate180FlipXY = kRotateNoneFlipNone;
constexpr std::int32_t kRotate270FlipXY = kRotate90FlipNone;

// Palette flags.
constexpr std::uint32_t kPaletteFlagsHasAlpha = 0x0001;
constexpr std::uint32_t kPaletteFlagsGrayScale = 0x0002;
constexpr std::uint32_t kPaletteFlagsHalftone = 0x0004;

// Property types (TIFF field types) and the frame-delay property of animated pictures.
constexpr std::uint16_t kPropertyTagTypeByte = 1;
constexpr std::uint16_t kPropertyTagTypeASCII = 2;
constexpr std::uint16_t kPropertyTagTypeShort = 3;
constexpr std::uint16_t kPropertyTagTypeLong = 4;
constexpr std::uint16_t kPropertyTagTypeRational = 5;
constexpr std::uint16_t kPropertyTagTypeUndefined = 7;
constexpr std::uint16_t kPropertyTagTypeSLONG = 9;
constexpr std::uint16_t kPropertyTagTypeSRational = 10;
constexpr std::uint32_t kPropertyTagFrameDelay = 0x5100;
constexpr std::uint32_t kPropertyTagLoopCount = 0x5101;  // a GIF animation's loop count (short), 0 for ever

}  // namespace quorrin
