// quorrin-photo-image: the image object's operations from the command line, for scripts and for looking at a
// picture the way the program sees it.
//
//   info FILE                                      what the image object reports about a picture
//   encoders                                       the installed encoders
//   params FORMAT                                  an encoder's parameters
//   convert IN OUT [--format FORMAT] [--quality N] load IN and save it as OUT (PNG unless FORMAT says otherwise)
//   rotate IN OUT CODE                             rotate and flip by a rotate-flip code 0-7, save as OUT
//   thumbnail IN OUT WIDTH HEIGHT                  the picture scaled to WIDTH x HEIGHT, saved as OUT
//   pages OUT IN...                                one multi-page TIFF of the pictures
//   frames FILE                                    each frame dimension, its frame count, and GIF frame delays
//   set-property IN OUT ID TYPE VALUE              a property item set, saved as OUT (same format as IN)
//   remove-property IN OUT ID                      a property item removed, saved as OUT
//
// FORMAT is a format id ("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}") or one of bmp, jpeg, gif, tiff, png. Exit
// status: 0 success, 1 an operation failed (its status and the file on standard error), 2 wrong arguments.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/gdip_image.h"
#include "imaging/guid_text.h"
#include "imaging/image_codes.h"

namespace {

using namespace quorrin;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: quorrin-photo-image info FILE\n"
    "       quorrin-photo-image encoders\n"
    "       quorrin-photo-image params FORMAT\n"
    "       quorrin-photo-image convert IN OUT [--format FORMAT] [--quality N]\n"
    "       quorrin-photo-image rotate IN OUT CODE\n"
    "       quorrin-photo-image thumbnail IN OUT WIDTH HEIGHT\n"
    "       quorrin-photo-image pages OUT IN...\n"
    "       quorrin-photo-image frames FILE\n"
    "       quorrin-photo-image set-property IN OUT ID TYPE VALUE\n"
    "       quorrin-photo-image remove-property IN OUT ID\n"
    "\n"
    "info      format, type, size, resolution, pixel format, flags, frames and property ids of a picture\n"
    "encoders  the installed encoders: class id, format id, name, file name extensions, MIME type\n"
    "params    the parameters an encoder takes, with the values it accepts\n"
    "convert   loads IN and saves it as OUT with the encoder for FORMAT (PNG when omitted); --quality N (0-100)\n"
    "          is the JPEG quality\n"
    "rotate    rotates clockwise by CODE quarter turns (0-3), flipping horizontally after for 4-7\n"
    "thumbnail the picture scaled to WIDTH x HEIGHT pixels\n"
    "pages     one multi-page TIFF OUT of the pictures IN..., one page each\n"
    "frames    each frame dimension with its frame count, and the frame delays of a GIF (1/100 s)\n"
    "set-property, remove-property\n"
    "          edit property ID (a tag number) and save as OUT in IN's format: TYPE is the field type (2 ASCII,\n"
    "          1 byte, 3 short, 4 long, 7 undefined, 9 signed long); an ASCII VALUE is text (a NUL is added),\n"
    "          numbers are a comma-separated decimal list\n"
    "\n"
    "Saved pictures (other than convert's) go out in the input's format, PNG when it has none of its own.\n"
    "FORMAT is a format id such as {B96B3CAE-0728-11D3-9D7B-0000F81EF32E} or one of bmp, jpeg, gif, tiff, png.\n"
    "Exit status: 0 done, 1 an operation failed (its status and the file on standard error), 2 wrong arguments.\n";

int Usage(const char* problem)
{
    std::fprintf(stderr, "quorrin-photo-image: %s\n\n%s", problem, kUsage);
    return kExitUsage;
}

int Failed(const std::string& file)
{
    std::fprintf(stderr, "quorrin-photo-image: %s: %s\n", file.c_str(), StatusName(GdipImage::LastStatus()));
    return kExitFailed;
}

bool WantsHelp(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            return true;
        }
    }
    return false;
}

// The format id for a short name or a format id; empty for anything else.
std::string FormatId(const std::string& name)
{
    const struct {
        const char* name;
        Guid format;
    } names[] = {{"bmp", kImageFormatBMP}, {"jpeg", kImageFormatJPEG}, {"jpg", kImageFormatJPEG},
                 {"gif", kImageFormatGIF}, {"tiff", kImageFormatTIFF}, {"tif", kImageFormatTIFF},
                 {"png", kImageFormatPNG}};
    for (const auto& entry : names) {
        if (name == entry.name) {
            return GuidToText(entry.format);
        }
    }
    return TextToGuid(name) == Guid{} ? std::string() : name;
}

std::string FormatName(const std::string& formatId)
{
    const struct {
        Guid format;
        const char* name;
    } names[] = {{kImageFormatBMP, "BMP"},      {kImageFormatJPEG, "JPEG"},
                 {kImageFormatGIF, "GIF"},      {kImageFormatTIFF, "TIFF"},
                 {kImageFormatPNG, "PNG"},      {kImageFormatIcon, "Icon"},
                 {kImageFormatEXIF, "EXIF"},    {kFrameDimensionPage, "page"},
                 {kFrameDimensionTime, "time"}, {kFrameDimensionResolution, "resolution"}};
    for (const auto& entry : names) {
        if (TextToGuid(formatId) == entry.format) {
            return entry.name;
        }
    }
    return "undefined";
}

