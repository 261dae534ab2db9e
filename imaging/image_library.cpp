/*
 * Implements a flat, GDI+-style set of image functions over Qt images, each reporting its outcome
 * through a status code. The loaders create a picture that the caller later hands to
 * GdipDisposeImage, which ends a pending save before freeing it. Decoding is put off until a
 * function needs the frames and calls EnsurePixels; size and resolution queries can often answer
 * from stored metadata or the header. Functions that fill a caller's buffer want the exact size or
 * count that their companion query gave. Rotating and palette changes work on the active frame and
 * mark the pixels as edited, which decides where a later thumbnail comes from.
 */
#include "imaging/image_library.h"

#include <QTransform>
#include <atomic>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "imaging/picture_pixels.h"
#include "imaging/picture_reader.h"
#include "imaging/picture_saving.h"
#include "imaging/wide_text.h"

namespace quorrin {

namespace {

// Raised before it is handed out, so the first startup receives 1 rather than 0.
std::atomic<std::uintptr_t> lastToken{0};
// Raised when LoadImage or NewPicture produces a picture and lowered in GdipDisposeImage. It is
// atomic so that threads working on different pictures do not lose counts.
std::atomic<std::size_t> liveImages{0};

// Shifting out one byte at a time makes the result independent of the host's byte order and of the
// alignment of `at`. The value 0x5100 becomes the bytes 00 51 00 00.
void PutLittleEndian32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Loads a picture with `read`, which fills it from its file or stream.
template <typename Read>
GpStatus LoadImage(GpImage** image, Read&& read)
{
    *image = nullptr;
    // The non-throwing form lets a failed allocation come back as a status, as callers of this
    // interface expect.
    auto* picture = new (std::nothrow) GpImage;
    if (picture == nullptr) {
        return kGpOutOfMemory;
    }
    GpStatus status = kGpOk;
    // Readers allocate buffers of a size the picture dictates, so running out of memory is turned
    // into a status here and does not escape to the caller.
    try {
        status = read(*picture);
    } catch (const std::bad_alloc&) {
        status = kGpOutOfMemory;
    }
    // The picture has not been counted yet, so it is deleted directly; GdipDisposeImage would
    // lower liveImages without a matching rise.
    if (status != kGpOk) {
        delete picture;
        return status;
    }
    ++liveImages;
    *image = picture;
    return kGpOk;
}

}  // namespace

// The fields of `input` are not read, only its presence is checked, and a non-null `output` is
// refused.
GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, void* output)
{
    if (token == nullptr || input == nullptr || output != nullptr) {
        return kGpInvalidParameter;
    }
    // This runs on every startup, not just the first, and comes before a token is issued.
    PrepareImageReader();
    *token = ++lastToken;
    return kGpOk;
}

GpStatus GdipLoadImageFromFile(const char16_t* filename, GpImage** image)
{
    if (filename == nullptr || image == nullptr) {
        return kGpInvalidParameter;
    }
    // The name is converted inside the lambda, so that a failed allocation during the conversion
    // is also caught by LoadImage.
    return LoadImage(image, [&](GpImage& picture) { return ReadPicture(WideToText(filename), picture); });
}

// Loads from a file that is already open. The descriptor and its status are borrowed by reference
// for the call, and `path` goes along with them to the reader.
GpStatus LoadImageFromOpenFile(const std::string& path, const FileDescriptor& file, const FileStatus& status,
                               GpImage** image)
{
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    return LoadImage(image, [&](GpImage& picture) { return ReadOpenPicture(path, file, status, picture); });
}

GpStatus GdipLoadImageFromFileICM(const char16_t* filename, GpImage** image)
{
    // Gives the same result as the plain loader; no separate colour handling takes place on this
    // route.
    return GdipLoadImageFromFile(filename, image);
}

GpStatus GdipLoadImageFromStream(MemoryStream* stream, GpImage** image)
{
    GlobalMemory* block = nullptr;
    if (image == nullptr || !GetHGlobalFromStream(stream, &block)) {
        return kGpInvalidParameter;
    }
    // The block is locked only while the reader works on its bytes, and the size is taken together
    // with the locked address.
    return LoadImage(image, [&](GpImage& picture) {
        const GpStatus status = ReadPictureBytes(GlobalLock(block), GlobalSize(block), picture);
        GlobalUnlock(block);
        // The picture takes its own reference to the stream, and only after a successful read, so
        // a failed load leaves the stream's reference count as it was.
        if (status == kGpOk) {
            StreamAddRef(stream);
            picture.stream = stream;
        }
        return status;
    });
}

GpStatus GdipLoadImageFromStreamICM(MemoryStream* stream, GpImage** image)
{
    return GdipLoadImageFromStream(stream, image);
}

