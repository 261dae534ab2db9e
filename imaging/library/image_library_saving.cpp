/*
 * Lists the encoders, describes their parameters and passes saves on to the code that writes
 * pictures. Each list goes into one buffer owned by the caller: records of fixed size first, then
 * the texts, signatures or values that their pointers lead to. A caller therefore asks for the
 * size first and passes back exactly that size. A save finds the format by the encoder's id and
 * turns the parameter block into SaveOptions before it touches the picture. Further pictures can
 * be added while the first picture has a save session.
 */
#include "imaging/library/gif_properties_p.h"
#include "imaging/library/image_library.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/library/wide_text.h"
#include "imaging/picture/picture.h"
#include "imaging/picture/picture_formats.h"
#include "imaging/picture/picture_saving.h"

// The encoders, their parameters, and saving.

namespace quorrin {

// ---- Encoders

const EncoderParameter* ParameterAt(const EncoderParameters* block, std::uint32_t index)
{
    // Computes the address from the start of the block, so entries past the declared array can be
    // reached. The index is not compared with Count, so the caller must keep it below.
    return reinterpret_cast<const EncoderParameter*>(reinterpret_cast<const std::uint8_t*>(block) +
                                                     offsetof(EncoderParameters, Parameter)) +
           index;
}

namespace {

// Counts the closing zero, so a text of 3 units takes (3 + 1) * 2 = 8 bytes. The result is always
// even and needs no padding.
std::size_t TextBytes(const char16_t* text) { return (std::u16string_view(text).size() + 1) * sizeof(char16_t); }

// Bytes that `size` bytes take in the buffer: kept aligned for the texts that follow.
std::size_t Aligned(std::size_t size) { return (size + 1) & ~std::size_t{1}; }

// Places a copy of `size` bytes at `at` and moves `at` past them.
const void* Place(std::uint8_t*& at, const void* data, std::size_t size)
{
    std::memcpy(at, data, size);
    const void* placed = at;
    // Steps by the padded size, so a copy of 3 bytes moves `at` by 4 and the next UTF-16 text
    // starts at an even offset. The pointer returned is the start of the copy.
    at += Aligned(size);
    return placed;
}

// Places the patterns of the signatures one after the other, or their masks (0xFF for every byte of a signature
// without one), and moves `at` past them.
const std::uint8_t* PlaceSignatures(std::uint8_t*& at, std::span<const Signature> signatures, bool masks)
{
    const std::uint8_t* placed = at;
    std::size_t size = 0;
    for (const Signature& signature : signatures) {
        // The pattern's length drives the loop for masks too, so both blocks have the same size. A
        // mask that is not empty must be at least as long as its pattern.
        for (std::size_t i = 0; i < signature.pattern.size(); ++i) {
            at[size++] = static_cast<std::uint8_t>(masks ? (signature.mask.empty() ? '\xFF' : signature.mask[i])
                                                         : signature.pattern[i]);
        }
    }
    // Padding is added once, after the last signature. The signatures themselves lie without gaps,
    // so a reader can step through them by SigSize.
    at += Aligned(size);
    return placed;
}

// Takes the first signature's length for all of them: two signatures of 6 bytes give 12. The
// signatures of one format must therefore have equal lengths, or PlaceSignatures would write a
// different number of bytes than was counted here.
std::size_t SignatureBytes(std::span<const Signature> signatures)
{
    return signatures.empty() ? 0 : signatures.size() * signatures[0].pattern.size();
}

// The formats that are written, in the table's order.
template <typename Visit>
void ForEachEncoder(Visit&& visit)
{
    // Counting, sizing and filling all go through this walk, so they agree on which formats are
    // listed and in what order. An entry whose encoder has a default id is passed over.
    for (const PictureFormat& format : kPictureFormats) {
        if (format.encoder.clsid != Guid{}) {
            visit(format);
        }
    }
}

std::uint32_t EncoderCount()
{
    std::uint32_t count = 0;
    ForEachEncoder([&](const PictureFormat&) { ++count; });
    return count;
}

// Must add up exactly what GdipGetImageEncoders places, so a field added there needs its bytes
// here. The signature bytes count twice, once for the patterns and once for the masks.
std::size_t EncodersSize()
{
    std::size_t size = 0;
    ForEachEncoder([&](const PictureFormat& format) {
        const Encoder& e = format.encoder;
        size += sizeof(ImageCodecInfo) + TextBytes(e.codecName) + TextBytes(e.formatDescription) +
                TextBytes(e.filenameExtension) + TextBytes(e.mimeType) +
                2 * Aligned(SignatureBytes(format.facts.signatures));
    });
    return size;
}

// A null block gives an empty list, so a save without parameters takes the same path as one with
// them. Count is taken as given: the block must really hold that many entries.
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

// The format of the encoder and the options for a save.
GpStatus PrepareSave(const Guid* clsid, const EncoderParameters* parameters, const PictureFormat*& format,
                     SaveOptions& options)
{
    // Both save functions run these checks before they add properties or write, so an unknown
    // encoder or a bad parameter leaves the picture unchanged.
    if (clsid == nullptr) {
        return kGpInvalidParameter;
    }
    format = FindEncoder(*clsid);
    if (format == nullptr) {
        return kGpUnknownImageFormat;
    }
    return ReadSaveOptions(*format, Passed(parameters), options);
}

// Descriptions keep every value in 32 bits, but short values go out as 2 bytes. Four shorts take 8
// bytes, four values of another type 16.
std::size_t ParameterValueBytes(const ParameterDescription& parameter)
{
    return parameter.values.size() * (parameter.type == kEncoderParameterValueTypeShort ? 2 : 4);
}

}  // namespace

GpStatus GdipGetImageEncodersSize(std::uint32_t* numEncoders, std::uint32_t* size)
{
    if (numEncoders == nullptr || size == nullptr) {
        return kGpInvalidParameter;
    }
    *numEncoders = EncoderCount();
    *size = static_cast<std::uint32_t>(EncodersSize());
    return kGpOk;
}

GpStatus GdipGetImageEncoders(std::uint32_t numEncoders, std::uint32_t size, ImageCodecInfo* encoders)
{
    // The size has to match exactly, not just be large enough, so the caller passes on both
    // numbers from GdipGetImageEncodersSize unchanged.
    if (encoders == nullptr || numEncoders != EncoderCount() || size != EncodersSize()) {
        return kGpInvalidParameter;
    }
    // The texts and signatures start right behind the last record. `at` moves through that area
    // while `i` moves through the records.
    auto* at = reinterpret_cast<std::uint8_t*>(encoders + numEncoders);
    std::size_t i = 0;
    ForEachEncoder([&](const PictureFormat& format) {
        const Encoder& e = format.encoder;
        const std::span<const Signature> signatures = format.facts.signatures;
        ImageCodecInfo& info = encoders[i++];
        info.Clsid = e.clsid;
        info.FormatID = format.facts.id;
        // The pointers in a record lead into the same buffer, so they are good for as long as the
        // caller keeps it, and copying a record alone does not copy its texts.
        info.CodecName = static_cast<const char16_t*>(Place(at, e.codecName, TextBytes(e.codecName)));
        info.DllName = nullptr;
        info.FormatDescription =
            static_cast<const char16_t*>(Place(at, e.formatDescription, TextBytes(e.formatDescription)));
        info.FilenameExtension =
            static_cast<const char16_t*>(Place(at, e.filenameExtension, TextBytes(e.filenameExtension)));
        info.MimeType = static_cast<const char16_t*>(Place(at, e.mimeType, TextBytes(e.mimeType)));
        info.Flags = e.flags;
        info.Version = e.version;
        info.SigCount = static_cast<std::uint32_t>(signatures.size());
        info.SigSize = static_cast<std::uint32_t>(signatures.empty() ? 0 : signatures[0].pattern.size());
        info.SigPattern = PlaceSignatures(at, signatures, false);
        info.SigMask = PlaceSignatures(at, signatures, true);
    });
    return kGpOk;
}

// The list depends on the encoder alone; the picture is just checked for null.
GpStatus GdipGetEncoderParameterListSize(GpImage* image, const Guid* clsid, std::uint32_t* size)
{
    if (image == nullptr || clsid == nullptr || size == nullptr) {
        return kGpInvalidParameter;
    }
    const PictureFormat* format = FindEncoder(*clsid);
    if (format == nullptr) {
        return kGpUnknownImageFormat;
    }
    const std::span<const ParameterDescription> parameters = format->encoder.parameters;
    std::size_t total = offsetof(EncoderParameters, Parameter) + parameters.size() * sizeof(EncoderParameter);
    for (const ParameterDescription& parameter : parameters) {
        total += ParameterValueBytes(parameter);
    }
    *size = static_cast<std::uint32_t>(total);
    return kGpOk;
}

GpStatus GdipGetEncoderParameterList(GpImage* image, const Guid* clsid, std::uint32_t size, EncoderParameters* buffer)
{
    std::uint32_t needed = 0;
    if (const GpStatus status = GdipGetEncoderParameterListSize(image, clsid, &needed); status != kGpOk) {
        return status;
    }
    if (buffer == nullptr || size != needed) {
        return kGpInvalidParameter;
    }
    // FindEncoder cannot give null here, because the size call above already found this encoder.
    const std::span<const ParameterDescription> parameters = FindEncoder(*clsid)->encoder.parameters;
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer);
    // Clears the whole buffer first, so padding between fields does not carry over old bytes.
    std::memset(bytes, 0, size);
    buffer->Count = static_cast<std::uint32_t>(parameters.size());
    // The values start behind the last entry, and `values` moves on with each one written. The
    // space is what GdipGetEncoderParameterListSize counted through ParameterValueBytes.
    std::uint8_t* values =
        bytes + offsetof(EncoderParameters, Parameter) + parameters.size() * sizeof(EncoderParameter);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const ParameterDescription& description = parameters[i];
        EncoderParameter entry{};
        entry.Guid = description.category;
        entry.Type = description.type;
        // A range is one value made of its two ends.
        entry.NumberOfValues = description.type == kEncoderParameterValueTypeLongRange
                                   ? static_cast<std::uint32_t>(description.values.size() / 2)
                                   : static_cast<std::uint32_t>(description.values.size());
        // Without values the entry keeps the null pointer it was initialised with.
        if (!description.values.empty()) {
            entry.Value = values;
            // Both ends of a range are written here: a range from 0 to 100 counts as one value yet
            // takes 8 bytes.
            for (const std::uint32_t value : description.values) {
                if (description.type == kEncoderParameterValueTypeShort) {
                    const auto shortValue = static_cast<std::uint16_t>(value);
                    std::memcpy(values, &shortValue, 2);
                    values += 2;
                } else {
                    // After an odd number of shorts, `values` is not on a 4-byte boundary. Copying
                    // bytes works there, where storing through a 32-bit pointer might not.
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
    if (image == nullptr || filename == nullptr) {
        return kGpInvalidParameter;
    }
    const PictureFormat* format = nullptr;
    SaveOptions options;
    if (const GpStatus status = PrepareSave(clsid, parameters, format, options); status != kGpOk) {
        return status;
    }
    AddGifProperties(*image);  // an animation's loop count goes with it
    // The target names either a file or a stream. Here the stream is null, and in
    // GdipSaveImageToStream the name is empty.
    return SavePicture(*image, *format, options, SaveTarget{WideToText(filename), nullptr});
}

GpStatus GdipSaveImageToStream(GpImage* image, MemoryStream* stream, const Guid* clsid,
                               const EncoderParameters* parameters)
{
    if (image == nullptr || stream == nullptr) {
        return kGpInvalidParameter;
    }
    const PictureFormat* format = nullptr;
    SaveOptions options;
    if (const GpStatus status = PrepareSave(clsid, parameters, format, options); status != kGpOk) {
        return status;
    }
    AddGifProperties(*image);
    return SavePicture(*image, *format, options, SaveTarget{{}, stream});
}

// The picture is both the owner of the session and the source of what is added. Null arguments are
// caught in GdipSaveAddImage.
GpStatus GdipSaveAdd(GpImage* image, const EncoderParameters* parameters)
{
    return GdipSaveAddImage(image, image, parameters);
}

GpStatus GdipSaveAddImage(GpImage* image, GpImage* newImage, const EncoderParameters* parameters)
{
    if (image == nullptr || newImage == nullptr || parameters == nullptr) {
        return kGpInvalidParameter;
    }
    // Without a session there is no save to continue, and no format to read the options for. The
    // options are read for the session's format, so the caller does not name the encoder again.
    if (image->session == nullptr) {
        return kGpWrongState;
    }
    SaveOptions options;
    if (const GpStatus status = ReadSaveOptions(*image->session->format, Passed(parameters), options);
        status != kGpOk) {
        return status;
    }
    return ContinueSave(*image, *newImage, options);
}

GpStatus GdipAbandonSave(GpImage* image)
{
    if (image == nullptr) {
        return kGpInvalidParameter;
    }
    return AbandonSave(*image);
}

// Saves in the picture's own format, so the caller passes no encoder id. `width` and `height` may
// be null when the resulting size is not wanted.
GpStatus GdipSaveImageKeepingData(GpImage* image, const char16_t* filename, std::int32_t rotateFlipType, bool trim,
                                  std::int32_t* width, std::int32_t* height)
{
    if (image == nullptr || filename == nullptr) {
        return kGpInvalidParameter;
    }
    const PictureFormat* format = nullptr;
    for (const PictureFormat& record : kPictureFormats) {
        // Both tests are needed: a format can be in the table without having an encoder, and such
        // a picture ends in kGpNotImplemented below.
        if (record.encoder.clsid != Guid{} && record.facts.id == image->rawFormat) {
            format = &record;
        }
    }
    if (format == nullptr) {
        return kGpNotImplemented;
    }
    // The request carries the wishes in and brings the resulting size back, which is passed on
    // only when the save succeeded.
    KeptDataSave request;
    request.rotateFlipType = rotateFlipType;
    request.trim = trim;
    const GpStatus status = SaveKeepingData(*image, *format, request, SaveTarget{WideToText(filename), nullptr});
    if (status == kGpOk) {
        if (width != nullptr) {
            *width = request.width;
        }
        if (height != nullptr) {
            *height = request.height;
        }
    }
    return status;
}

GpStatus GdipGetImageJpegQuality(GpImage* image, std::int32_t* quality)
{
    if (image == nullptr || quality == nullptr) {
        return kGpInvalidParameter;
    }
    // The output is written whatever the status, so a failed estimate leaves -1 in it unless
    // EstimateQuality set something else.
    int estimated = -1;
    const GpStatus status = EstimateQuality(*image, estimated);
    *quality = estimated;
    return status;
}

}  // namespace quorrin