int Info(const std::string& file)
{
    GdipImage image;
    if (!image.LoadFile(file)) {
        return Failed(file);
    }
    const std::string format = image.GetRawFormat();
    std::printf("raw format: %s (%s)\n", format.c_str(), FormatName(format).c_str());
    std::printf("image type: %d\n", image.GetImageType());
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
    if (GdipImage::LastStatus() == kGpOk) {
        std::printf("pixel format: 0x%08X\n", static_cast<unsigned>(pixelFormat));
    } else {
        std::printf("pixel format: unknown (%s)\n", StatusName(GdipImage::LastStatus()));
    }
    std::printf("flags: 0x%08X\n", static_cast<unsigned>(image.GetFlags()));
    std::vector<std::string> dimensions;
    if (image.GetFrameDimensions(dimensions)) {
        for (const std::string& dimension : dimensions) {
            std::printf("frames: %s (%s) %u\n", dimension.c_str(), FormatName(dimension).c_str(),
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
    return kExitDone;
}

int Encoders()
{
    std::vector<ImageCodecRecord> encoders;
    if (GetImageEncoders(encoders) == 0) {
        return Failed("encoders");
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
    const std::string formatId = FormatId(name);
    if (formatId.empty()) {
        return Usage(("unknown format: " + name).c_str());
    }
    GdipImage image;
    image.LoadBytes(OnePixel());
    EncoderParameterList list;
    if (!image.GetEncoderParameterList(formatId, list)) {
        return Failed(name);
    }
    for (const EncoderParameterRecord& item : list.items) {
        std::printf("%s type %u values %u:", item.guid.c_str(), item.valueType, item.numberOfValues);
        const std::size_t unit = item.valueType == kEncoderParameterValueTypeShort ? 2 : 4;
        for (std::size_t at = 0; at + unit <= item.value.size(); at += unit) {
            std::uint32_t value = 0;
            std::memcpy(&value, &item.value[at], unit);
            std::printf(" %u", value);
        }
        std::printf("\n");
    }
    if (list.items.empty()) {
        std::printf("no parameters\n");
    }
    return kExitDone;
}

int Convert(const std::vector<std::string>& arguments)
{
    std::vector<std::string> files;
    std::string formatId = GuidToText(kImageFormatPNG);
    int quality = -1;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--format" || arguments[i] == "--quality") {
            if (i + 1 == arguments.size()) {
                return Usage((arguments[i] + " needs a value").c_str());
            }
            const std::string& value = arguments[++i];
            if (arguments[i - 1] == "--format") {
                formatId = FormatId(value);
                if (formatId.empty()) {
                    return Usage(("unknown format: " + value).c_str());
                }
            } else {
                char* end = nullptr;
                const long number = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || number < 0 || number > 100) {
                    return Usage(("quality must be 0 to 100: " + value).c_str());
                }
                quality = static_cast<int>(number);
            }
        } else if (arguments[i].rfind("--", 0) == 0) {
            return Usage(("unknown option: " + arguments[i]).c_str());
        } else {
            files.push_back(arguments[i]);
        }
    }
    if (files.size() != 2) {
        return Usage("convert needs IN and OUT");
    }
    GdipImage image;
    if (!image.LoadFile(files[0])) {
        return Failed(files[0]);
    }
    EncoderParameterList parameters;
    if (quality >= 0) {
        EncoderParameterRecord record{GuidToText(kEncoderQuality), 1, kEncoderParameterValueTypeLong,
                                      std::vector<std::uint8_t>(4)};
        const auto value = static_cast<std::uint32_t>(quality);
        std::memcpy(record.value.data(), &value, 4);
        parameters.items.push_back(record);
        parameters.count = 1;
    }
    if (!image.SaveFile(files[1], formatId, quality >= 0 ? &parameters : nullptr)) {
        return Failed(files[1]);
    }
    return kExitDone;
}

// A decimal number within [0, most]; false for anything else.
bool Number(const std::string& text, std::uint64_t most, std::uint64_t& value)
{
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::strtoull(text.c_str(), nullptr, 10);
    return value <= most;
}

// The format a picture is saved in by the editing commands: its own, when an encoder writes it.
std::string SaveFormatOf(GdipImage& image)
{
    const std::string own = image.GetRawFormat();
    return FindEncoderClsid(own).empty() ? GuidToText(kImageFormatPNG) : own;
}

int Save(GdipImage& image, const std::string& out)
{
    return image.SaveFile(out, SaveFormatOf(image)) ? kExitDone : Failed(out);
}

int Rotate(const std::vector<std::string>& arguments)
{
    std::uint64_t code = 0;
    if (arguments.size() != 3 || !Number(arguments[2], 7, code)) {
        return Usage("rotate needs IN OUT and a CODE from 0 to 7");
    }
    GdipImage image;
    if (!image.LoadFile(arguments[0])) {
        return Failed(arguments[0]);
    }
    if (!image.RotateFlip(static_cast<std::int32_t>(code))) {
        return Failed(arguments[0]);
    }
    return Save(image, arguments[1]);
}

int Thumbnail(const std::vector<std::string>& arguments)
{
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    if (arguments.size() != 4 || !Number(arguments[2], 0xFFFFFFFF, width) ||
        !Number(arguments[3], 0xFFFFFFFF, height)) {
        return Usage("thumbnail needs IN OUT WIDTH HEIGHT");
    }
    GdipImage image;
    if (!image.LoadFile(arguments[0])) {
        return Failed(arguments[0]);
    }
    GdipImage thumbnail;
    if (!image.GetThumbnail(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), thumbnail)) {
        return Failed(arguments[0]);
    }
    return thumbnail.SaveFile(arguments[1], SaveFormatOf(image)) ? kExitDone : Failed(arguments[1]);
}