namespace {

// The property `propId` of a loaded picture, whose item (header and value) fits a 32-bit size.
// A loaded GIF carries its frame delays (in hundredths of a second) as property 0x5100, made from its decoded
// frames the first time it is asked for.
void AddFrameDelays(GpImage& image)
{
    if (image.frameDelaysAdded || image.rawFormat != kImageFormatGIF) {
        return;
    }
    // Set before the work is tried, so a failed decode is not repeated by each property query. It
    // also means that delays removed with GdipRemovePropertyItem do not come back.
    image.frameDelaysAdded = true;
    // A delay property that is already in the list, for example one put there by
    // GdipSetPropertyItem, takes precedence over the decoded delays.
    if (EnsurePixels(image) != kGpOk || image.Find(kPropertyTagFrameDelay) != nullptr) {
        return;
    }
    PictureProperty& delays = image.properties.emplace_back();
    delays.id = kPropertyTagFrameDelay;
    delays.type = kPropertyTagTypeLong;
    // The value is an array with one 32-bit number for each decoded frame, in frame order, so
    // three frames give 12 bytes.
    for (const int milliseconds : image.pixels->delays) {
        // Integer division drops the remainder: 100 ms becomes 10 and 15 ms becomes 1.
        const auto hundredths = static_cast<std::uint32_t>(milliseconds / 10);
        for (int i = 0; i < 4; ++i) {
            delays.value.push_back(static_cast<std::uint8_t>(hundredths >> (8 * i)));
        }
    }
}

// On success `property` points into the picture's own list, so it must be used before anything
// adds, removes or replaces a property.
GpStatus FindProperty(GpImage* image, std::uint32_t propId, const PictureProperty*& property)
{
    // The delays have to be added before the search, both so that they can be found and because
    // adding an entry may move the list in memory and leave an earlier pointer dangling.
    if (propId == kPropertyTagFrameDelay) {
        AddFrameDelays(*image);
    }
    property = image->Find(propId);
    if (property == nullptr) {
        return kGpPropertyNotFound;
    }
    // Callers add the header size to the value size in 32 bits; this limit keeps that sum from
    // wrapping. Subtracting from the maximum avoids an overflow in the test itself.
    if (property->value.size() > std::numeric_limits<std::uint32_t>::max() - kPropertyItemHeaderSize) {
        return kGpValueOverflow;
    }
    return kGpOk;
}

}  // namespace

// Gives the exact number that GdipGetPropertyItem expects as `propSize`: the fixed header plus the
// value bytes.
GpStatus GdipGetPropertyItemSize(GpImage* image, std::uint32_t propId, std::uint32_t* size)
{
    if (image == nullptr || size == nullptr) {
        return kGpInvalidParameter;
    }
    const PictureProperty* property = nullptr;
    if (const GpStatus status = FindProperty(image, propId, property); status != kGpOk) {
        return status;
    }
    *size = kPropertyItemHeaderSize + static_cast<std::uint32_t>(property->value.size());
    return kGpOk;
}

