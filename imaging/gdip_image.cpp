#include "imaging/gdip_image.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "imaging/guid_text.h"
#include "imaging/hglobal_stream.h"
#include "imaging/image_library.h"
#include "imaging/wide_text.h"

namespace quorrin {

namespace {

std::atomic<std::int32_t> lastStatus{kGpOk};

// Stores a library call's status for LastStatus and tells whether it succeeded.
bool Record(GpStatus status)
{
    lastStatus.store(status);
    return status == kGpOk;
}

std::uint32_t LittleEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    }
    return value;
}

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
    explicit ParameterBlock(const EncoderParameterList* list)
    {
        if (list == nullptr) {
            valid_ = true;
            return;
        }
        if (list->count > list->items.size()) {
            return;
        }
        storage_.resize((offsetof(EncoderParameters, Parameter) + list->count * sizeof(EncoderParameter) + 7) / 8);
        auto* bytes = reinterpret_cast<std::uint8_t*>(storage_.data());
        std::memcpy(bytes, &list->count, sizeof list->count);
        for (std::uint32_t i = 0; i < list->count; ++i) {
            const EncoderParameterRecord& item = list->items[i];
            const std::size_t unit = ValueUnit(item.valueType);
            if (item.numberOfValues != 0 && (unit == 0 || item.value.size() / unit < item.numberOfValues)) {
                return;
            }
            EncoderParameter entry{};
            entry.Guid = TextToGuid(item.guid);
            entry.NumberOfValues = item.numberOfValues;
            entry.Type = item.valueType;
            entry.Value = item.value.empty() ? nullptr : const_cast<std::uint8_t*>(item.value.data());
            std::memcpy(bytes + offsetof(EncoderParameters, Parameter) + i * sizeof(EncoderParameter), &entry,
                        sizeof entry);
        }
        block_ = reinterpret_cast<const EncoderParameters*>(bytes);
        valid_ = true;
    }
    bool Valid() const { return valid_; }
    const EncoderParameters* Get() const { return block_; }

private:
    std::vector<std::uint64_t> storage_;
    const EncoderParameters* block_ = nullptr;
    bool valid_ = false;
};

Guid EncoderFor(const std::string& formatId)
{
    return TextToGuid(FindEncoderClsid(formatId.empty() ? kPngFormatId : formatId));
}

}  // namespace

std::uint32_t GetImageEncoders(std::vector<ImageCodecRecord>& list)
{
    std::uint32_t count = 0;
    std::uint32_t size = 0;
    if (!Record(GdipGetImageEncodersSize(&count, &size))) {
        return 0;
    }
    list.assign(count, ImageCodecRecord{});
    std::vector<std::uint64_t> buffer((size + 7) / 8, 0);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    Record(GdipGetImageEncoders(count, size, codecs));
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

GdipImage::GdipImage() : stream_(new HGlobalStream) {}

GdipImage::~GdipImage()
{
    Dispose();
    stream_->Release();
    delete stream_;
}

void GdipImage::SetNativeImage(GpImage* image) { image_ = image; }

bool GdipImage::LoadFile(const std::string& path, bool useIcm) { return LoadFileW(TextToWide(path).c_str(), useIcm); }

bool GdipImage::GetPropertyItem(std::int32_t id, PropertyItemRecord& record)
{
    const auto propId = static_cast<std::uint32_t>(id);
    std::uint32_t size = 0;
    if (!Record(GdipGetPropertyItemSize(image_, propId, &size))) {
        return false;
    }
    std::vector<std::uint8_t> buffer(size, 0);
    // The fetch's status is only reported: a failed fetch leaves the zero buffer, which reads as an empty item.
    const bool fetched = Record(GdipGetPropertyItem(image_, propId, size, buffer.data()));
    record.id = LittleEndian32(buffer, 0);
    record.length = LittleEndian32(buffer, 4);
    record.type = LittleEndian32(buffer, 8);
    const std::size_t start = std::min<std::size_t>(kPropertyItemHeaderSize, buffer.size());
    const std::size_t count = std::min<std::size_t>(record.length, buffer.size() - start);
    record.value.assign(buffer.begin() + static_cast<std::ptrdiff_t>(start),
                        buffer.begin() + static_cast<std::ptrdiff_t>(start + count));
    return fetched;
}

bool GdipImage::Dispose()
{
    if (image_ == nullptr) {
        return false;
    }
    const bool disposed = Record(GdipDisposeImage(image_));
    // A picture loaded from memory reads its bytes until it is freed, so the stream goes after it.
    stream_->Release();
    SetNativeImage(nullptr);
    return disposed;
}

std::int32_t GdipImage::LastStatus() { return lastStatus.load(); }

void* GdipImage::Alloc(std::uint32_t size) { return GdipAlloc(size); }

void GdipImage::Free(void* address) { GdipFree(address); }

bool GdipImage::SaveFile(const std::string& path, const std::string& formatId, const EncoderParameterList* parameters)
{
    return SaveFileW(TextToWide(path).c_str(), formatId, parameters);
}

bool GdipImage::SaveFileW(const char16_t* path, const std::string& formatId, const EncoderParameterList* parameters)
{
    const Guid clsid = EncoderFor(formatId);
    const ParameterBlock block(parameters);
    if (!block.Valid()) {
        return Record(kGpInvalidParameter);
    }
    return Record(GdipSaveImageToFile(image_, path, &clsid, block.Get()));
}

std::vector<std::uint8_t> GdipImage::SaveBytes(const std::string& formatId, const EncoderParameterList* parameters)
{
    const Guid clsid = EncoderFor(formatId);
    const ParameterBlock block(parameters);
    if (!block.Valid()) {
        Record(kGpInvalidParameter);
        return {};
    }
    HGlobalStream temporary;
    temporary.CreateFromBytes();
    Record(GdipSaveImageToStream(image_, temporary.GetStream(), &clsid, block.Get()));
    return temporary.ToBytes();
}

bool GdipImage::SaveAdd(const EncoderParameterList& parameters)
{
    const ParameterBlock block(&parameters);
    return Record(block.Valid() ? GdipSaveAdd(image_, block.Get()) : kGpInvalidParameter);
}

bool GdipImage::SaveAddImage(GdipImage& other, const EncoderParameterList& parameters)
{
    const ParameterBlock block(&parameters);
    return Record(block.Valid() ? GdipSaveAddImage(image_, other.GetNativeImage(), block.Get()) : kGpInvalidParameter);
}

bool GdipImage::GetEncoderParameterList(const std::string& formatId, EncoderParameterList& list)
{
    const Guid clsid = TextToGuid(FindEncoderClsid(formatId));
    std::uint32_t size = 0;
    if (!Record(GdipGetEncoderParameterListSize(image_, &clsid, &size))) {
        return false;
    }
    std::vector<std::uint64_t> buffer((size + 7) / 8, 0);
    auto* block = reinterpret_cast<EncoderParameters*>(buffer.data());
    if (!Record(GdipGetEncoderParameterList(image_, &clsid, size, block))) {
        return false;
    }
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
            item.value.assign(values, values + std::size_t{entry->NumberOfValues} * ValueUnit(entry->Type));
        }
    }
    return LastStatus() == kGpOk;
}

