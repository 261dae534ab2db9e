/*
 * Saves the held picture to a file or to memory, continues or ends multi-page saves, and lists the
 * encoders with their parameters. A save turns the format id into an encoder's class id by
 * searching the installed encoders, packs the caller's parameters into the library's block layout,
 * and then makes the library call. A parameter list that does not hold together is refused before
 * that call, with the status recorded as if the library had refused it. The encoder search records
 * statuses of its own, so the save's status has to be recorded after it.
 */
#include "imaging/gdip_image.h"

#include <cstring>

#include "imaging/gdip_image_status_p.h"
#include "imaging/hglobal_stream.h"
#include "imaging/library/guid_text.h"
#include "imaging/library/image_library.h"
#include "imaging/library/wide_text.h"

// The image object's saves and the encoder lists.

namespace quorrin {

namespace {

// The library's identifier of the PNG format, the one format id the object itself stores.
constexpr const char* kPngFormatId = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";

// Bytes of one value of an encoder parameter value type; 0 for types without a defined size.
std::size_t ValueUnit(std::uint32_t type)
{
    switch (type) {
        case kEncoderParameterValueTypeByte:
        case kEncoderParameterValueTypeASCII:
        case kEncoderParameterValueTypeUndefined:
            return 1;
        case kEncoderParameterValueTypeShort:
            return 2;
        case kEncoderParameterValueTypeLong:
            return 4;
        case kEncoderParameterValueTypeRational:
        case kEncoderParameterValueTypeLongRange:
            return 8;
        case kEncoderParameterValueTypeRationalRange:
            return 16;
        default:
            return 0;
    }
}

// The library's parameter block made from a list: Count, then one entry per item pointing at the item's value
// bytes. Null (and no block) when the list cannot be passed safely: a count larger than the items, or an item whose
// bytes are fewer than its number of values needs.
class ParameterBlock {
public:
    // Any early return after the null case leaves valid_ false and block_ null. A null list is
    // valid and also gives a null block, so callers must ask Valid and cannot tell a refusal from
    // Get. The entries point into the list's own value vectors, so the list must stay alive and
    // unchanged while the block is in use.
    explicit ParameterBlock(const EncoderParameterList* list)
    {
        if (list == nullptr) {
            valid_ = true;
            return;
        }
        if (list->count > list->items.size()) {
            return;
        }
        // Rounds the byte size up to whole 64-bit words: 20 bytes become (20 + 7) / 8 = 3 words.
        // Sizing once up front matters, because the pointer taken next would dangle after another
        // resize.
        storage_.resize((offsetof(EncoderParameters, Parameter) + list->count * sizeof(EncoderParameter) + 7) / 8);
        auto* bytes = reinterpret_cast<std::uint8_t*>(storage_.data());
        std::memcpy(bytes, &list->count, sizeof list->count);
        for (std::uint32_t i = 0; i < list->count; ++i) {
            const EncoderParameterRecord& item = list->items[i];
            const std::size_t unit = ValueUnit(item.valueType);
            // Dividing instead of multiplying keeps a huge number of values from overflowing the
            // check. Three Long values need 12 bytes; with 11 bytes, 11 / 4 = 2 is less than 3 and
            // the list is refused. An item with no values passes whatever its type, and a type of
            // unknown size passes only that way.
            if (item.numberOfValues != 0 && (unit == 0 || item.value.size() / unit < item.numberOfValues)) {
                return;
            }
            EncoderParameter entry{};
            entry.Guid = TextToGuid(item.guid);
            entry.NumberOfValues = item.numberOfValues;
            entry.Type = item.valueType;
            // The library's field is not const, hence the cast; the bytes are not copied.
            entry.Value = item.value.empty() ? nullptr : const_cast<std::uint8_t*>(item.value.data());
            std::memcpy(bytes + offsetof(EncoderParameters, Parameter) + i * sizeof(EncoderParameter), &entry,
                        sizeof entry);
        }
        // Published only after the last item has passed, so a half-filled block is never handed
        // out.
        block_ = reinterpret_cast<const EncoderParameters*>(bytes);
        valid_ = true;
    }
    bool Valid() const { return valid_; }
    const EncoderParameters* Get() const { return block_; }

private:
    // Words of 64 bits align the block for the pointers inside its entries. block_ points into
    // this storage, so a copied object would still refer to the original's.
    std::vector<std::uint64_t> storage_;
    const EncoderParameters* block_ = nullptr;
    bool valid_ = false;
};

// Only an empty format id falls back to PNG. One that no encoder matches gives an empty class id
// text, and the library call that receives the result decides what happens.
Guid EncoderFor(const std::string& formatId)
{
    return TextToGuid(FindEncoderClsid(formatId.empty() ? kPngFormatId : formatId));
}

}  // namespace

std::uint32_t GetImageEncoders(std::vector<ImageCodecRecord>& list)
{
    std::uint32_t count = 0;
    std::uint32_t size = 0;
    if (!RecordStatus(GdipGetImageEncodersSize(&count, &size))) {
        return 0;
    }
    list.assign(count, ImageCodecRecord{});
    // Whole 64-bit words again, for the alignment of the pointers in the codec records; the zero
    // fill leaves those pointers null where the library writes nothing.
    std::vector<std::uint64_t> buffer((size + 7) / 8, 0);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    RecordStatus(GdipGetImageEncoders(count, size, codecs));
    // Stops as soon as the reported size no longer holds a complete record, so an entry is not
    // read past the buffer. Text and signatures are copied into the caller's records because the
    // buffer ends with this function.
    for (std::uint32_t i = 0; i < count && size >= (i + 1) * sizeof(ImageCodecInfo); ++i) {
        const ImageCodecInfo& codec = codecs[i];
        ImageCodecRecord& record = list[i];
        record.classId = GuidToText(codec.Clsid);
        record.formatId = GuidToText(codec.FormatID);
        record.codecName = WideToText(codec.CodecName);
        record.dllName = WideToText(codec.DllName);
        record.formatDescription = WideToText(codec.FormatDescription);
        record.filenameExtension = WideToText(codec.FilenameExtension);
        record.mimeType = WideToText(codec.MimeType);
        record.flags = codec.Flags;
        record.version = codec.Version;
        record.signatureCount = codec.SigCount;
        record.signatureSize = codec.SigSize;
        // Widened before multiplying so that the product is not cut to 32 bits; two signatures of
        // 4 bytes give 8 bytes for the pattern and 8 for the mask.
        const std::size_t signatureBytes = std::size_t{codec.SigCount} * codec.SigSize;
        if (codec.SigPattern != nullptr) {
            record.signaturePattern.assign(codec.SigPattern, codec.SigPattern + signatureBytes);
        }
        if (codec.SigMask != nullptr) {
            record.signatureMask.assign(codec.SigMask, codec.SigMask + signatureBytes);
        }
    }
    return count;
}

// Queries the encoder list anew on each call and so overwrites LastStatus; callers record their
// own result afterwards.
std::string FindEncoderClsid(const std::string& formatId)
{
    std::vector<ImageCodecRecord> encoders;
    GetImageEncoders(encoders);
    for (const ImageCodecRecord& encoder : encoders) {
        if (encoder.formatId == formatId) {
            return encoder.classId;
        }
    }
    return {};
}

bool GdipImage::SaveFile(const std::string& path, const std::string& formatId, const EncoderParameterList* parameters)
{
    // The converted path is a temporary that lives until the end of this full expression, long
    // enough for the call.
    return SaveFileW(TextToWide(path).c_str(), formatId, parameters);
}

bool GdipImage::SaveFileW(const char16_t* path, const std::string& formatId, const EncoderParameterList* parameters)
{
    const Guid clsid = EncoderFor(formatId);
    const ParameterBlock block(parameters);
    if (!block.Valid()) {
        return RecordStatus(kGpInvalidParameter);
    }
    return RecordStatus(GdipSaveImageToFile(image_, path, &clsid, block.Get()));
}

std::vector<std::uint8_t> GdipImage::SaveBytes(const std::string& formatId, const EncoderParameterList* parameters)
{
    const Guid clsid = EncoderFor(formatId);
    const ParameterBlock block(parameters);
    if (!block.Valid()) {
        RecordStatus(kGpInvalidParameter);
        return {};
    }
    HGlobalStream temporary;
    temporary.CreateFromBytes();
    // The outcome is not returned, so callers that must tell a failure from an empty result read
    // LastStatus.
    RecordStatus(GdipSaveImageToStream(image_, temporary.GetStream(), &clsid, block.Get()));
    // Copies the block before the temporary stream is destroyed and gives up its hold on it.
    return temporary.ToBytes();
}

bool GdipImage::SaveAdd(const EncoderParameterList& parameters)
{
    const ParameterBlock block(&parameters);
    // A refused list skips the library call, so a save under way is not touched, and the caller
    // sees InvalidParameter.
    return RecordStatus(block.Valid() ? GdipSaveAdd(image_, block.Get()) : kGpInvalidParameter);
}

bool GdipImage::SaveAddImage(GdipImage& other, const EncoderParameterList& parameters)
{
    const ParameterBlock block(&parameters);
    return RecordStatus(block.Valid() ? GdipSaveAddImage(image_, other.GetNativeImage(), block.Get())
                                      : kGpInvalidParameter);
}

bool GdipImage::AbandonSave() { return RecordStatus(GdipAbandonSave(image_)); }

bool GdipImage::SaveKeepingData(const std::string& path, std::int32_t rotateFlipType, bool trim, ImageSize* saved)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    const bool done =
        RecordStatus(GdipSaveImageKeepingData(image_, TextToWide(path).c_str(), rotateFlipType, trim, &width, &height));
    // The size is handed over only on success, so the caller's record keeps its old contents
    // otherwise. The floats hold whole numbers exactly up to 16,777,216.
    if (done && saved != nullptr) {
        *saved = {static_cast<float>(width), static_cast<float>(height)};
    }
    return done;
}

