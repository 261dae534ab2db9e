// quorrin-photo-image: the image object's operations from the command line, for scripts and for looking at a
// picture the way the program sees it.
//
//   info FILE                                      what the image object reports about a picture; of a video, the
//                                                  date and camera model it recorded
//   encoders                                       the installed encoders
//   params FORMAT                                  an encoder's parameters
//   convert IN OUT [--format FORMAT] [--quality N] load IN and save it as OUT
//   rotate IN OUT CODE                             rotate and flip by a rotate-flip code 0-7, save as OUT
//   thumbnail IN OUT WIDTH HEIGHT                  the picture scaled to WIDTH x HEIGHT, saved as OUT
//   pages OUT IN...                                one multi-page TIFF of the pictures
//   frames FILE                                    each frame dimension, its frame count, and GIF frame delays
//   set-property IN OUT ID TYPE VALUE              a property item set, saved as OUT
//   remove-property IN OUT ID                      a property item removed, saved as OUT
//
// OUT is written in the format its extension names (convert's --format overrides it). Every frame goes out when OUT's
// format holds several (GIF, TIFF); otherwise the first, and standard error says so. Exit status: 0 success, 1 an
// operation failed (standard error names the file at fault, says what happened and gives the library's status), 2
// wrong arguments.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/codes/image_codes.h"
#include "imaging/codes/memory_limit.h"
#include "imaging/gdip_image.h"
#include "imaging/library/guid_text.h"
#include "imaging/library/library_warnings.h"
#include "imaging/library/video_reading.h"
#include "organiser/file_examination.h"
#include "organiser/filing_decision.h"
#include "tools/counted.h"
#include "tools/picture_texts.h"

namespace {

using namespace quorrin;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsageFormat =
    "usage: quorrin-photo-image [--verbose] info FILE\n"
    "       quorrin-photo-image encoders\n"
    "       quorrin-photo-image params FORMAT\n"
    "       quorrin-photo-image [--verbose] convert IN OUT [--format FORMAT] [--quality N]\n"
    "       quorrin-photo-image [--verbose] rotate IN OUT CODE [--trim]\n"
    "       quorrin-photo-image [--verbose] thumbnail IN OUT WIDTH HEIGHT\n"
    "       quorrin-photo-image [--verbose] pages OUT IN...\n"
    "       quorrin-photo-image [--verbose] frames FILE\n"
    "       quorrin-photo-image [--verbose] set-property IN OUT ID TYPE VALUE\n"
    "       quorrin-photo-image [--verbose] remove-property IN OUT ID\n"
    "       quorrin-photo-image --help | --version\n"
    "\n"
    "info      format, type, size, resolution, pixel format, flags, frames and property ids of a picture, the\n"
    "          date and model the organiser files it by (and where the date comes from) and the name it gets; exits\n"
    "          with 1 when its pixels cannot be decoded. Of a video: its kind, the date filing takes and where\n"
    "          that comes from, the camera model, and every date found in its records.\n"
    "          Videos read: @VIDEO_KINDS@\n"
    "encoders  the installed encoders: class id, format id, name, file name extensions, MIME type\n"
    "params    the parameters an encoder takes, with the values it accepts\n"
    "convert   loads IN and saves it as OUT; --format FORMAT writes that format whatever OUT is named, --quality N\n"
    "          (0-100) is the JPEG quality (default: a JPEG IN's own, estimated from its quantisation tables)\n"
    "rotate    rotates clockwise by CODE quarter turns (0-3), flipping horizontally after for 4-7. A JPEG turned\n"
    "          into a JPEG keeps its compressed data (no loss) when its size is whole blocks of 8 or 16 pixels;\n"
    "          else --trim cuts the partial edge blocks off, and without it the picture is encoded again at its\n"
    "          own quality. Its orientation tag and embedded thumbnail turn along\n"
    "thumbnail the picture scaled to WIDTH x HEIGHT pixels (1-65535 each): from the preview a JPEG carries when it\n"
    "          has at least that many pixels, else from the whole picture\n"
    "pages     one multi-page TIFF OUT (named .tif or .tiff) of the pictures IN..., one page each\n"
    "frames    each frame dimension with its frame count, and the frame delays of a GIF (1/100 s)\n"
    "set-property, remove-property\n"
    "          edit property ID (a tag number) and save as OUT: TYPE is the field type (2 ASCII, 1 byte,\n"
    "          3 short, 4 long, 7 undefined, 9 signed long); an ASCII VALUE is text (a NUL is added), numbers are a\n"
    "          comma-separated decimal list. Into a file of IN's own format (JPEG, TIFF, PNG) only the metadata\n"
    "          is written again; the compressed picture stays byte for byte. A property the file's EXIF block\n"
    "          cannot take (64 KiB) fails with ValueOverflow, and nothing is written\n"
    "\n"
    "%s"
    "--verbose shows the warnings of the image libraries (libtiff, libpng) on standard error.\n"
    "Exit status: 0 done, 1 an operation failed (the file, what happened and the status on standard error),\n"
    "2 wrong arguments.\n";

bool SeveralFrames(const WrittenFormat& format) { return format.severalFrames; }
bool HoldsProperties(const WrittenFormat& format) { return format.holdsProperties; }

// Breaks a text into lines of at most 110 characters at spaces.
std::string Wrapped(const std::string& text)
{
    std::string lines;
    std::size_t lineLength = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::size_t word = end - at;
        if (lineLength > 0 && lineLength + 1 + word > 110) {
            lines += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            lines += ' ';
            ++lineLength;
        }
        lines.append(text, at, word);
        lineLength += word;
        at = end + 1;
    }
    return lines + '\n';
}

