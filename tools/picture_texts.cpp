/*
 * Turns status codes, numeric codes and GUIDs into short texts, and finds the output format that a
 * name, a file path or an id asks for. FailureWords hands a status to one of four wordings chosen
 * by the stage in the context, so the same status can read differently in each. The code names
 * come from constant tables searched from the top; a code without an entry gives an empty string,
 * except that unnamed flag bits are printed in hex. The format lookups all walk WrittenFormats()
 * in its own order and return a pointer to the first match, or null. Nothing here keeps state that
 * changes between calls, so the functions can be called in any order.
 */
#include "tools/picture_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "imaging/codes/memory_limit.h"
#include "imaging/library/guid_text.h"

namespace quorrin {

namespace {

bool SameLetters(std::string_view a, std::string_view b)
{
    // The sizes must be compared first: this form of std::equal takes no end for b and would read
    // past it if b were shorter.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is defined only for EOF and values that fit an unsigned char, so a
               // negative char, such as a byte of a UTF-8 letter, has to be cast before the call.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Hex(std::uint32_t value)
{
    // The longest result is "0x" and eight digits, 11 bytes with the terminator, so 16 bytes hold
    // every 32-bit value.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// "HEIC pixels", or "its pixels" for a picture whose kind is not known.
std::string PixelsOf(const std::string& formatName) { return (formatName.empty() ? "its" : formatName) + " pixels"; }

// The Debian package that holds Qt's image plugin for a format: TIFF and WebP come with the image-format plugins,
// the others with Qt's GUI library.
const char* PluginPackage(const std::string& formatName)
{
    // The comparison is exact, case included: any spelling other than "TIFF" or "WebP" gets the
    // GUI library's package.
    return formatName == "TIFF" || formatName == "WebP" ? "qt6-image-formats-plugins" : "libqt6gui6";
}

std::string LoadWords(GpStatus status)
{
    switch (status) {
        case kGpFileNotFound:
            return "no such file";
        case kGpAccessDenied:
            return "permission denied";
        case kGpUnknownImageFormat:
            return "not a picture in a format this tool reads";
        case kGpGenericError:
            return "a damaged or unreadable picture";
        case kGpOutOfMemory:
            return "not enough memory to read its metadata";
        default:
            return "cannot be read";
    }
}

// For an unrecognised format the status alone does not say why, so context.decoding picks the
// reason. The other statuses do not look at it.
std::string DecodeWords(GpStatus status, const FailureContext& context)
{
    switch (status) {
        case kGpUnknownImageFormat:
            switch (context.decoding) {
                case PixelDecoding::MetadataOnly:
                    return "cannot decode " + PixelsOf(context.formatName) + ": metadata only";
                case PixelDecoding::ReaderMissing:
                    return "cannot decode " + PixelsOf(context.formatName) + ": Qt's " + context.formatName +
                           " image plugin is not installed (package " + PluginPackage(context.formatName) + ")";
                // This break leaves only the inner switch. Control goes on to the return below it,
                // which blames the data because a reader was there to try it.
                case PixelDecoding::Possible:
                    break;
            }
            return "cannot decode " + PixelsOf(context.formatName) + ": the reader does not recognise them";
        case kGpOutOfMemory:
            // The number comes from the constant in memory_limit.h, so the text follows when the
            // limit is changed. At this stage the status is worded as the picture limit, not as a
            // general lack of memory.
            return "larger than the " + std::to_string(kPictureMemoryLimitMegabytes) + " MiB picture limit";
        case kGpFileNotFound:
            return "the file was changed or removed after it was loaded";
        case kGpAccessDenied:
            return "permission denied";
        case kGpGenericError:
            return "cannot decode " + PixelsOf(context.formatName) + ": damaged picture data";
        default:
            return "cannot decode " + PixelsOf(context.formatName);
    }
}

// The wording is about the output, not the picture read: a file not found is reported as a missing
// folder, and an unknown format as one that no encoder writes.
std::string SaveWords(GpStatus status, const FailureContext& context)
{
    const std::string format = context.formatName.empty() ? "the output" : context.formatName;
    switch (status) {
        case kGpFileNotFound:
            return "no such folder";
        case kGpAccessDenied:
            return "permission denied";
        case kGpValueOverflow:
            return "the picture is too large for a " + format + " file";
        case kGpOutOfMemory:
            return "not enough memory to encode it";
        case kGpInvalidParameter:
            return "the " + format + " encoder does not take these parameters";
        case kGpPropertyNotSupported:
            return format + " files cannot hold properties; nothing was written";
        case kGpUnknownImageFormat:
            return "no encoder writes " + format;
        case kGpGenericError:
            return "the " + format + " encoder failed";
        default:
            return "cannot be written";
    }
}

// Property ids are printed in decimal, so id 0x9003 reads "has no property 36867". The overflow
// text also tells the user that nothing was written, so it holds only while the edit that reports
// this status leaves the file alone.
std::string EditWords(GpStatus status, const FailureContext& context)
{
    switch (status) {
        case kGpPropertyNotFound:
            return "has no property " + std::to_string(context.propertyId);
        case kGpValueOverflow:
            return "property " + std::to_string(context.propertyId) +
                   " does not fit the file's EXIF block (64 KiB); nothing was written";
        case kGpInvalidParameter:
            return "the property's value does not fit its type";
        case kGpOutOfMemory:
            return "not enough memory";
        default:
            return "cannot change property " + std::to_string(context.propertyId);
    }
}

// Entry is deduced as the whole array type, so the loop knows the table's length without a
// separate count. The elements need a code and a name member. The first entry with the code wins,
// which matters if two entries ever share one.
template <typename Entry>
std::string NameIn(const Entry& entries, std::uint32_t code)
{
    for (const auto& entry : entries) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    // An empty string, not a placeholder, marks an unknown code, so a caller can test for it and
    // print the number instead.
    return {};
}

// A plain aggregate, so that the tables can be constexpr. The name is not owned: it must point to
// text that outlives the table, as the string literals used here do.
struct CodeName {
    std::uint32_t code;
    const char* name;
};

}  // namespace

// Out of memory shows why the stage is needed: Load speaks of reading metadata, Decode of the
// picture limit, Save of encoding, and Edit just of memory.
std::string FailureWords(GpStatus status, const FailureContext& context)
{
    switch (context.stage) {
        case FailureStage::Load:
            return LoadWords(status);
        case FailureStage::Decode:
            return DecodeWords(status, context);
        case FailureStage::Save:
            return SaveWords(status, context);
        case FailureStage::Edit:
            return EditWords(status, context);
    }
    // Reached only when stage holds a value outside the enumeration. With no default in the
    // switch, a compiler that checks enum switches can point out a new stage that has no wording.
    return {};
}

// The whole value is matched, not its bits. The undefined format has its own entry and gives
// "Undefined", while a format not in the table gives an empty string.
std::string PixelFormatName(PixelFormat format)
{
    static constexpr CodeName kNames[] = {
        {kPixelFormatUndefined, "Undefined"},
        {kPixelFormat1bppIndexed, "1bppIndexed"},
        {kPixelFormat4bppIndexed, "4bppIndexed"},
        {kPixelFormat8bppIndexed, "8bppIndexed"},
        {kPixelFormat16bppGrayScale, "16bppGrayScale"},
        {kPixelFormat16bppRGB555, "16bppRGB555"},
        {kPixelFormat16bppRGB565, "16bppRGB565"},
        {kPixelFormat16bppARGB1555, "16bppARGB1555"},
        {kPixelFormat24bppRGB, "24bppRGB"},
        {kPixelFormat32bppRGB, "32bppRGB"},
        {kPixelFormat32bppARGB, "32bppARGB"},
        {kPixelFormat32bppPARGB, "32bppPARGB"},
        {kPixelFormat48bppRGB, "48bppRGB"},
        {kPixelFormat64bppARGB, "64bppARGB"},
        {kPixelFormat64bppPARGB, "64bppPARGB"},
        {kPixelFormat32bppCMYK, "32bppCMYK"},
    };
    return NameIn(kNames, static_cast<std::uint32_t>(format));
}

// Names appear in table order, whatever the flags' numeric order, so moving an entry changes the
// text. Every set bit ends up in the result, either by name or in the hex remainder.
std::string ImageFlagNames(std::uint32_t flags)
{
    static constexpr CodeName kNames[] = {
        {kImageFlagsScalable, "Scalable"},
        {kImageFlagsHasAlpha, "HasAlpha"},
        {kImageFlagsHasTranslucent, "HasTranslucent"},
        {kImageFlagsPartiallyScalable, "PartiallyScalable"},
        {kImageFlagsColorSpaceRGB, "ColorSpaceRGB"},
        {kImageFlagsColorSpaceCMYK, "ColorSpaceCMYK"},
        {kImageFlagsColorSpaceGRAY, "ColorSpaceGRAY"},
        {kImageFlagsColorSpaceYCBCR, "ColorSpaceYCBCR"},
        {kImageFlagsColorSpaceYCCK, "ColorSpaceYCCK"},
        {kImageFlagsHasRealDPI, "HasRealDPI"},
        {kImageFlagsHasRealPixelSize, "HasRealPixelSize"},
        {kImageFlagsReadOnly, "ReadOnly"},
        {kImageFlagsCaching, "Caching"},
    };
    // Without this case zero would match no entry and return an empty string, which elsewhere
    // means an unknown code.
    if (flags == 0) {
        return "None";
    }
    std::string names;
    // Collects the bits that have been named, so that what is left over can be found after the
    // loop.
    std::uint32_t named = 0;
    for (const CodeName& entry : kNames) {
        if ((flags & entry.code) != 0) {
            // The conversion to std::string is needed: the separator and entry.name are both
            // character pointers, which cannot be added.
            names += (names.empty() ? "" : "|") + std::string(entry.name);
            named |= entry.code;
        }
    }
    // The bits without a name are shown together as one number. If HasAlpha is set along with a
    // bit 0x400000 that no entry covers, the result is "HasAlpha|0x400000".
    if ((flags & ~named) != 0) {
        names += (names.empty() ? "" : "|") + Hex(flags & ~named);
    }
    return names;
}

// The signed type is compared as an unsigned code, so -1 is looked up as 0xFFFFFFFF.
std::string ImageTypeName(std::int32_t type)
{
    static constexpr CodeName kNames[] = {
        {kImageTypeUnknown, "Unknown"}, {kImageTypeBitmap, "Bitmap"}, {kImageTypeMetafile, "Metafile"}};
    return NameIn(kNames, static_cast<std::uint32_t>(type));
}

// The keys are GUIDs, which do not fit CodeName's 32-bit code, so this table has its own entry
// type and its own loop in place of NameIn.
std::string ParameterCategoryName(const Guid& category)
{
    static constexpr struct {
        Guid category;
        const char* name;
    } kNames[] = {
        {kEncoderCompression, "Compression"},
        {kEncoderColorDepth, "ColorDepth"},
        {kEncoderScanMethod, "ScanMethod"},
        {kEncoderVersion, "Version"},
        {kEncoderRenderMethod, "RenderMethod"},
        {kEncoderQuality, "Quality"},
        {kEncoderTransformation, "Transformation"},
        {kEncoderLuminanceTable, "LuminanceTable"},
        {kEncoderChrominanceTable, "ChrominanceTable"},
        {kEncoderSaveFlag, "SaveFlag"},
    };
    for (const auto& entry : kNames) {
        if (entry.category == category) {
            return entry.name;
        }
    }
    return {};
}

std::string ValueTypeName(std::uint32_t type)
{
    static constexpr CodeName kNames[] = {
        {kEncoderParameterValueTypeByte, "Byte"},           {kEncoderParameterValueTypeASCII, "ASCII"},
        {kEncoderParameterValueTypeShort, "Short"},         {kEncoderParameterValueTypeLong, "Long"},
        {kEncoderParameterValueTypeRational, "Rational"},   {kEncoderParameterValueTypeLongRange, "LongRange"},
        {kEncoderParameterValueTypeUndefined, "Undefined"}, {kEncoderParameterValueTypeRationalRange, "RationalRange"},
        {kEncoderParameterValueTypePointer, "Pointer"},
    };
    return NameIn(kNames, type);
}

// The category decides whether the value is a code at all. A quality or a colour depth is a plain
// amount, and a small one could equal a code in the table and be given a name that means nothing
// for it. All coded categories share one table, so the category opens the lookup but does not
// narrow it. A new category with coded values must be added to kCoded as well as its values to
// kNames.
std::string EncoderValueName(const Guid& category, std::uint32_t value)
{
    static constexpr Guid kCoded[] = {kEncoderCompression,  kEncoderScanMethod,     kEncoderVersion,
                                      kEncoderRenderMethod, kEncoderTransformation, kEncoderSaveFlag};
    if (std::find(std::begin(kCoded), std::end(kCoded), category) == std::end(kCoded)) {
        return {};
    }
    static constexpr CodeName kNames[] = {
        {kEncoderValueColorTypeCMYK, "ColorTypeCMYK"},
        {kEncoderValueColorTypeYCCK, "ColorTypeYCCK"},
        {kEncoderValueCompressionLZW, "CompressionLZW"},
        {kEncoderValueCompressionCCITT3, "CompressionCCITT3"},
        {kEncoderValueCompressionCCITT4, "CompressionCCITT4"},
        {kEncoderValueCompressionRle, "CompressionRle"},
        {kEncoderValueCompressionNone, "CompressionNone"},
        {kEncoderValueScanMethodInterlaced, "ScanMethodInterlaced"},
        {kEncoderValueScanMethodNonInterlaced, "ScanMethodNonInterlaced"},
        {kEncoderValueVersionGif87, "VersionGif87"},
        {kEncoderValueVersionGif89, "VersionGif89"},
        {kEncoderValueRenderProgressive, "RenderProgressive"},
        {kEncoderValueRenderNonProgressive, "RenderNonProgressive"},
        {kEncoderValueTransformRotate90, "TransformRotate90"},
        {kEncoderValueTransformRotate180, "TransformRotate180"},
        {kEncoderValueTransformRotate270, "TransformRotate270"},
        {kEncoderValueTransformFlipHorizontal, "TransformFlipHorizontal"},
        {kEncoderValueTransformFlipVertical, "TransformFlipVertical"},
        {kEncoderValueMultiFrame, "MultiFrame"},
        {kEncoderValueLastFrame, "LastFrame"},
        {kEncoderValueFlush, "Flush"},
        {kEncoderValueFrameDimensionTime, "FrameDimensionTime"},
        {kEncoderValueFrameDimensionResolution, "FrameDimensionResolution"},
        {kEncoderValueFrameDimensionPage, "FrameDimensionPage"},
        {kEncoderValueColorTypeGray, "ColorTypeGray"},
        {kEncoderValueColorTypeRGB, "ColorTypeRGB"},
    };
    return NameIn(kNames, value);
}

std::string VideoRecordName(VideoDateSource source)
{
    switch (source) {
        case VideoDateSource::CreationDate:
            return "QuickTime creation date";
        case VideoDateSource::MakerRecord:
            return "camera maker's record";
        case VideoDateSource::XmpDate:
            return "XMP date";
        case VideoDateSource::UserDataDate:
            return "user data date (\xC2\xA9"
                   "day)";
        case VideoDateSource::AvchdDate:
            return "AVCHD record (MDPM)";
        case VideoDateSource::DvPack:
            return "DV recording packs";
        case VideoDateSource::AviDate:
            return "AVI date";
        case VideoDateSource::AviInfoDate:
            return "AVI creation date (ICRD)";
        case VideoDateSource::MovieHeader:
            return "movie header";
        case VideoDateSource::MatroskaDate:
            return "Matroska date (DateUTC)";
        case VideoDateSource::None:
            break;
    }
    return "";
}

// Builds on VideoRecordName and adds how the time was taken. For CreationDate it gives "QuickTime
// creation date, as written" without the local clock, and "QuickTime creation date, UTC on the
// local clock" with it.
std::string VideoDateSourceWords(VideoDateSource source, bool localClock)
{
    // Has to come before the last return, which would otherwise give a bare ", as written" for a
    // video without a date.
    if (source == VideoDateSource::None) {
        return "";
    }
    // Only the movie header without the local clock has its own wording; with the local clock it
    // takes the common path below.
    if (source == VideoDateSource::MovieHeader && !localClock) {
        return "movie header, the camera's wall time as written";
    }
    return VideoRecordName(source) + (localClock ? ", UTC on the local clock" : ", as written");
}

std::string FilingDateSourceWords(DateSource source)
{
    switch (source) {
        case DateSource::Exif:
            return "EXIF DateTimeOriginal";
        case DateSource::Video:
            return "the video's own record";
        case DateSource::FileTimes:
            return "file times: the earlier day of creation and last write";
        case DateSource::None:
            break;
    }
    return "";
}

// Image formats and frame dimensions share this table, so one call can name either kind of id. An
// id that is the undefined format gives "undefined"; one that is not listed gives an empty string.
std::string FormatIdName(const Guid& format)
{
    static constexpr struct {
        Guid format;
        const char* name;
    } kNames[] = {
        {kImageFormatBMP, "BMP"},
        {kImageFormatJPEG, "JPEG"},
        {kImageFormatGIF, "GIF"},
        {kImageFormatTIFF, "TIFF"},
        {kImageFormatPNG, "PNG"},
        {kImageFormatIcon, "Icon"},
        {kImageFormatEXIF, "EXIF"},
        {kImageFormatMemoryBMP, "MemoryBMP"},
        {kImageFormatEMF, "EMF"},
        {kImageFormatWMF, "WMF"},
        {kImageFormatUndefined, "undefined"},
        {kFrameDimensionPage, "page"},
        {kFrameDimensionTime, "time"},
        {kFrameDimensionResolution, "resolution"},
    };
    for (const auto& entry : kNames) {
        if (entry.format == format) {
            return entry.name;
        }
    }
    return {};
}

// The result points into the list that WrittenFormats() gives. The caller does not own it and must
// not delete it, and it is good only as long as that list is.
const WrittenFormat* FormatWithId(const Guid& format)
{
    for (const WrittenFormat& written : WrittenFormats()) {
        if (written.format == format) {
            return &written;
        }
    }
    return nullptr;
}

// Each format's name and then its extensions are tried before the next format, so an earlier
// format wins a word that two of them share. Extensions are held without the dot: "jpg" can match
// one, ".jpg" cannot.
const WrittenFormat* FormatNamed(std::string_view name)
{
    for (const WrittenFormat& written : WrittenFormats()) {
        if (SameLetters(name, written.name)) {
            return &written;
        }
        for (const std::string& extension : written.extensions) {
            if (SameLetters(name, extension)) {
                return &written;
            }
        }
    }
    // The text is read as an id only after every name and extension has failed. An empty Guid
    // counts as no id and gives null without a search.
    const Guid id = TextToGuid(name);
    return id == Guid{} ? nullptr : FormatWithId(id);
}

const WrittenFormat* FormatOfFileName(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    // The folders are cut off before the dot is looked for, so a dot in a folder name is not taken
    // for an extension: "shots.png/scan" leaves "scan", which has none. Without a slash the whole
    // path is the name.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) {
        return nullptr;  // no extension, or a hidden file's name
    }
    // Only the part after the last dot counts, so "scan.old.png" gives "png". For a name that ends
    // in a dot, dot + 1 equals the length, which substr accepts and answers with an empty view.
    const std::string_view extension = name.substr(dot + 1);
    for (const WrittenFormat& written : WrittenFormats()) {
        for (const std::string& known : written.extensions) {
            if (SameLetters(extension, known)) {
                return &written;
            }
        }
    }
    return nullptr;
}

std::string KnownExtensions()
{
    std::string known;
    for (const WrittenFormat& written : WrittenFormats()) {
        for (const std::string& extension : written.extensions) {
            // The dot is added here because the list holds extensions without it. The first gets
            // "." and the later ones ", .", so bmp and dib become ".bmp, .dib".
            known += (known.empty() ? "." : ", .") + extension;
        }
    }
    return known;
}

// The predicate is called once for each format, so it must not be null. With wanted false, the
// formats for which it returns false are listed instead. If none qualify the result is empty.
std::string FormatsWhere(bool (*has)(const WrittenFormat&), bool wanted)
{
    // The names are gathered before joining because the separator before the last one differs, and
    // which is last is known only once all formats have been tested.
    std::vector<std::string> names;
    for (const WrittenFormat& written : WrittenFormats()) {
        if (has(written) == wanted) {
            names.push_back(written.name);
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With three names, i = 0 adds no separator, i = 1 adds ", " and i = 2 adds " and ", since
        // 2 + 1 is the count: "BMP, GIF and TIFF". With two names the second is already the last,
        // which gives "GIF and TIFF".
        joined += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return joined;
}

}  // namespace quorrin
