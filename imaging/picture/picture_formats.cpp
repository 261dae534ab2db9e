/*
 * Turns the parameters a caller passes for a save into SaveOptions, driven by the table of
 * formats. FindEncoder picks the record; ReadSaveOptions looks up each passed category in that
 * record's parameter list and hands the value to the reader function named there. Each reader
 * checks its value and sets one field of the options, so a refused value leaves that field as it
 * was.
 */
#include "imaging/picture/picture_formats.h"

#include <cstring>

namespace quorrin {

namespace {

// The encoder list gives one signature size for each encoder.
constexpr bool SignaturesOfOneSize()
{
    for (const PictureFormat& format : kPictureFormats) {
        // Formats that are not written may mix sizes, as JPEG 2000 does with 12 and 4 bytes. GIF
        // passes with 6 and 6.
        if (format.encoder.clsid == Guid{}) {
            continue;
        }
        for (const Signature& signature : format.facts.signatures) {
            if (signature.pattern.size() != format.facts.signatures[0].pattern.size() ||
                (!signature.mask.empty() && signature.mask.size() != signature.pattern.size())) {
                return false;
            }
        }
    }
    return true;
}
static_assert(SignaturesOfOneSize());

std::uint32_t Number(const PassedParameter& parameter)
{
    std::uint32_t value = 0;
    // Copied bytewise because the caller's pointer may be unaligned. OneLong must have accepted
    // the parameter first.
    std::memcpy(&value, parameter.value, sizeof value);
    return value;
}

bool OneLong(const PassedParameter& parameter)
{
    // A range type is refused too: quality is listed as a long range but passed as one long.
    return parameter.type == kEncoderParameterValueTypeLong && parameter.numberOfValues == 1 &&
           parameter.value != nullptr;
}

const ParameterDescription* DescriptionOf(const PictureFormat& format, const Guid& category)
{
    for (const ParameterDescription& description : format.encoder.parameters) {
        if (description.category == category) {
            return &description;
        }
    }
    return nullptr;
}

}  // namespace

GpStatus ReadQuality(const PictureFormat&, std::uint32_t value, SaveOptions& options)
{
    // The value is unsigned, so a passed -1 arrives as 4294967295 and is refused here.
    if (value > 100) {
        return kGpInvalidParameter;
    }
    options.quality = static_cast<int>(value);
    return kGpOk;
}

GpStatus ReadTransformation(const PictureFormat&, std::uint32_t value, SaveOptions& options)
{
    // Comparing only the two ends relies on the transform constants being consecutive.
    if (value < kEncoderValueTransformRotate90 || value > kEncoderValueTransformFlipVertical) {
        return kGpInvalidParameter;
    }
    options.transformation = value;
    return kGpOk;
}

GpStatus ReadCompression(const PictureFormat&, std::uint32_t value, SaveOptions& options)
{
    if (value < kEncoderValueCompressionLZW || value > kEncoderValueCompressionNone) {
        return kGpInvalidParameter;
    }
    options.compression = value;
    return kGpOk;
}

GpStatus ReadColorDepth(const PictureFormat&, std::uint32_t value, SaveOptions& options)
{
    if (value != 1 && value != 4 && value != 8 && value != 24 && value != 32) {
        return kGpInvalidParameter;
    }
    options.colorDepth = value;
    return kGpOk;
}

GpStatus ReadSaveFlag(const PictureFormat& format, std::uint32_t value, SaveOptions& options)
{
    // A multi-page TIFF adds pages, an animated GIF frames in time.
    const bool inTime = format.facts.frameDimension == kFrameDimensionTime;
    // Only the format's own dimension passes: for a GIF the page flag drops to the switch and is
    // refused.
    if (value == (inTime ? kEncoderValueFrameDimensionTime : kEncoderValueFrameDimensionPage)) {
        options.saveFlag = inTime ? SaveFlag::Time : SaveFlag::Page;
        return kGpOk;
    }
    switch (value) {
        case kEncoderValueMultiFrame:
            options.saveFlag = SaveFlag::MultiFrame;
            return kGpOk;
        case kEncoderValueFlush:
            options.saveFlag = SaveFlag::Flush;
            return kGpOk;
        case kEncoderValueLastFrame:
            options.saveFlag = SaveFlag::LastFrame;
            return kGpOk;
        default:
            return kGpInvalidParameter;
    }
}

const PictureFormat* FindEncoder(const Guid& clsid)
{
    for (const PictureFormat& format : kPictureFormats) {
        // Unwritten formats have an all-zero class id, so without the second test a zero id would
        // find ICO.
        if (format.encoder.clsid == clsid && clsid != Guid{}) {
            return &format;
        }
    }
    return nullptr;
}

GpStatus ReadSaveOptions(const PictureFormat& format, const std::vector<PassedParameter>& parameters,
                         SaveOptions& options)
{
    // A repeated category overwrites the earlier value, and an error keeps what earlier parameters
    // have set.
    for (const PassedParameter& parameter : parameters) {
        if (parameter.numberOfValues != 0 && parameter.value == nullptr) {
            return kGpInvalidParameter;
        }
        const ParameterDescription* description = DescriptionOf(format, parameter.category);
        if (description == nullptr) {
            return kGpInvalidParameter;
        }
        // Tested before OneLong, since a quantisation table holds shorts and would otherwise give
        // kGpInvalidParameter.
        if (description->read == nullptr) {
            return kGpNotImplemented;
        }
        if (!OneLong(parameter)) {
            return kGpInvalidParameter;
        }
        if (const GpStatus status = description->read(format, Number(parameter), options); status != kGpOk) {
            return status;
        }
    }
    return kGpOk;
}

}  // namespace quorrin