// Writes one property as a flat block: id at offset 0, value length at 4, type at 8, and the value
// itself straight after the header.
GpStatus GdipGetPropertyItem(GpImage* image, std::uint32_t propId, std::uint32_t propSize, void* buffer)
{
    if (image == nullptr || buffer == nullptr) {
        return kGpInvalidParameter;
    }
    const PictureProperty* property = nullptr;
    if (const GpStatus status = FindProperty(image, propId, property); status != kGpOk) {
        return status;
    }
    const auto length = static_cast<std::uint32_t>(property->value.size());
    // The size must match exactly, so a larger buffer is refused as well. A property changed since
    // the size was asked for is caught here if its length differs.
    if (propSize != kPropertyItemHeaderSize + length) {
        return kGpInvalidParameter;
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // Header bytes that the three writes below do not cover stay zero and do not keep whatever the
    // caller's buffer held.
    std::memset(bytes, 0, kPropertyItemHeaderSize);
    PutLittleEndian32(bytes, property->id);
    PutLittleEndian32(bytes + 4, length);
    PutLittleEndian32(bytes + 8, property->type);  // the 16-bit type and two zero bytes
    // An empty vector may have a null data pointer, which memcpy must not be given even for a
    // length of zero.
    if (length != 0) {
        std::memcpy(bytes + kPropertyItemHeaderSize, property->value.data(), length);
    }
    return kGpOk;
}

// Accepts pictures made by LoadImage or NewPicture, since those are the ones that raised the count
// lowered here. The pointer is dead afterwards, whatever other pictures share its stream.
GpStatus GdipDisposeImage(GpImage* image)
{
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    FinishSave(*image);  // the library completes a multi-page file when its picture goes
    delete image;
    --liveImages;
    return kGpOk;
}

std::size_t LiveImageCount() { return liveImages.load(); }

// ---- Encoders

const EncoderParameter* ParameterAt(const EncoderParameters* block, std::uint32_t index)
{
    // The address is worked out from the offset of the first entry, so it does not depend on how
    // long the array is declared to be. There is no range check: `index` must be below the block's
    // Count.
    return reinterpret_cast<const EncoderParameter*>(reinterpret_cast<const std::uint8_t*>(block) +
                                                     offsetof(EncoderParameters, Parameter)) +
           index;
}

namespace {

// Counts the terminating zero too, so a three-letter text takes (3 + 1) * 2 = 8 bytes.
std::size_t TextBytes(const char16_t* text) { return (std::u16string_view(text).size() + 1) * sizeof(char16_t); }

// Places a copy of `size` bytes at `at` and moves `at` past them (kept aligned for the texts that follow).
const void* Place(std::uint8_t*& at, const void* data, std::size_t size)
{
    std::memcpy(at, data, size);
    const void* placed = at;
    // Rounds up to an even number, because UTF-16 text needs an even address: a 3-byte signature
    // moves `at` by 4, a 4-byte one by 4 as well.
    at += (size + 1) & ~std::size_t{1};
    return placed;
}

// Adds up exactly what GdipGetImageEncoders writes. The two must change together, or the size
// check there would pass for a buffer that does not fit the data.
std::size_t EncodersSize()
{
    std::size_t size = 0;
    for (const EncoderDescription& e : BuiltInEncoders()) {
        // The last term covers the signature pattern and its mask, each rounded up to an even size
        // as Place does. One signature of 3 bytes gives 2 * 4 = 8. The texts are even already.
        size += sizeof(ImageCodecInfo) + TextBytes(e.codecName) + TextBytes(e.formatDescription) +
                TextBytes(e.filenameExtension) + TextBytes(e.mimeType) +
                2 * ((std::size_t{e.signatureCount} * e.signatureSize + 1) & ~std::size_t{1});
    }
    return size;
}

// A null block gives an empty list, so a save without parameters follows the same path as one with
// them.
std::vector<PassedParameter> Passed(const EncoderParameters* parameters)
{
    std::vector<PassedParameter> passed;
    if (parameters != nullptr) {
        for (std::uint32_t i = 0; i < parameters->Count; ++i) {
            const EncoderParameter* p = ParameterAt(parameters, i);
            passed.push_back({p->Guid, p->NumberOfValues, p->Type, p->Value});
        }
    }
    return passed;
}

// The encoder and the options for a save.
GpStatus PrepareSave(const Guid* clsid, const EncoderParameters* parameters, const EncoderDescription*& encoder,
                     SaveOptions& options)
{
    if (clsid == nullptr) {
        return kGpInvalidParameter;
    }
    // The lookup comes first because the options are read against the encoder. An unknown id is
    // therefore reported as an unknown format before any parameter is looked at.
    encoder = FindEncoder(*clsid);
    if (encoder == nullptr) {
        return kGpUnknownImageFormat;
    }
    return ReadSaveOptions(*encoder, Passed(parameters), options);
}

// Uses the same widths as the writing loop in GdipGetEncoderParameterList: three shorts take 6
// bytes, while a range with two ends takes 8.
std::size_t ParameterValueBytes(const EncoderParameterDescription& parameter)
{
    return parameter.values.size() * (parameter.type == kEncoderParameterValueTypeShort ? 2 : 4);
}

}  // namespace

// Both numbers must be passed back unchanged to GdipGetImageEncoders. The size covers the texts
// and signatures as well as the array of entries.
GpStatus GdipGetImageEncodersSize(std::uint32_t* numEncoders, std::uint32_t* size)
{
    if (numEncoders == nullptr || size == nullptr) {
        return kGpInvalidParameter;
    }
    *numEncoders = static_cast<std::uint32_t>(BuiltInEncoders().size());
    *size = static_cast<std::uint32_t>(EncodersSize());
    return kGpOk;
}

GpStatus GdipGetImageEncoders(std::uint32_t numEncoders, std::uint32_t size, ImageCodecInfo* encoders)
{
    const std::vector<EncoderDescription>& all = BuiltInEncoders();
    if (encoders == nullptr || numEncoders != all.size() || size != EncodersSize()) {
        return kGpInvalidParameter;
    }
    // The entries come first, and everything they point to is packed behind them. All of it lies
    // in the caller's one buffer, so the pointers in an entry last only as long as that buffer.
    auto* at = reinterpret_cast<std::uint8_t*>(encoders + all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const EncoderDescription& e = all[i];
        // The product is formed in size_t, and it is the length of the pattern and of the mask
        // alike.
        const std::size_t signatureBytes = std::size_t{e.signatureCount} * e.signatureSize;
        ImageCodecInfo& info = encoders[i];
        info.Clsid = e.clsid;
        info.FormatID = e.format;
        info.CodecName = static_cast<const char16_t*>(Place(at, e.codecName, TextBytes(e.codecName)));
        info.DllName = nullptr;
        info.FormatDescription =
            static_cast<const char16_t*>(Place(at, e.formatDescription, TextBytes(e.formatDescription)));
        info.FilenameExtension =
            static_cast<const char16_t*>(Place(at, e.filenameExtension, TextBytes(e.filenameExtension)));
        info.MimeType = static_cast<const char16_t*>(Place(at, e.mimeType, TextBytes(e.mimeType)));
        info.Flags = e.flags;
        info.Version = e.version;
        info.SigCount = e.signatureCount;
        info.SigSize = e.signatureSize;
        info.SigPattern = static_cast<const std::uint8_t*>(Place(at, e.signaturePattern, signatureBytes));
        info.SigMask = static_cast<const std::uint8_t*>(Place(at, e.signatureMask, signatureBytes));
    }
    return kGpOk;
}

// The picture is only checked for null; the answer depends on the encoder alone.
GpStatus GdipGetEncoderParameterListSize(GpImage* image, const Guid* clsid, std::uint32_t* size)
{
    if (image == nullptr || clsid == nullptr || size == nullptr) {
        return kGpInvalidParameter;
    }
    const EncoderDescription* encoder = FindEncoder(*clsid);
    if (encoder == nullptr) {
        return kGpUnknownImageFormat;
    }
    const std::vector<EncoderParameterDescription> parameters = ParametersOf(*encoder);
    // Counting from the offset of the first entry leaves out the declared array, so an encoder
    // without parameters needs only the head of the block.
    std::size_t total = offsetof(EncoderParameters, Parameter) + parameters.size() * sizeof(EncoderParameter);
    for (const EncoderParameterDescription& parameter : parameters) {
        total += ParameterValueBytes(parameter);
    }
    *size = static_cast<std::uint32_t>(total);
    return kGpOk;
}

GpStatus GdipGetEncoderParameterList(GpImage* image, const Guid* clsid, std::uint32_t size, EncoderParameters* buffer)
{
    std::uint32_t needed = 0;
    // This call also checks the picture and the encoder id, which is why the result of FindEncoder
    // can be dereferenced further down without another test.
    if (const GpStatus status = GdipGetEncoderParameterListSize(image, clsid, &needed); status != kGpOk) {
        return status;
    }
    if (buffer == nullptr || size != needed) {
        return kGpInvalidParameter;
    }
    const std::vector<EncoderParameterDescription> parameters = ParametersOf(*FindEncoder(*clsid));
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer);
    // Clears the gaps between fields too, so the caller receives no leftover bytes.
    std::memset(bytes, 0, size);
    buffer->Count = static_cast<std::uint32_t>(parameters.size());
    // The values of all parameters share one area behind the last entry, and this pointer moves
    // through it as they are written.
    std::uint8_t* values =
        bytes + offsetof(EncoderParameters, Parameter) + parameters.size() * sizeof(EncoderParameter);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const EncoderParameterDescription& description = parameters[i];
        EncoderParameter entry{};
        entry.Guid = description.category;
        entry.Type = description.type;
        // A range is one value made of its two ends.
        entry.NumberOfValues = description.type == kEncoderParameterValueTypeLongRange
                                   ? static_cast<std::uint32_t>(description.values.size() / 2)
                                   : static_cast<std::uint32_t>(description.values.size());
        // A parameter without values keeps the null Value from the initialisation above and takes
        // no room in the values area.
        if (!description.values.empty()) {
            entry.Value = values;
            for (const std::uint32_t value : description.values) {
                // Values are packed without padding, so a 4-byte value that follows three shorts
                // starts 6 bytes into the area. Copying with memcpy avoids relying on its
                // alignment.
                if (description.type == kEncoderParameterValueTypeShort) {
                    const auto shortValue = static_cast<std::uint16_t>(value);
                    std::memcpy(values, &shortValue, 2);
                    values += 2;
                } else {
                    std::memcpy(values, &value, 4);
                    values += 4;
                }
            }
        }
        std::memcpy(bytes + offsetof(EncoderParameters, Parameter) + i * sizeof(EncoderParameter), &entry,
                    sizeof entry);
    }
    return kGpOk;
}