// The usage, with what the formats written say of themselves.
std::string Usage()
{
    const std::string several = FormatsWhere(&SeveralFrames);
    const std::string formats =
        "OUT is written in the format its extension names: " + KnownExtensions() + " (in any case). " + several +
        " keep every frame of the picture, each GIF frame with its delay; the other formats get the first frame, "
        "and standard error says so. " +
        FormatsWhere(&HoldsProperties) + " keep the picture's properties; " + FormatsWhere(&HoldsProperties, false) +
        " cannot hold them: set-property refuses them, and the other commands say on standard error that they were "
        "left out. FORMAT is a format's name or one of its extensions (in any case) or a format id such as "
        "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}.";
    std::string usage(std::strlen(kUsageFormat) + formats.size() + 16, '\0');
    usage.resize(
        static_cast<std::size_t>(std::snprintf(usage.data(), usage.size(), kUsageFormat, Wrapped(formats).c_str())));
    const std::string marker = "@VIDEO_KINDS@";
    return usage.replace(usage.find(marker), marker.size(), VideoKindList());
}

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "quorrin-photo-image: %s; see --help\n", problem.c_str());
    return kExitUsage;
}

// Says on standard error which file failed, what happened in words and the library's status; the failure's exit
// status.
int Failed(const std::string& file, GpStatus status, const FailureContext& context)
{
    std::fprintf(stderr, "quorrin-photo-image: %s: %s (%s)\n", file.c_str(), FailureWords(status, context).c_str(),
                 StatusName(status));
    return kExitFailed;
}

void Note(const std::string& file, const std::string& text)
{
    std::fprintf(stderr, "quorrin-photo-image: %s: %s\n", file.c_str(), text.c_str());
}