EncoderParameterList SaveFlag(std::uint32_t flag)
{
    EncoderParameterRecord record{GuidToText(kEncoderSaveFlag), 1, kEncoderParameterValueTypeLong,
                                  std::vector<std::uint8_t>(4)};
    std::memcpy(record.value.data(), &flag, 4);
    return {1, {record}};
}

int Pages(const std::vector<std::string>& arguments)
{
    if (arguments.size() < 2) {
        return Usage("pages needs OUT and at least one IN");
    }
    const std::string& out = arguments[0];
    // Every picture is loaded before the file is begun: a multi-page save is completed when its first picture goes.
    std::vector<std::unique_ptr<GdipImage>> pictures;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        pictures.push_back(std::make_unique<GdipImage>());
        if (!pictures.back()->LoadFile(arguments[i])) {
            return Failed(arguments[i]);
        }
    }
    GdipImage& first = *pictures.front();
    const EncoderParameterList multiFrame = SaveFlag(kEncoderValueMultiFrame);
    if (!first.SaveFile(out, GuidToText(kImageFormatTIFF), &multiFrame)) {
        return Failed(out);
    }
    const EncoderParameterList page = SaveFlag(kEncoderValueFrameDimensionPage);
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        if (!first.SaveAddImage(*pictures[i], page)) {
            return Failed(arguments[i + 1]);  // a failed page: the file is not written
        }
    }
    return first.SaveAdd(SaveFlag(kEncoderValueFlush)) ? kExitDone : Failed(out);
}

int Frames(const std::string& file)
{
    GdipImage image;
    if (!image.LoadFile(file)) {
        return Failed(file);
    }
    std::vector<std::string> dimensions;
    if (!image.GetFrameDimensions(dimensions)) {
        return Failed(file);
    }
    for (const std::string& dimension : dimensions) {
        std::printf("%s (%s) %u\n", dimension.c_str(), FormatName(dimension).c_str(), image.GetFrameCount(dimension));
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
        if (!Number(text.substr(start, comma - start), width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1, number)) {
            return false;
        }
        for (std::size_t i = 0; i < width; ++i) {
            value.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
        }
        start = comma + 1;
    }
    return true;
}

int EditProperty(const std::vector<std::string>& arguments, bool set)
{
    std::uint64_t id = 0;
    std::uint64_t type = 0;
    std::vector<std::uint8_t> value;
    if (set ? arguments.size() != 5 || !Number(arguments[2], 0xFFFF, id) || !Number(arguments[3], 0xFFFF, type) ||
                  !PropertyValue(static_cast<std::uint32_t>(type), arguments[4], value)
            : arguments.size() != 3 || !Number(arguments[2], 0xFFFF, id)) {
        return Usage(set ? "set-property needs IN OUT ID TYPE VALUE (TYPE 1, 2, 3, 4, 7 or 9, VALUE fitting it)"
                         : "remove-property needs IN OUT ID");
    }
    GdipImage image;
    if (!image.LoadFile(arguments[0])) {
        return Failed(arguments[0]);
    }
    const bool edited =
        set ? image.SetPropertyItem({static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(value.size()),
                                     static_cast<std::uint32_t>(type), value})
            : image.RemovePropertyItem(static_cast<std::int32_t>(id));
    if (!edited) {
        return Failed(arguments[0]);
    }
    return Save(image, arguments[1]);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (WantsHelp(arguments)) {
        std::printf("%s", kUsage);
        return kExitDone;
    }
    if (arguments.empty()) {
        return Usage("no command");
    }
    const std::string& command = arguments[0];
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "info") {
        return rest.size() == 1 ? Info(rest[0]) : Usage("info needs one FILE");
    }
    if (command == "encoders") {
        return rest.empty() ? Encoders() : Usage("encoders takes no arguments");
    }
    if (command == "params") {
        return rest.size() == 1 ? Parameters(rest[0]) : Usage("params needs one FORMAT");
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
        return rest.size() == 1 ? Frames(rest[0]) : Usage("frames needs one FILE");
    }
    if (command == "set-property" || command == "remove-property") {
        return EditProperty(rest, command == "set-property");
    }
    return Usage(("unknown command: " + command).c_str());
}