// ---- Saving

GpStatus GdipSaveImageToFile(GpImage* image, const char16_t* filename, const Guid* clsid,
                             const EncoderParameters* parameters)
{
    // A null encoder id is not tested here because PrepareSave reports it with the same status.
    if (image == nullptr || filename == nullptr) {
        return kGpInvalidParameter;
    }
    const EncoderDescription* encoder = nullptr;
    SaveOptions options;
    if (const GpStatus status = PrepareSave(clsid, parameters, encoder, options); status != kGpOk) {
        return status;
    }
    // The target holds a file name and no stream; GdipSaveImageToStream fills it the other way
    // round.
    return SavePicture(*image, *encoder, options, SaveTarget{WideToText(filename), nullptr});
}

GpStatus GdipSaveImageToStream(GpImage* image, MemoryStream* stream, const Guid* clsid,
                               const EncoderParameters* parameters)
{
    if (image == nullptr || stream == nullptr) {
        return kGpInvalidParameter;
    }
    const EncoderDescription* encoder = nullptr;
    SaveOptions options;
    if (const GpStatus status = PrepareSave(clsid, parameters, encoder, options); status != kGpOk) {
        return status;
    }
    return SavePicture(*image, *encoder, options, SaveTarget{{}, stream});
}

// The picture serves both as the holder of the open save and as the source of the next page. The
// null checks are left to GdipSaveAddImage.
GpStatus GdipSaveAdd(GpImage* image, const EncoderParameters* parameters)
{
    return GdipSaveAddImage(image, image, parameters);
}

// Adds `newImage` to the save that is open on `image`. Unlike the first save, this one insists on
// a parameter block.
GpStatus GdipSaveAddImage(GpImage* image, GpImage* newImage, const EncoderParameters* parameters)
{
    if (image == nullptr || newImage == nullptr || parameters == nullptr) {
        return kGpInvalidParameter;
    }
    // The session belongs to the picture that was saved first, so adding a page without such a
    // save is a matter of wrong order, not of a bad argument.
    if (image->session == nullptr) {
        return kGpWrongState;
    }
    SaveOptions options;
    // The options are read against the encoder the session began with, since the caller passes no
    // encoder id here.
    if (const GpStatus status = ReadSaveOptions(*image->session->encoder, Passed(parameters), options);
        status != kGpOk) {
        return status;
    }
    return ContinueSave(*image, *newImage, options);
}

// ---- Queries

