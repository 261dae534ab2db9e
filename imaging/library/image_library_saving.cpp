#include "imaging/library/image_library.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "imaging/picture/picture.h"
#include "imaging/picture/picture_saving.h"
#include "imaging/library/wide_text.h"

// The encoders, their parameters, and saving.

namespace quorrin {

// ---- Encoders

const EncoderParameter* ParameterAt(const EncoderParameters* block, std::uint32_t index)
{
    return reinterpret_cast<const EncoderParameter*>(reinterpret_cast<const std::uint8_t*>(block) +
                                                     offsetof(EncoderParameters, Parameter)) +
           index;
}

namespace {

std::size_t TextBytes(const char16_t* text) { return (std::u16string_view(text).size() + 1) * sizeof(char16_t); }

// Places a copy of `size` bytes at `at` and moves `at` past them (kept aligned for the texts that follow).
const void* Place(std::uint8_t*& at, const void* data, std::size_t size)
{
    std::memcpy(at, data, size);
    const void* placed = at;
    at += (size + 1) & ~std::size_t{1};
    return placed;
}

std::size_t EncodersSize()
{
    std::size_t size = 0;
    for (const EncoderDescription& e : BuiltInEncoders()) {
        size += sizeof(ImageCodecInfo) + TextBytes(e.codecName) + TextBytes(e.formatDescription) +
                TextBytes(e.filenameExtension) + TextBytes(e.mimeType) +
                2 * ((std::size_t{e.signatureCount} * e.signatureSize + 1) & ~std::size_t{1});
    }
    return size;
}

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
    encoder = FindEncoder(*clsid);
    if (encoder == nullptr) {
        return kGpUnknownImageFormat;
    }
    return ReadSaveOptions(*encoder, Passed(parameters), options);
}

std::size_t ParameterValueBytes(const EncoderParameterDescription& parameter)
{
    return parameter.values.size() * (parameter.type == kEncoderParameterValueTypeShort ? 2 : 4);
}

}  // namespace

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
    auto* at = reinterpret_cast<std::uint8_t*>(encoders + all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const EncoderDescription& e = all[i];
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
    if (const GpStatus status = GdipGetEncoderParameterListSize(image, clsid, &needed); status != kGpOk) {
        return status;
    }
    if (buffer == nullptr || size != needed) {
        return kGpInvalidParameter;
    }
    const std::vector<EncoderParameterDescription> parameters = ParametersOf(*FindEncoder(*clsid));
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer);
    std::memset(bytes, 0, size);
    buffer->Count = static_cast<std::uint32_t>(parameters.size());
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
        if (!description.values.empty()) {
            entry.Value = values;
            for (const std::uint32_t value : description.values) {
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
    if (image == nullptr || filename == nullptr) {
        return kGpInvalidParameter;
    }
    const EncoderDescription* encoder = nullptr;
    SaveOptions options;
    if (const GpStatus status = PrepareSave(clsid, parameters, encoder, options); status != kGpOk) {
        return status;
    }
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

GpStatus GdipSaveAdd(GpImage* image, const EncoderParameters* parameters)
{
    return GdipSaveAddImage(image, image, parameters);
}

GpStatus GdipSaveAddImage(GpImage* image, GpImage* newImage, const EncoderParameters* parameters)
{
    if (image == nullptr || newImage == nullptr || parameters == nullptr) {
        return kGpInvalidParameter;
    }
    if (image->session == nullptr) {
        return kGpWrongState;
    }
    SaveOptions options;
    if (const GpStatus status = ReadSaveOptions(*image->session->encoder, Passed(parameters), options);
        status != kGpOk) {
        return status;
    }
    return ContinueSave(*image, *newImage, options);
}

}  // namespace quorrin