// A decimal number within [least, most]; false for anything else.
bool Number(const std::string& text, std::uint64_t least, std::uint64_t most, std::uint64_t& value)
{
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::strtoull(text.c_str(), nullptr, 10);
    return value >= least && value <= most;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The format OUT's extension names; null (said on standard error) for a name without a known one.
const WrittenFormat* OutputFormatOf(const std::string& out, int& status, const char* otherwise = "")
{
    const WrittenFormat* format = FormatOfFileName(out);
    if (format == nullptr) {
        status = UsageError("cannot tell which format to write " + Quoted(out) + ": name it " + KnownExtensions() +
                            otherwise);
    }
    return format;
}

// A picture read from a file named on the command line; every failure is said on standard error, naming the file.
class Picture {
public:
    explicit Picture(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    GdipImage& Image() { return image_; }
    std::uint32_t Frames() const { return frames_; }
    const std::string& Dimension() const { return dimension_; }

    bool Load()
    {
        if (!image_.LoadFile(path_)) {
            Failed(path_, GdipImage::LastStatus(), {FailureStage::Load});
            return false;
        }
        return true;
    }

    // Finds the frame dimension and the number of frames.
    bool CountFrames()
    {
        std::vector<std::string> dimensions;
        if (!image_.GetFrameDimensions(dimensions) || dimensions.empty()) {
            return DecodeFailed(GdipImage::LastStatus());
        }
        dimension_ = dimensions.front();
        frames_ = image_.GetFrameCount(dimension_);
        return frames_ != 0 || DecodeFailed(GdipImage::LastStatus());
    }

    // Decodes frame `index` and makes it the one the operations act on.
    bool Select(std::uint32_t index)
    {
        return image_.SelectActiveFrame(dimension_, index) || DecodeFailed(GdipImage::LastStatus(), index);
    }

    // Says that decoding (or changing) the pixels of frame `index` failed with `status`; false.
    bool DecodeFailed(GpStatus status, std::uint32_t index = 0)
    {
        const std::string name =
            frames_ > 1 ? path_ + " (frame " + std::to_string(index + 1) + " of " + std::to_string(frames_) + ")"
                        : path_;
        Failed(name, status, {FailureStage::Decode, image_.GetFormatName(), image_.GetPixelDecoding()});
        return false;
    }

    // Whether the picture has EXIF properties (the library's own, 0x5000-0x5FFF, are not).
    bool HasProperties()
    {
        std::vector<std::uint32_t> ids;
        image_.GetPropertyIdList(ids);
        for (const std::uint32_t id : ids) {
            if (id < 0x5000 || id > 0x5FFF) {
                return true;
            }
        }
        return false;
    }

private:
    std::string path_;
    GdipImage image_;
    std::string dimension_ = GuidToText(kFrameDimensionPage);
    std::uint32_t frames_ = 1;
};

EncoderParameterList SaveFlag(std::uint32_t flag)
{
    EncoderParameterRecord record{GuidToText(kEncoderSaveFlag), 1, kEncoderParameterValueTypeLong,
                                  std::vector<std::uint8_t>(4)};
    std::memcpy(record.value.data(), &flag, 4);
    return {1, {record}};
}

struct Output {
    std::string path;
    const WrittenFormat* format = nullptr;
    EncoderParameterList parameters;  // the encoder's own (the JPEG quality)
    std::uint32_t setProperty = 0;    // the property set-property sets, which a full EXIF block may not take
};

int SaveFailed(const Output& output)
{
    const GpStatus status = GdipImage::LastStatus();
    if (status == kGpValueOverflow && output.setProperty != 0) {
        return Failed(output.path, status,
                      {FailureStage::Edit, output.format->name, PixelDecoding::Possible, output.setProperty});
    }
    return Failed(output.path, status, {FailureStage::Save, output.format->name});
}

EncoderParameterList Quality(std::uint32_t quality)
{
    EncoderParameterRecord record{GuidToText(kEncoderQuality), 1, kEncoderParameterValueTypeLong,
                                  std::vector<std::uint8_t>(4)};
    std::memcpy(record.value.data(), &quality, 4);
    return {1, {record}};
}

// A JPEG picture encoded again as JPEG keeps the quality it was made at, unless one was asked for.
void KeepQuality(Picture& picture, Output& output)
{
    if (output.format->format != kImageFormatJPEG || !output.parameters.items.empty()) {
        return;
    }
    const std::int32_t quality = picture.Image().GetJpegQuality();
    if (quality > 0) {
        output.parameters = Quality(static_cast<std::uint32_t>(quality));
    }
}

// Whether OUT is written in the format the picture was read from.
bool SameFormat(Picture& picture, const Output& output)
{
    return picture.Image().GetRawFormat() == GuidToText(output.format->format);
}

// The frames of the input make a file past the memory limit of one picture: the input is at fault.
int TooLargeTogether(const Picture& picture, const Output& output)
{
    std::fprintf(stderr,
                 "quorrin-photo-image: %s: its %u frames together are larger than the %u MiB picture limit as a %s "
                 "file; nothing was written (OutOfMemory)\n",
                 picture.Path().c_str(), picture.Frames(), static_cast<unsigned>(kPictureMemoryLimitMegabytes),
                 output.format->name.c_str());
    return kExitFailed;
}

// Writes the picture to OUT: every frame when OUT's format holds several, else the first (said on standard error
// when there were more), each after `change` (a rotation, which says its own failure).
int Write(Picture& picture, const Output& output, const std::function<bool(Picture&)>& change = {})
{
    if (!picture.CountFrames()) {
        return kExitFailed;
    }
    GdipImage& image = picture.Image();
    const std::string formatId = GuidToText(output.format->format);
    const std::uint32_t frames = output.format->severalFrames ? picture.Frames() : 1;
    const EncoderParameterList* own = output.parameters.items.empty() ? nullptr : &output.parameters;
    if (frames == 1) {
        if (!picture.Select(0) || (change && !change(picture))) {
            return kExitFailed;
        }
        if (!image.SaveFile(output.path, formatId, own)) {
            return SaveFailed(output);
        }
    } else {
        // One pass over the frames in order, each decoded, changed and added once: the file is written as they
        // come, and none is held for it. A frame that cannot be made ends the save without a file.
        EncoderParameterList first = output.parameters;
        first.items.push_back(SaveFlag(kEncoderValueMultiFrame).items.front());
        first.count = static_cast<std::uint32_t>(first.items.size());
        const EncoderParameterList next =
            SaveFlag(output.format->format == kImageFormatGIF ? kEncoderValueFrameDimensionTime
                                                              : kEncoderValueFrameDimensionPage);
        for (std::uint32_t i = 0; i < frames; ++i) {
            if (!picture.Select(i) || (change && !change(picture))) {
                image.AbandonSave();
                return kExitFailed;
            }
            if (!(i == 0 ? image.SaveFile(output.path, formatId, &first) : image.SaveAdd(next))) {
                const GpStatus status = GdipImage::LastStatus();
                image.AbandonSave();
                return status == kGpOutOfMemory ? TooLargeTogether(picture, output) : SaveFailed(output);
            }
        }
        if (!image.SaveAdd(SaveFlag(kEncoderValueFlush))) {
            return SaveFailed(output);
        }
    }
    if (frames < picture.Frames()) {
        Note(output.path, "only the first of " + Counted(picture.Frames(), "frame", "frames") +
                              " was written: " + output.format->name + " holds one frame");
    }
    const std::size_t most = output.format->mostFramesWithProperties;
    if (output.format->holdsProperties && most != 0 && frames > most && picture.HasProperties()) {
        Note(output.path, "the picture's properties were left out: a " + output.format->name + " file of more than " +
                              std::to_string(most) + " frames cannot hold them");
    }
    if (!output.format->holdsProperties && picture.HasProperties()) {
        Note(output.path,
             std::string("the picture's properties were left out: ") + output.format->name + " files cannot hold them");
    }
    return kExitDone;
}

// "PNG", or for a format id without a name of its own (WebP's, HEIC's) the kind of file the reader recognised.
std::string FormatLabel(GdipImage& image, const std::string& formatId)
{
    const Guid format = TextToGuid(formatId);
    const std::string kind = image.GetFormatName();
    return format == kImageFormatUndefined && !kind.empty() ? kind : FormatIdName(format);
}

std::string Named(const std::string& name) { return name.empty() ? "" : " (" + name + ")"; }

// A text from a file as it may go to a terminal: control characters become "?".
std::string Printable(std::string text)
{
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// What a video says of its recording: no picture, but not a failure. The date filing takes, then every date found
// with its record as stored and as filing would take it.
int VideoInfo(const VideoRecording& video)
{
    std::printf("video: %s\n", video.kind);
    if (video.date.empty()) {
        std::printf("date: none\n");
    } else {
        std::printf("date: %s (%s)\n", video.date.c_str(),
                    VideoDateSourceWords(video.dateSource, video.found.front().localClock).c_str());
    }
    std::printf("model: %s\n", video.model.empty() ? "none" : Printable(video.model).c_str());
    for (std::size_t i = 0; i < video.found.size(); ++i) {
        const FoundVideoDate& found = video.found[i];
        const std::string taken = found.date.empty()
                                      ? std::string("not usable")
                                      : found.date + (found.localClock ? " on the local clock" : ", as written");
        std::printf("found: %s %s -> %s%s\n", VideoRecordName(found.source).c_str(), Printable(found.stored).c_str(),
                    taken.c_str(), i == 0 && !video.date.empty() ? " (filing takes this one)" : "");
    }
    return kExitDone;
}

// The date and model the organiser files the picture by, where they come from and the name it gets (by year and month),
// through the organiser's own examination and choice.
void FilingInfo(const std::string& file)
{
    GdipImage image;
    ExaminedFile examined;
    ExamineFile(file, image, nullptr, examined);
    const FilingTarget target = ChooseTarget(file, examined.facts, {".", true});
    if (target.refusal != Refusal::None || target.stem.size() < 15) {
        std::printf("filed as: not filed (%s)\n", FilingDateSourceWords(target.dateSource).c_str());
        return;
    }
    const std::string& stem = target.stem;  // yyyyMMdd_HHmmss_...
    std::printf("date: %s-%s-%s %s:%s:%s (%s)\n", stem.substr(0, 4).c_str(), stem.substr(4, 2).c_str(),
                stem.substr(6, 2).c_str(), stem.substr(9, 2).c_str(), stem.substr(11, 2).c_str(),
                stem.substr(13, 2).c_str(), FilingDateSourceWords(target.dateSource).c_str());
    const std::string model = ModelText(examined.facts.model);
    std::printf("model: %s\n", model.empty() ? "none" : Printable(model).c_str());
    std::printf("filed as: %s\n", Printable(target.Path().substr(2)).c_str());
}

int Info(const std::string& file)
{
    Picture picture(file);
    if (!picture.Image().LoadFile(file)) {
        const GpStatus status = GdipImage::LastStatus();
        VideoRecording video;
        if (ReadVideoRecording(file, video)) {
            return VideoInfo(video);
        }
        return Failed(file, status, {FailureStage::Load});
    }
    GdipImage& image = picture.Image();
    const std::string format = image.GetRawFormat();
    std::printf("raw format: %s (%s)\n", format.c_str(), FormatLabel(image, format).c_str());
    const std::int32_t type = image.GetImageType();
    std::printf("image type: %d%s\n", type, Named(ImageTypeName(type)).c_str());
    const std::int32_t width = image.GetWidth();
    const std::int32_t height = image.GetHeight();
    if (width != 0 || GdipImage::LastStatus() == kGpOk) {
        std::printf("size: %d x %d\n", width, height);
        const ImageSize dimension = image.GetDimension();
        std::printf("dimension: %g x %g\n", static_cast<double>(dimension.width),
                    static_cast<double>(dimension.height));
    } else {
        std::printf("size: unknown (%s)\n", StatusName(GdipImage::LastStatus()));
    }
    std::printf("resolution: %g x %g dpi\n", static_cast<double>(image.GetHorizontalResolution()),
                static_cast<double>(image.GetVerticalResolution()));
    const std::int32_t pixelFormat = image.GetPixelFormat();
    const GpStatus pixelStatus = GdipImage::LastStatus();
    if (pixelStatus == kGpOk) {
        std::printf("pixel format: 0x%08X%s\n", static_cast<unsigned>(pixelFormat),
                    Named(PixelFormatName(pixelFormat)).c_str());
    } else {
        std::printf("pixel format: unknown (%s)\n", StatusName(pixelStatus));
    }
    const auto flags = static_cast<std::uint32_t>(image.GetFlags());
    std::printf("flags: 0x%08X (%s)\n", flags, ImageFlagNames(flags).c_str());
    std::vector<std::string> dimensions;
    if (image.GetFrameDimensions(dimensions)) {
        for (const std::string& dimension : dimensions) {
            std::printf("frames: %s (%s) %u\n", dimension.c_str(), FormatIdName(TextToGuid(dimension)).c_str(),
                        image.GetFrameCount(dimension));
        }
    }
    std::vector<std::uint32_t> ids;
    image.GetPropertyIdList(ids);
    std::printf("properties:");
    for (const std::uint32_t id : ids) {
        std::printf(" %u", id);
    }
    std::printf("\n");
    FilingInfo(file);
    std::fflush(stdout);
    // What the image object shows of a picture whose pixels cannot be read is not all it would show of a picture.
    if (pixelStatus != kGpOk) {
        picture.DecodeFailed(pixelStatus);
        return kExitFailed;
    }
    return picture.CountFrames() && picture.Select(0) ? kExitDone : kExitFailed;
}

int Encoders()
{
    std::vector<ImageCodecRecord> encoders;
    if (GetImageEncoders(encoders) == 0) {
        std::fprintf(stderr, "quorrin-photo-image: the image library lists no encoders (%s)\n",
                     StatusName(GdipImage::LastStatus()));
        return kExitFailed;
    }
    for (const ImageCodecRecord& encoder : encoders) {
        std::printf("%s %s %s %s %s\n", encoder.classId.c_str(), encoder.formatId.c_str(), encoder.codecName.c_str(),
                    encoder.filenameExtension.c_str(), encoder.mimeType.c_str());
    }
    return kExitDone;
}

// A 1 x 1 BMP: the library lists an encoder's parameters only for a loaded picture.
std::vector<std::uint8_t> OnePixel()
{
    std::vector<std::uint8_t> bmp(58, 0);
    const auto put = [&](std::size_t at, std::uint32_t value) { std::memcpy(&bmp[at], &value, 4); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, 58);
    put(10, 54);
    put(14, 40);
    put(18, 1);
    put(22, 1);
    put(26, 1 | (24 << 16));  // one plane, 24 bits
    put(34, 4);
    return bmp;
}

int Parameters(const std::string& name)
{
    const WrittenFormat* format = FormatNamed(name);
    if (format == nullptr) {
        return UsageError("unknown format: " + Quoted(name));
    }
    GdipImage image;
    image.LoadBytes(OnePixel());
    EncoderParameterList list;
    if (!image.GetEncoderParameterList(GuidToText(format->format), list)) {
        std::fprintf(stderr, "quorrin-photo-image: the %s encoder lists no parameters (%s)\n", format->name.c_str(),
                     StatusName(GdipImage::LastStatus()));
        return kExitFailed;
    }
    for (const EncoderParameterRecord& item : list.items) {
        const Guid category = TextToGuid(item.guid);
        std::printf("%s%s type %u%s values %u:", item.guid.c_str(), Named(ParameterCategoryName(category)).c_str(),
                    item.valueType, Named(ValueTypeName(item.valueType)).c_str(), item.numberOfValues);
        const std::size_t unit = item.valueType == kEncoderParameterValueTypeShort ? 2 : 4;
        for (std::size_t at = 0; at + unit <= item.value.size(); at += unit) {
            std::uint32_t value = 0;
            std::memcpy(&value, &item.value[at], unit);
            std::printf(" %u%s", value, Named(EncoderValueName(category, value)).c_str());
        }
        std::printf("\n");
    }
    if (list.items.empty()) {
        std::printf("no parameters\n");
    }
    return kExitDone;
}

// Arguments that begin with "--" are options; the commands other than convert take none.
bool HasOption(const std::vector<std::string>& arguments, int& status)
{
    for (const std::string& argument : arguments) {
        if (argument.rfind("--", 0) == 0) {
            status = UsageError("unknown option: " + argument);
            return true;
        }
    }
    return false;
}

int Convert(const std::vector<std::string>& arguments)
{
    std::vector<std::string> files;
    const WrittenFormat* format = nullptr;
    int quality = -1;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--format" || arguments[i] == "--quality") {
            if (i + 1 == arguments.size()) {
                return UsageError(arguments[i] + " needs a value");
            }
            const std::string& value = arguments[++i];
            if (arguments[i - 1] == "--format") {
                format = FormatNamed(value);
                if (format == nullptr) {
                    return UsageError("unknown format: " + Quoted(value) + " (" + KnownExtensions() +
                                      " without the dot, or an encoder's format id)");
                }
            } else {
                std::uint64_t number = 0;
                if (!Number(value, 0, 100, number)) {
                    return UsageError("--quality must be a whole number from 0 to 100, not " + Quoted(value));
                }
                quality = static_cast<int>(number);
            }
        } else if (arguments[i].rfind("--", 0) == 0) {
            return UsageError("unknown option: " + arguments[i]);
        } else {
            files.push_back(arguments[i]);
        }
    }
    if (files.size() != 2) {
        return UsageError("convert needs IN and OUT");
    }
    int status = kExitUsage;
    if (format == nullptr && (format = OutputFormatOf(files[1], status, ", or give --format")) == nullptr) {
        return status;
    }
    Output output{files[1], format, {}};
    if (quality >= 0) {
        if (format->format != kImageFormatJPEG) {
            return UsageError(std::string("--quality is for JPEG, and ") + Quoted(files[1]) + " is written as " +
                              format->name);
        }
        output.parameters = Quality(static_cast<std::uint32_t>(quality));
    }
    Picture picture(files[0]);
    if (!picture.Load()) {
        return kExitFailed;
    }
    KeepQuality(picture, output);
    return Write(picture, output);
}

int Rotate(const std::vector<std::string>& arguments)
{
    std::vector<std::string> rest;
    bool trim = false;
    for (const std::string& argument : arguments) {
        if (argument == "--trim") {
            trim = true;
        } else {
            rest.push_back(argument);
        }
    }
    int status = kExitUsage;
    if (HasOption(rest, status)) {
        return status;
    }
    if (rest.size() != 3) {
        return UsageError("rotate needs IN, OUT and CODE");
    }
    std::uint64_t code = 0;
    if (!Number(rest[2], 0, 7, code)) {
        return UsageError("CODE must be a whole number from 0 to 7, not " + Quoted(rest[2]));
    }
    const WrittenFormat* format = OutputFormatOf(rest[1], status);
    if (format == nullptr) {
        return status;
    }
    Picture picture(rest[0]);
    if (!picture.Load()) {
        return kExitFailed;
    }
    Output output{rest[1], format, {}};
    const auto type = static_cast<std::int32_t>(code);
    if (format->format == kImageFormatJPEG && SameFormat(picture, output)) {
        // A JPEG picture turned on its compressed blocks, without loss, where its size allows.
        const std::int32_t width = picture.Image().GetWidth();
        const std::int32_t height = picture.Image().GetHeight();
        ImageSize saved;
        if (picture.Image().SaveKeepingData(output.path, type, trim, &saved)) {
            const bool turned = type == kRotate90FlipNone || type == kRotate270FlipNone || type == kRotate90FlipX ||
                                type == kRotate270FlipX;
            const auto savedWidth = static_cast<std::int32_t>(saved.width);
            const auto savedHeight = static_cast<std::int32_t>(saved.height);
            if (savedWidth != (turned ? height : width) || savedHeight != (turned ? width : height)) {
                Note(output.path, "the partial blocks at its edges were trimmed off: it is " +
                                      std::to_string(savedWidth) + " x " + std::to_string(savedHeight));
            }
            return kExitDone;
        }
        if (GdipImage::LastStatus() != kGpNotImplemented) {
            return SaveFailed(output);
        }
        KeepQuality(picture, output);
        const std::string quality = output.parameters.items.empty()
                                        ? std::string("the encoder's default quality")
                                        : "quality " + std::to_string(picture.Image().GetJpegQuality());
        Note(output.path, trim ? "too small to trim to whole blocks; encoded again at " + quality
                               : "its size is not a whole number of blocks, so it cannot turn without loss; encoded "
                                 "again at " +
                                     quality + " (--trim turns it without loss, trimming the partial edge blocks)");
    } else {
        KeepQuality(picture, output);
    }
    return Write(picture, output, [type](Picture& frame) {
        return frame.Image().RotateFlip(type) || frame.DecodeFailed(GdipImage::LastStatus());
    });
}

int Thumbnail(const std::vector<std::string>& arguments)
{
    int status = kExitUsage;
    if (HasOption(arguments, status)) {
        return status;
    }
    if (arguments.size() != 4) {
        return UsageError("thumbnail needs IN, OUT, WIDTH and HEIGHT");
    }
    std::uint64_t size[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        if (!Number(arguments[2 + i], 1, 65535, size[i])) {
            return UsageError(std::string(i == 0 ? "WIDTH" : "HEIGHT") +
                              " must be a whole number from 1 to 65535, not " + Quoted(arguments[2 + i]));
        }
    }
    const WrittenFormat* format = OutputFormatOf(arguments[1], status);
    if (format == nullptr) {
        return status;
    }
    Picture picture(arguments[0]);
    if (!picture.Load()) {
        return kExitFailed;
    }
    // The picture's own small preview serves when it has at least the pixels asked for; a smaller one blown up would
    // be blurred, so the thumbnail is then scaled from the whole picture.
    GdipImage thumbnail;
    const auto width = static_cast<std::uint32_t>(size[0]);
    const auto height = static_cast<std::uint32_t>(size[1]);
    std::uint32_t embeddedWidth = 0;
    std::uint32_t embeddedHeight = 0;
    const bool embeddedServes = picture.Image().GetEmbeddedThumbnailSize(embeddedWidth, embeddedHeight) &&
                                embeddedWidth >= width && embeddedHeight >= height;
    if (!(embeddedServes ? picture.Image().GetThumbnail(width, height, thumbnail)
                         : picture.Image().GetScaledImage(width, height, thumbnail))) {
        picture.DecodeFailed(GdipImage::LastStatus());
        return kExitFailed;
    }
    const Output output{arguments[1], format, {}};
    return thumbnail.SaveFile(output.path, GuidToText(format->format)) ? kExitDone : SaveFailed(output);
}

int Pages(const std::vector<std::string>& arguments)
{
    int status = kExitUsage;
    if (HasOption(arguments, status)) {
        return status;
    }
    if (arguments.size() < 2) {
        return UsageError("pages needs OUT and at least one IN");
    }
    const Output output{arguments[0], FormatOfFileName(arguments[0]), {}};
    if (output.format == nullptr || output.format->format != kImageFormatTIFF) {
        return UsageError("pages writes TIFF: name " + Quoted(output.path) + " .tif or .tiff");
    }
    // Every picture is loaded and decoded before the file is begun: a multi-page save is completed when its first
    // picture goes.
    std::vector<std::unique_ptr<Picture>> pictures;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        pictures.push_back(std::make_unique<Picture>(arguments[i]));
        Picture& picture = *pictures.back();
        if (!picture.Load() || !picture.CountFrames() || !picture.Select(0)) {
            return kExitFailed;
        }
    }
    const std::size_t most = output.format->mostFramesWithProperties;
    if (most != 0 && pictures.size() > most && pictures.front()->HasProperties()) {
        Note(output.path, "the first picture's properties were left out: a " + output.format->name +
                              " file of more than " + std::to_string(most) + " pages cannot hold them");
    }
    GdipImage& first = pictures.front()->Image();
    const EncoderParameterList multiFrame = SaveFlag(kEncoderValueMultiFrame);
    if (!first.SaveFile(output.path, GuidToText(kImageFormatTIFF), &multiFrame)) {
        return SaveFailed(output);
    }
    const EncoderParameterList page = SaveFlag(kEncoderValueFrameDimensionPage);
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        if (!first.SaveAddImage(pictures[i]->Image(), page)) {
            return SaveFailed(output);  // a failed page: the file is not written
        }
    }
    return first.SaveAdd(SaveFlag(kEncoderValueFlush)) ? kExitDone : SaveFailed(output);
}