namespace {

// Tries the cheapest source that is still true: the decoded active frame, then the stored size,
// then the header. It also makes the null check for the callers that leave it out, and it leaves
// both outputs alone on failure.
GpStatus Size(GpImage* image, std::uint32_t& width, std::uint32_t& height)
{
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    // Decoded pixels come first because rotating may have swapped the sides, and because another
    // frame may have been selected.
    if (image->pixels != nullptr) {
        width = static_cast<std::uint32_t>(image->pixels->Active().width());
        height = static_cast<std::uint32_t>(image->pixels->Active().height());
        return kGpOk;
    }
    // A zero in either field means that the size is not known. GdipImageRotateFlip clears both for
    // this reason.
    if (image->metadataWidth != 0 && image->metadataHeight != 0) {
        width = image->metadataWidth;
        height = image->metadataHeight;
        return kGpOk;
    }
    PictureHeader header;
    if (const GpStatus status = ReadHeader(*image, header); status != kGpOk) {
        return status;
    }
    width = static_cast<std::uint32_t>(header.width);
    height = static_cast<std::uint32_t>(header.height);
    return kGpOk;
}

// A resolution property (282 or 283): one unsigned rational, little-endian, in the unit of property 296 (2 inch,
// 3 centimetre). 0 when the picture has none that makes sense.
float StoredResolution(const GpImage& image, std::uint32_t id)
{
    const PictureProperty* property = image.Find(id);
    // A rational consists of two 32-bit numbers, so anything shorter than 8 bytes cannot be read
    // as one.
    if (property == nullptr || property->type != kPropertyTagTypeRational || property->value.size() < 8) {
        return 0;
    }
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    std::memcpy(&numerator, property->value.data(), 4);
    std::memcpy(&denominator, property->value.data() + 4, 4);
    // Besides avoiding a division by zero, this treats a zero resolution as none at all.
    if (numerator == 0 || denominator == 0) {
        return 0;
    }
    float resolution = static_cast<float>(numerator) / static_cast<float>(denominator);
    const PictureProperty* unit = image.Find(296);
    // A missing unit, or one other than 3, leaves the number as dots per inch. With centimetres,
    // 118/1 becomes 118 * 2.54 = 299.72 per inch.
    if (unit != nullptr && unit->type == kPropertyTagTypeShort && unit->value.size() >= 2 && unit->value[0] == 3 &&
        unit->value[1] == 0) {
        resolution *= 2.54F;
    }
    return resolution;
}

GpStatus Resolution(GpImage* image, std::uint32_t id, float* resolution)
{
    if (image == nullptr || resolution == nullptr) {
        return kGpInvalidParameter;
    }
    // The caller cannot tell a stored value from the default by this result; GdipGetImageFlags
    // reports whether a horizontal one is stored.
    const float stored = StoredResolution(*image, id);
    *resolution = stored > 0 ? stored : kDefaultResolution;
    return kGpOk;
}

// The frame dimension and count, from the decoded frames, else the header; metadata-only pictures have one page.
GpStatus Frames(GpImage* image, Guid& dimension, std::uint32_t& count)
{
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    if (!image->decodable && image->pixels == nullptr) {
        dimension = kFrameDimensionPage;
        count = 1;
        return kGpOk;
    }
    PictureHeader header;
    if (const GpStatus status = ReadHeader(*image, header); status != kGpOk) {
        return status;
    }
    // A picture with a single frame is answered from the header, which spares it the decode.
    if (header.frameCount > 1 && image->pixels == nullptr) {
        // The header counts damaged frames too, which decoding leaves out: count what can be selected.
        if (const GpStatus status = EnsurePixels(*image); status != kGpOk) {
            return status;
        }
        // The header was filled before the decode, so it has to be asked for again. If one of five
        // frames is left out, the first answer is 5 and this one 4.
        if (const GpStatus status = ReadHeader(*image, header); status != kGpOk) {
            return status;
        }
    }
    dimension = header.dimension;
    count = static_cast<std::uint32_t>(header.frameCount);
    return kGpOk;
}

}  // namespace

// A clone carries the format of its source, and a thumbnail reports kImageFormatMemoryBMP.
GpStatus GdipGetImageRawFormat(GpImage* image, Guid* format)
{
    if (image == nullptr || format == nullptr) {
        return kGpInvalidParameter;
    }
    *format = image->rawFormat;
    return kGpOk;
}

// The rectangle starts at 0, 0 and is measured in pixels. A null picture is caught by Size.
GpStatus GdipGetImageBounds(GpImage* image, RectF* bounds, std::int32_t* unit)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (bounds == nullptr || unit == nullptr) {
        return kGpInvalidParameter;
    }
    if (const GpStatus status = Size(image, width, height); status != kGpOk) {
        return status;
    }
    *bounds = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    *unit = kUnitPixel;
    return kGpOk;
}

// The size goes into locals first, so the caller's variables stay untouched when it cannot be
// found.
GpStatus GdipGetImageDimension(GpImage* image, float* width, float* height)
{
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (width == nullptr || height == nullptr) {
        return kGpInvalidParameter;
    }
    if (const GpStatus status = Size(image, w, h); status != kGpOk) {
        return status;
    }
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
    return kGpOk;
}

// Every picture counts as a bitmap, so nothing needs to be read to answer.
GpStatus GdipGetImageType(GpImage* image, std::int32_t* type)
{
    if (image == nullptr || type == nullptr) {
        return kGpInvalidParameter;
    }
    *type = kImageTypeBitmap;
    return kGpOk;
}

GpStatus GdipGetImageWidth(GpImage* image, std::uint32_t* width)
{
    std::uint32_t height = 0;
    // The null test must come first, because the pointer is dereferenced to pass the output by
    // reference.
    return width == nullptr ? kGpInvalidParameter : Size(image, *width, height);
}

GpStatus GdipGetImageHeight(GpImage* image, std::uint32_t* height)
{
    std::uint32_t width = 0;
    return height == nullptr ? kGpInvalidParameter : Size(image, width, *height);
}

// Tags 282 and 283 are the horizontal and vertical resolution in TIFF and EXIF numbering.
GpStatus GdipGetImageHorizontalResolution(GpImage* image, float* resolution)
{
    return Resolution(image, 282, resolution);
}

GpStatus GdipGetImageVerticalResolution(GpImage* image, float* resolution)
{
    return Resolution(image, 283, resolution);
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format)
{
    if (image == nullptr || format == nullptr) {
        return kGpInvalidParameter;
    }
    PictureHeader header;
    // An unreadable header is an error here, whereas GdipGetImageFlags merely leaves out the flags
    // that depend on it.
    if (const GpStatus status = ReadHeader(*image, header); status != kGpOk) {
        return status;
    }
    *format = PixelFormatOf(header.format);
    return kGpOk;
}