std::string GdipImage::GetRawFormat()
{
    Guid format;
    return Record(GdipGetImageRawFormat(image_, &format)) ? GuidToText(format) : std::string();
}

ImageBounds GdipImage::GetBounds(std::int32_t& unit)
{
    RectF bounds{};
    if (!Record(GdipGetImageBounds(image_, &bounds, &unit))) {
        return {};
    }
    return {bounds.X, bounds.Y, bounds.Width, bounds.Height};
}

ImageSize GdipImage::GetDimension()
{
    ImageSize size;
    if (!Record(GdipGetImageDimension(image_, &size.width, &size.height))) {
        return {};
    }
    return size;
}

std::int32_t GdipImage::GetImageType()
{
    std::int32_t type = 0;
    return Record(GdipGetImageType(image_, &type)) ? type : 0;
}

std::int32_t GdipImage::GetWidth()
{
    std::uint32_t width = 0;
    return Record(GdipGetImageWidth(image_, &width)) ? static_cast<std::int32_t>(width) : 0;
}

std::int32_t GdipImage::GetHeight()
{
    std::uint32_t height = 0;
    return Record(GdipGetImageHeight(image_, &height)) ? static_cast<std::int32_t>(height) : 0;
}

float GdipImage::GetHorizontalResolution()
{
    float resolution = 0;
    return Record(GdipGetImageHorizontalResolution(image_, &resolution)) ? resolution : 0;
}

float GdipImage::GetVerticalResolution()
{
    float resolution = 0;
    return Record(GdipGetImageVerticalResolution(image_, &resolution)) ? resolution : 0;
}

std::int32_t GdipImage::GetFlags()
{
    std::uint32_t flags = 0;
    return Record(GdipGetImageFlags(image_, &flags)) ? static_cast<std::int32_t>(flags) : 0;
}

std::int32_t GdipImage::GetPixelFormat()
{
    PixelFormat format = 0;
    return Record(GdipGetImagePixelFormat(image_, &format)) ? format : 0;
}

bool GdipImage::GetFrameDimensions(std::vector<std::string>& dimensions)
{
    std::uint32_t count = 0;
    if (!Record(GdipImageGetFrameDimensionsCount(image_, &count))) {
        return false;
    }
    std::vector<Guid> ids(count);
    const bool listed = Record(GdipImageGetFrameDimensionsList(image_, ids.data(), count));
    dimensions.clear();
    for (const Guid& id : ids) {
        dimensions.push_back(GuidToText(id));
    }
    return listed;
}

std::uint32_t GdipImage::GetFrameCount(const std::string& dimensionId)
{
    const Guid dimension = TextToGuid(dimensionId);
    std::uint32_t count = 0;
    return Record(GdipImageGetFrameCount(image_, &dimension, &count)) ? count : 0;
}