int Frames(const std::string& file)
{
    Picture picture(file);
    if (!picture.Load()) {
        return kExitFailed;
    }
    GdipImage& image = picture.Image();
    std::vector<std::string> dimensions;
    if (!image.GetFrameDimensions(dimensions)) {
        picture.DecodeFailed(GdipImage::LastStatus());
        return kExitFailed;
    }
    for (const std::string& dimension : dimensions) {
        std::printf("%s (%s) %u\n", dimension.c_str(), FormatIdName(TextToGuid(dimension)).c_str(),
                    image.GetFrameCount(dimension));
    }
    std::vector<std::uint32_t> delays;
    if (image.GetFrameDelays(delays)) {
        std::printf("delays:");
        for (const std::uint32_t delay : delays) {
            std::printf(" %u", delay);
        }
        std::printf("\n");
    }
    return kExitDone;
}

// The value bytes of a property given on the command line; false when VALUE does not fit TYPE.
bool PropertyValue(std::uint32_t type, const std::string& text, std::vector<std::uint8_t>& value)
{
    if (type == kPropertyTagTypeASCII) {
        value.assign(text.begin(), text.end());
        value.push_back(0);
        return true;
    }
    const std::size_t width = type == kPropertyTagTypeShort                                       ? 2
                              : type == kPropertyTagTypeLong || type == kPropertyTagTypeSLONG     ? 4
                              : type == kPropertyTagTypeByte || type == kPropertyTagTypeUndefined ? 1
                                                                                                  : 0;
    if (width == 0) {
        return false;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::uint64_t number = 0;
        if (!Number(text.substr(start, comma - start), 0, width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1, number)) {
            return false;
        }
        for (std::size_t i = 0; i < width; ++i) {
            value.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
        }
        start = comma + 1;
    }
    return true;
}