GpStatus GdipGetImageFlags(GpImage* image, std::uint32_t* flags)
{
    if (image == nullptr || flags == nullptr) {
        return kGpInvalidParameter;
    }
    // Pictures read from a file or stream are read-only and have a real pixel size.
    std::uint32_t result = kImageFlagsReadOnly | kImageFlagsHasRealPixelSize;
    // The default resolution does not earn this flag; the picture must carry a usable value of its
    // own.
    if (StoredResolution(*image, 282) > 0) {
        result |= kImageFlagsHasRealDPI;
    }
    PictureHeader header;
    // A metadata-only picture is not read at all, and a failed read does not fail the call. In
    // both cases the result simply lacks the alpha and colour space flags.
    if ((image->decodable || image->pixels != nullptr) && ReadHeader(*image, header) == kGpOk) {
        const PixelFormat format = PixelFormatOf(header.format);
        if ((format & kPixelFormatAlpha) != 0) {
            result |= kImageFlagsHasAlpha;
        }
        const bool grey = header.format == QImage::Format_Grayscale8 || header.format == QImage::Format_Grayscale16;
        // Grey is tested before JPEG, so a greyscale JPEG is reported as grey and without the
        // scalable flag.
        result |= grey                                   ? kImageFlagsColorSpaceGRAY
                  : image->rawFormat == kImageFormatJPEG ? kImageFlagsColorSpaceYCBCR | kImageFlagsPartiallyScalable
                                                         : kImageFlagsColorSpaceRGB;
    }
    *flags = result;
    return kGpOk;
}

// Each picture has a single dimension, and GdipImageGetFrameDimensionsList accepts no other count
// than this 1.
GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, std::uint32_t* count)
{
    if (image == nullptr || count == nullptr) {
        return kGpInvalidParameter;
    }
    *count = 1;
    return kGpOk;
}

GpStatus GdipImageGetFrameDimensionsList(GpImage* image, Guid* dimensions, std::uint32_t count)
{
    if (dimensions == nullptr || count != 1) {
        return kGpInvalidParameter;
    }
    std::uint32_t frames = 0;
    return Frames(image, dimensions[0], frames);
}

GpStatus GdipImageGetFrameCount(GpImage* image, const Guid* dimension, std::uint32_t* count)
{
    Guid own;
    std::uint32_t frames = 0;
    if (dimension == nullptr || count == nullptr) {
        return kGpInvalidParameter;
    }
    if (const GpStatus status = Frames(image, own, frames); status != kGpOk) {
        return status;
    }
    // Asking for a dimension the picture does not have is an error and does not give a count of
    // zero.
    if (own != *dimension) {
        return kGpInvalidParameter;
    }
    *count = frames;
    return kGpOk;
}

GpStatus GdipImageSelectActiveFrame(GpImage* image, const Guid* dimension, std::uint32_t index)
{
    if (image == nullptr || dimension == nullptr) {
        return kGpInvalidParameter;
    }
    // The index is checked against the frames that were really decoded, so decoding must come
    // first.
    if (const GpStatus status = EnsurePixels(*image); status != kGpOk) {
        return status;
    }
    if (*dimension != image->pixels->dimension || index >= image->pixels->frames.size()) {
        return kGpInvalidParameter;
    }
    // From here on the size, palette, rotation and thumbnail functions work on this frame. Indexes
    // start at 0, so four frames allow 0 to 3.
    image->pixels->active = index;
    return kGpOk;
}

GpStatus GdipGetPropertyCount(GpImage* image, std::uint32_t* count)
{
    if (image == nullptr || count == nullptr) {
        return kGpInvalidParameter;
    }
    // Adding the delays before counting lets the number include them. A GIF with two other
    // properties gives 3, and GdipGetPropertyIdList then accepts 3.
    AddFrameDelays(*image);
    *count = static_cast<std::uint32_t>(image->properties.size());
    return kGpOk;
}

// Expects the number from a preceding GdipGetPropertyCount. It adds no delays itself, and a count
// made stale by adding or removing a property is refused.
GpStatus GdipGetPropertyIdList(GpImage* image, std::uint32_t count, std::uint32_t* list)
{
    if (image == nullptr || list == nullptr || count != image->properties.size()) {
        return kGpInvalidParameter;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        list[i] = image->properties[i].id;
    }
    return kGpOk;
}

// ---- Further operations

namespace {

// A new picture for the caller, counted like a loaded one.
GpImage* NewPicture()
{
    auto* picture = new (std::nothrow) GpImage;
    if (picture != nullptr) {
        ++liveImages;
    }
    return picture;
}

// The range test relies on the types from byte to rational having consecutive numbers.
bool IsFieldType(std::uint16_t type)
{
    return (type >= kPropertyTagTypeByte && type <= kPropertyTagTypeRational) || type == kPropertyTagTypeUndefined ||
           type == kPropertyTagTypeSLONG || type == kPropertyTagTypeSRational;
}

// The default covers the one-byte types. An unknown type would also give 1, so IsFieldType has to
// be asked first, as GdipSetPropertyItem does.
std::uint32_t FieldSize(std::uint16_t type)
{
    switch (type) {
        case kPropertyTagTypeShort:
            return 2;
        case kPropertyTagTypeLong:
        case kPropertyTagTypeSLONG:
            return 4;
        case kPropertyTagTypeRational:
        case kPropertyTagTypeSRational:
            return 8;
        default:
            return 1;
    }
}

// Tags of the EXIF sub-directory, as opposed to the first image directory: the EXIF tags from ExposureTime on,
// except the directory pointers.
bool BelongsToExifDirectory(std::uint32_t id) { return id >= 0x829A && id != 0x8769 && id != 0x8825; }

// The active frame of an indexed picture, decoded; null (with the status) otherwise.
QImage* IndexedFrame(GpImage* image, GpStatus& status)
{
    // Decodes the picture if need be. The pointer returned leads into the picture itself, so
    // changes made through it change the picture.
    status = image == nullptr ? kGpInvalidParameter : EnsurePixels(*image);
    if (status != kGpOk) {
        return nullptr;
    }
    QImage& frame = image->pixels->Active();
    // These are the formats whose pixels are indexes into a colour table, with 8 bits or 1 bit
    // each.
    if (frame.format() != QImage::Format_Indexed8 && frame.format() != QImage::Format_Mono &&
        frame.format() != QImage::Format_MonoLSB) {
        status = kGpInvalidParameter;
        return nullptr;
    }
    return &frame;
}

}  // namespace

