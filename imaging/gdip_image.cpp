#include "imaging/gdip_image.h"

#include <algorithm>
#include <atomic>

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

}  // namespace

GdipImage::GdipImage() : stream_(new HGlobalStream) {}

GdipImage::~GdipImage()
{
    Dispose();
    stream_->Release();
    delete stream_;
}

void GdipImage::SetNativeImage(GpImage* image) { image_ = image; }

bool GdipImage::LoadFile(const std::string& path, bool useIcm)
{
    if (image_ != nullptr) {
        Dispose();
    }
    const std::u16string wide = TextToWide(path);
    GpImage* loaded = nullptr;
    const GpStatus status =
        useIcm ? GdipLoadImageFromFileICM(wide.c_str(), &loaded) : GdipLoadImageFromFile(wide.c_str(), &loaded);
    Record(status);
    SetNativeImage(loaded);  // null when the load failed
    return status == kGpOk;
}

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

}  // namespace quorrin