bool GdipImage::SelectActiveFrame(const std::string& dimensionId, std::uint32_t index)
{
    const Guid dimension = TextToGuid(dimensionId);
    return Record(GdipImageSelectActiveFrame(image_, &dimension, index));
}

std::uint32_t GdipImage::GetPropertyIdList(std::vector<std::uint32_t>& ids)
{
    std::uint32_t count = 0;
    if (!Record(GdipGetPropertyCount(image_, &count))) {
        return 0;
    }
    ids.assign(count, 0);
    Record(GdipGetPropertyIdList(image_, count, ids.data()));
    return count;
}

bool GdipImage::Clone(GdipImage& target)
{
    GpImage* copy = nullptr;
    const bool cloned = Record(GdipCloneImage(image_, &copy));
    target.SetNativeImage(copy);
    return cloned;
}

bool GdipImage::GetThumbnail(std::uint32_t width, std::uint32_t height, GdipImage& target)
{
    GpImage* thumbnail = nullptr;
    const bool made = Record(GdipGetImageThumbnail(image_, width, height, &thumbnail, nullptr, nullptr));
    target.SetNativeImage(thumbnail);
    return made;
}

bool GdipImage::GetFrameDelays(std::vector<std::uint32_t>& delays)
{
    PropertyItemRecord record;
    if (!GetPropertyItem(static_cast<std::int32_t>(kPropertyTagFrameDelay), record)) {
        return false;
    }
    delays.assign(record.length / 4, 0);
    for (std::size_t i = 0; i < delays.size(); ++i) {
        delays[i] = LittleEndian32(record.value, 4 * i);
    }
    return true;
}

bool GdipImage::SetPropertyItem(const PropertyItemRecord& record)
{
    if (record.length != record.value.size() || record.type > 0xFFFF) {
        return Record(kGpInvalidParameter);  // the library would read past the value, or see another type
    }
    const PropertyItem item{record.id, record.length, static_cast<std::uint16_t>(record.type),
                            record.value.empty() ? nullptr : record.value.data()};
    return Record(GdipSetPropertyItem(image_, &item));
}

bool GdipImage::RemovePropertyItem(std::int32_t id)
{
    return Record(GdipRemovePropertyItem(image_, static_cast<std::uint32_t>(id)));
}

bool GdipImage::RotateFlip(std::int32_t rotateFlipType) { return Record(GdipImageRotateFlip(image_, rotateFlipType)); }

bool GdipImage::GetPalette(PaletteRecord& palette)
{
    std::int32_t size = 0;
    if (!Record(GdipGetImagePaletteSize(image_, &size))) {
        return false;
    }
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(size) / 4 + 1, 0);
    auto* library = reinterpret_cast<ColorPalette*>(buffer.data());
    if (!Record(GdipGetImagePalette(image_, library, size))) {
        return false;
    }
    palette.flags = buffer[0];
    palette.count = buffer[1];
    const std::size_t available = static_cast<std::size_t>(size) / 4 - 2;
    palette.entries.assign(buffer.begin() + 2, buffer.begin() + 2 + std::min<std::size_t>(palette.count, available));
    return true;
}

bool GdipImage::SetPalette(const PaletteRecord& palette)
{
    if (palette.count > palette.entries.size()) {
        return Record(kGpInvalidParameter);
    }
    std::vector<std::uint32_t> buffer(2 + std::max<std::size_t>(palette.count, 1), 0);
    buffer[0] = palette.flags;
    buffer[1] = palette.count;
    std::copy(palette.entries.begin(), palette.entries.begin() + palette.count, buffer.begin() + 2);
    return Record(GdipSetImagePalette(image_, reinterpret_cast<const ColorPalette*>(buffer.data())));
}

bool GdipImage::LoadFileW(const char16_t* path, bool useIcm)
{
    if (image_ != nullptr) {
        Dispose();
    }
    GpImage* loaded = nullptr;
    const GpStatus status = useIcm ? GdipLoadImageFromFileICM(path, &loaded) : GdipLoadImageFromFile(path, &loaded);
    Record(status);
    SetNativeImage(loaded);
    return status == kGpOk;
}

bool GdipImage::LoadOpenFile(const std::string& path, const FileDescriptor& file, const FileStatus& fileStatus)
{
    if (image_ != nullptr) {
        Dispose();
    }
    GpImage* loaded = nullptr;
    const GpStatus status = LoadImageFromOpenFile(path, file, fileStatus, &loaded);
    Record(status);
    SetNativeImage(loaded);
    return status == kGpOk;
}

bool GdipImage::LoadBytes(const std::vector<std::uint8_t>& data, bool useIcm)
{
    if (image_ != nullptr) {
        Dispose();
    }
    stream_->CreateFromBytes(data);
    GpImage* loaded = nullptr;
    const GpStatus status = useIcm ? GdipLoadImageFromStreamICM(stream_->GetStream(), &loaded)
                                   : GdipLoadImageFromStream(stream_->GetStream(), &loaded);
    Record(status);
    SetNativeImage(loaded);
    return status == kGpOk;
}

}  // namespace quorrin