GpStatus GdipCloneImage(GpImage* image, GpImage** clone)
{
    if (image == nullptr || clone == nullptr) {
        return kGpInvalidParameter;
    }
    *clone = nullptr;
    // The caller's pointer stays null until the copy is complete, so no half-filled picture is
    // ever handed out.
    GpImage* copy = NewPicture();
    if (copy == nullptr) {
        return kGpOutOfMemory;
    }
    try {
        // An open save session is not among the copied fields, so it stays with the original.
        copy->properties = image->properties;
        copy->rawFormat = image->rawFormat;
        copy->decodable = image->decodable;
        copy->metadataWidth = image->metadataWidth;
        copy->metadataHeight = image->metadataHeight;
        copy->path = image->path;
        copy->identity = image->identity;
        copy->frameDelaysAdded = image->frameDelaysAdded;
        // The frames become a separate set, so editing or selecting a frame in one picture does
        // not affect the other. Qt shares the pixel data until one side writes to it.
        if (image->pixels != nullptr) {
            copy->pixels = std::make_unique<PicturePixels>(*image->pixels);
        }
    } catch (const std::bad_alloc&) {
        // NewPicture has already counted this picture, so it must go through GdipDisposeImage and
        // not a plain delete.
        GdipDisposeImage(copy);
        return kGpOutOfMemory;
    }
    // Both pictures use the same stream, and each holds a reference of its own.
    if (image->stream != nullptr) {
        StreamAddRef(image->stream);
        copy->stream = image->stream;
    }
    *clone = copy;
    return kGpOk;
}

GpStatus GdipGetImageThumbnail(GpImage* image, std::uint32_t width, std::uint32_t height, GpImage** thumbnail,
                               void* callback, void* callbackData)
{
    // Callbacks are not supported, so passing one is refused and not silently ignored.
    if (image == nullptr || thumbnail == nullptr || callback != nullptr || callbackData != nullptr || width == 0 ||
        height == 0) {
        return kGpInvalidParameter;
    }
    *thumbnail = nullptr;
    // Widening before the multiplication matters: 65536 by 65536 would wrap to 0 in 32 bits.
    // Dividing the limit by 4 allows four bytes for each pixel.
    if (std::uint64_t{width} * height > kPictureMemoryLimit / 4) {
        return kGpOutOfMemory;
    }
    try {
        // A picture with a thumbnail of its own gives that one, scaled to the asked size, as long as the pixels are
        // still those it shows; the main picture then need not be decoded at all.
        QImage source;
        if (image->pixels == nullptr || !image->pixels->edited) {
            DecodeEmbeddedThumbnail(*image, source);  // on failure the main picture below gives the status
        }
        if (source.isNull()) {
            if (const GpStatus status = EnsurePixels(*image); status != kGpOk) {
                return status;
            }
            source = image->pixels->Active();
        }
        auto pixels = std::make_unique<PicturePixels>();
        // The result has exactly the asked size, stretched if the proportions differ.
        pixels->frames.push_back(source.scaled(static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation));
        // Keeps the list of delays as long as the list of frames.
        pixels->delays.push_back(0);
        // Qt signals a failed allocation with a null image and not with an exception, so it needs
        // this test of its own.
        if (pixels->frames[0].isNull()) {
            return kGpOutOfMemory;
        }
        // The counted picture is made last, so the earlier returns have nothing to dispose of.
        GpImage* made = NewPicture();
        if (made == nullptr) {
            return kGpOutOfMemory;
        }
        made->rawFormat = kImageFormatMemoryBMP;
        made->pixels = std::move(pixels);
        *thumbnail = made;
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    }
}

GpStatus GdipImageRotateFlip(GpImage* image, std::int32_t rotateFlipType)
{
    if (image == nullptr || rotateFlipType < kRotateNoneFlipNone || rotateFlipType > kRotate270FlipX) {
        return kGpInvalidParameter;
    }
    if (const GpStatus status = EnsurePixels(*image); status != kGpOk) {
        return status;
    }
    try {
        QImage& frame = image->pixels->Active();
        // The remainder gives the clockwise quarter turns, and values from 4 up add a flip. For 5,
        // 5 % 4 = 1 turns by 90 degrees and the result is then mirrored left to right.
        const int quarterTurns = rotateFlipType % 4;
        QImage turned = quarterTurns == 0 ? frame : frame.transformed(QTransform().rotate(90.0 * quarterTurns));
        // The flip must follow the turn: for 90 and 270 degrees the other order gives a different
        // picture.
        if (rotateFlipType >= kRotateNoneFlipX) {
            turned = turned.mirrored(true, false);
        }
        // Tested before the frame is replaced, so a failed turn leaves the picture as it was.
        if (turned.isNull()) {
            return kGpOutOfMemory;
        }
        frame = std::move(turned);
        // Keeps GdipGetImageThumbnail from using an embedded thumbnail that still shows the old
        // orientation.
        image->pixels->edited = true;
        image->metadataWidth = 0;  // the stored size no longer describes the pixels
        image->metadataHeight = 0;
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    }
}

GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item)
{
    // The length must be a whole number of elements: 6 bytes of a 4-byte type leave 2 over and are
    // refused. A null value is accepted only with a length of 0, which stores an empty property.
    if (image == nullptr || item == nullptr || !IsFieldType(item->type) || item->length % FieldSize(item->type) != 0 ||
        (item->value == nullptr && item->length != 0)) {
        return kGpInvalidParameter;
    }
    if (item->length > 0xFFFF) {
        return kGpValueOverflow;
    }
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(item->value);
        PictureProperty property;
        property.id = item->id;
        property.type = item->type;
        property.inExifDirectory = BelongsToExifDirectory(item->id);
        // The bytes are copied, so the caller may free the item after the call.
        property.value.assign(bytes, bytes + item->length);
        for (PictureProperty& existing : image->properties) {
            if (existing.id == item->id) {
                // A property that is replaced keeps its place in the list and the directory it was
                // found in; the guess from the id serves only new ones. By that guess 0x9003
                // belongs to EXIF and 0x0112 does not.
                property.inExifDirectory = existing.inExifDirectory;
                existing = std::move(property);
                return kGpOk;
            }
        }
        image->properties.push_back(std::move(property));
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    }
}

// A count or size asked for earlier no longer holds after this. The frame delays of a GIF are
// found here only if a query has already added them.
GpStatus GdipRemovePropertyItem(GpImage* image, std::uint32_t propId)
{
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    const auto found = std::find_if(image->properties.begin(), image->properties.end(),
                                    [propId](const PictureProperty& p) { return p.id == propId; });
    if (found == image->properties.end()) {
        return kGpPropertyNotFound;
    }
    image->properties.erase(found);
    return kGpOk;
}

// The size is the head of the palette plus 4 bytes for each colour, so a full table of 256 adds
// 1024. Pictures without a colour table are refused.
GpStatus GdipGetImagePaletteSize(GpImage* image, std::int32_t* size)
{
    GpStatus status = kGpOk;
    const QImage* frame = IndexedFrame(image, status);
    if (frame == nullptr || size == nullptr) {
        return size == nullptr ? kGpInvalidParameter : status;
    }
    *size = static_cast<std::int32_t>(offsetof(ColorPalette, Entries) + 4 * frame->colorCount());
    return kGpOk;
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, std::int32_t size)
{
    std::int32_t needed = 0;
    // Success here means that the pixels are decoded and indexed, so the colour table can be read
    // below without further tests.
    if (const GpStatus status = GdipGetImagePaletteSize(image, &needed); status != kGpOk) {
        return status;
    }
    if (palette == nullptr || size != needed) {
        return kGpInvalidParameter;
    }
    const QList<QRgb> table = image->pixels->Active().colorTable();
    // Starts out as grey and loses the flag at the first colour whose channels differ: 10, 10, 10
    // keeps it and 10, 10, 11 clears it. One colour that is not fully opaque is enough to set the
    // alpha flag.
    std::uint32_t flags = kPaletteFlagsGrayScale;
    for (const QRgb colour : table) {
        if (qAlpha(colour) != 255) {
            flags |= kPaletteFlagsHasAlpha;
        }
        if (qRed(colour) != qGreen(colour) || qGreen(colour) != qBlue(colour)) {
            flags &= ~kPaletteFlagsGrayScale;
        }
    }
    palette->Flags = flags;
    palette->Count = static_cast<std::uint32_t>(table.size());
    auto* entries = reinterpret_cast<std::uint8_t*>(palette) + offsetof(ColorPalette, Entries);
    for (qsizetype i = 0; i < table.size(); ++i) {
        // A QRgb already has the layout 0xAARRGGBB, so each entry is copied without rearranging
        // its channels.
        const std::uint32_t colour = table[i];
        std::memcpy(entries + 4 * i, &colour, 4);
    }
    return kGpOk;
}

GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette)
{
    GpStatus status = kGpOk;
    QImage* frame = IndexedFrame(image, status);
    if (frame == nullptr || palette == nullptr) {
        return palette == nullptr ? kGpInvalidParameter : status;
    }
    // A 1-bit pixel can choose between two colours only. Fewer entries than the maximum are
    // accepted, but not none.
    const std::uint32_t most = frame->format() == QImage::Format_Indexed8 ? 256 : 2;
    if (palette->Count == 0 || palette->Count > most) {
        return kGpInvalidParameter;
    }
    QList<QRgb> table(static_cast<qsizetype>(palette->Count));
    const auto* entries = reinterpret_cast<const std::uint8_t*>(palette) + offsetof(ColorPalette, Entries);
    for (std::uint32_t i = 0; i < palette->Count; ++i) {
        std::uint32_t colour = 0;
        std::memcpy(&colour, entries + 4 * i, 4);
        table[static_cast<qsizetype>(i)] = colour;
    }
    // Replaces the whole table of the active frame. The palette's Flags are not read, because
    // GdipGetImagePalette works them out from the colours.
    frame->setColorTable(table);
    // An embedded thumbnail would still show the old colours, so later thumbnails must come from
    // these pixels.
    image->pixels->edited = true;
    return kGpOk;
}

// Memory from here comes from malloc and has to go back through GdipFree. Pictures are made with
// new and go through GdipDisposeImage instead.
void* GdipAlloc(std::size_t size) { return std::malloc(size); }

void GdipFree(void* memory) { std::free(memory); }

}  // namespace quorrin