// Failure gives -1 instead of the 0 used by the other numeric queries.
std::int32_t GdipImage::GetJpegQuality()
{
    std::int32_t quality = -1;
    return RecordStatus(GdipGetImageJpegQuality(image_, &quality)) ? quality : -1;
}

bool GdipImage::GetEncoderParameterList(const std::string& formatId, EncoderParameterList& list)
{
    // Goes past EncoderFor on purpose of its contract: an empty format id is looked up as it is
    // and does not become PNG.
    const Guid clsid = TextToGuid(FindEncoderClsid(formatId));
    std::uint32_t size = 0;
    if (!RecordStatus(GdipGetEncoderParameterListSize(image_, &clsid, &size))) {
        return false;
    }
    std::vector<std::uint64_t> buffer((size + 7) / 8, 0);
    auto* block = reinterpret_cast<EncoderParameters*>(buffer.data());
    if (!RecordStatus(GdipGetEncoderParameterList(image_, &clsid, size, block))) {
        return false;
    }
    // The caller's list is changed only from here on, after both library calls have succeeded.
    list.count = block->Count;
    list.items.assign(list.count, EncoderParameterRecord{});
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const EncoderParameter* entry = ParameterAt(block, i);
        EncoderParameterRecord& item = list.items[i];
        item.guid = GuidToText(entry->Guid);
        item.numberOfValues = entry->NumberOfValues;
        item.valueType = entry->Type;
        if (entry->Value != nullptr) {
            const auto* values = static_cast<const std::uint8_t*>(entry->Value);
            // The values are copied out because the buffer does not outlive this method. Three
            // Short values give 3 x 2 = 6 bytes; a type without a known size gives an empty value
            // but keeps its number of values and type code.
            item.value.assign(values, values + std::size_t{entry->NumberOfValues} * ValueUnit(entry->Type));
        }
    }
    return LastStatus() == kGpOk;
}

}  // namespace quorrin