// What a VALUE of each field type must be.
std::string ValueRule(std::uint64_t type)
{
    switch (type) {
        case kPropertyTagTypeByte:
        case kPropertyTagTypeUndefined:
            return "numbers from 0 to 255";
        case kPropertyTagTypeShort:
            return "numbers from 0 to 65535";
        default:
            return "numbers from 0 to 4294967295";
    }
}

int EditProperty(const std::vector<std::string>& arguments, bool set)
{
    int status = kExitUsage;
    if (HasOption(arguments, status)) {
        return status;
    }
    if (arguments.size() != (set ? 5u : 3u)) {
        return UsageError(set ? "set-property needs IN, OUT, ID, TYPE and VALUE"
                              : "remove-property needs IN, OUT and ID");
    }
    std::uint64_t id = 0;
    if (!Number(arguments[2], 0, 0xFFFF, id)) {
        return UsageError("ID must be a tag number from 0 to 65535, not " + Quoted(arguments[2]));
    }
    std::uint64_t type = 0;
    std::vector<std::uint8_t> value;
    if (set) {
        if (!Number(arguments[3], 1, 9, type) || type == 5 || type == 6 || type == 8) {
            return UsageError("TYPE must be 1, 2, 3, 4, 7 or 9, not " + Quoted(arguments[3]));
        }
        if (!PropertyValue(static_cast<std::uint32_t>(type), arguments[4], value)) {
            return UsageError("VALUE " + Quoted(arguments[4]) + " does not fit TYPE " + arguments[3] + " (" +
                              ValueRule(type) + ", separated by commas)");
        }
    }
    const WrittenFormat* format = OutputFormatOf(arguments[1], status);
    if (format == nullptr) {
        return status;
    }
    if (set && !format->holdsProperties) {
        return Failed(arguments[1], kGpPropertyNotSupported, {FailureStage::Save, format->name});
    }
    Picture picture(arguments[0]);
    if (!picture.Load()) {
        return kExitFailed;
    }
    GdipImage& image = picture.Image();
    const bool edited =
        set ? image.SetPropertyItem({static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(value.size()),
                                     static_cast<std::uint32_t>(type), value})
            : image.RemovePropertyItem(static_cast<std::int32_t>(id));
    if (!edited) {
        return Failed(arguments[0], GdipImage::LastStatus(),
                      {FailureStage::Edit, {}, PixelDecoding::Possible, static_cast<std::uint32_t>(id)});
    }
    Output output{arguments[1], format, {}, set ? static_cast<std::uint32_t>(id) : 0};
    if (format->holdsProperties && SameFormat(picture, output)) {
        // The metadata alone is written again: the compressed picture stays as it was, byte for byte.
        if (image.SaveKeepingData(output.path)) {
            return kExitDone;
        }
        if (GdipImage::LastStatus() != kGpNotImplemented) {
            return SaveFailed(output);
        }
    }
    KeepQuality(picture, output);
    return Write(picture, output);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::printf("%s", Usage().c_str());
            return kExitDone;
        }
        if (argument == "--version") {
            std::printf("quorrin-photo-image %s\n", QUORRIN_VERSION);
            return kExitDone;
        }
        if (argument == "--verbose") {
            verbose = true;
        } else {
            arguments.push_back(argument);
        }
    }
    if (arguments.empty()) {
        return UsageError("no command");
    }
    ShowLibraryWarnings(verbose);
    const std::string& command = arguments[0];
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    int status = kExitUsage;
    if (command == "info") {
        return rest.size() == 1 ? Info(rest[0]) : UsageError("info needs one FILE");
    }
    if (command == "encoders") {
        return rest.empty() ? Encoders() : UsageError("encoders takes no arguments");
    }
    if (command == "params") {
        return rest.size() == 1 ? Parameters(rest[0]) : UsageError("params needs one FORMAT");
    }
    if (command == "convert") {
        return Convert(rest);
    }
    if (command == "rotate") {
        return Rotate(rest);
    }
    if (command == "thumbnail") {
        return Thumbnail(rest);
    }
    if (command == "pages") {
        return Pages(rest);
    }
    if (command == "frames") {
        return HasOption(rest, status) ? status
               : rest.size() == 1      ? Frames(rest[0])
                                       : UsageError("frames needs one FILE");
    }
    if (command == "set-property" || command == "remove-property") {
        return EditProperty(rest, command == "set-property");
    }
    return UsageError("unknown command: " + Quoted(command));
}
