/*
 * Turns status-returning library calls into a picture object with bool results. The three load
 * paths dispose of any held picture, then store the new handle, which is null after a failed load,
 * so a failure leaves the object empty. Loading from memory also fills stream_, whose block has to
 * outlive the picture. Statuses go through RecordStatus into one process-wide value, so LastStatus
 * must be read before another call, by whatever object, replaces it.
 */
#include "imaging/gdip_image.h"

#include <algorithm>
#include <atomic>

#include "imaging/gdip_image_status_p.h"
#include "imaging/hglobal_stream.h"
#include "imaging/library/image_library.h"
#include "imaging/library/wide_text.h"

// The image object's loading, property items and disposal. Its pixel operations are in gdip_image_pixels.cpp and
// its saves in gdip_image_saving.cpp, so that a program that only reads metadata needs none of the pixel code.

namespace quorrin {

namespace {

// Atomic because objects on different threads may store to it at once; a thread can still read a
// status that another thread's call left.
std::atomic<std::int32_t> lastStatus{kGpOk};

// Reads up to four bytes from `at`, lowest first: 2C 01 00 00 gives 300. Bytes beyond the end
// count as zero, so a short or empty buffer is never overrun.
std::uint32_t LittleEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    }
    return value;
}

}  // namespace

bool RecordStatus(GpStatus status)
{
    lastStatus.store(status);
    return status == kGpOk;
}

GdipImage::GdipImage() : stream_(new HGlobalStream) {}

GdipImage::~GdipImage()
{
    Dispose();
    // Dispose returns early without a picture, yet a failed LoadBytes leaves the stream filled. A
    // second Release after a full Dispose does nothing.
    stream_->Release();
    delete stream_;
}

void GdipImage::SetNativeImage(GpImage* image) { image_ = image; }

bool GdipImage::LoadFile(const std::string& path, bool useIcm) { return LoadFileW(TextToWide(path).c_str(), useIcm); }

bool GdipImage::GetPropertyItem(std::int32_t id, PropertyItemRecord& record)
{
    const auto propId = static_cast<std::uint32_t>(id);
    std::uint32_t size = 0;
    if (!RecordStatus(GdipGetPropertyItemSize(image_, propId, &size))) {
        return false;
    }
    std::vector<std::uint8_t> buffer(size, 0);
    // The fetch's status is only reported: a failed fetch leaves the zero buffer, which reads as an empty item.
    const bool fetched = RecordStatus(GdipGetPropertyItem(image_, propId, size, buffer.data()));
    record.id = LittleEndian32(buffer, 0);
    record.length = LittleEndian32(buffer, 4);
    // The type fills only bytes 8-9; bytes 10-11 are zero, so a four-byte read gives the same
    // number.
    record.type = LittleEndian32(buffer, 8);
    // Both limits keep the copy inside the buffer whatever length the item states: with 20 bytes
    // fetched and a stated length of 10, start is 16 and count is 4.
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
    const bool disposed = RecordStatus(GdipDisposeImage(image_));
    // A picture loaded from memory reads its bytes until it is freed, so the stream goes after it.
    stream_->Release();
    // Runs even when disposal failed, so the handle is never disposed of twice.
    SetNativeImage(nullptr);
    return disposed;
}

std::int32_t GdipImage::LastStatus() { return lastStatus.load(); }

void* GdipImage::Alloc(std::uint32_t size) { return GdipAlloc(size); }

void GdipImage::Free(void* address) { GdipFree(address); }

std::string GdipImage::GetFormatName()
{
    const char* name = "";
    return RecordStatus(GetImageFormatName(image_, &name)) ? name : "";
}

std::uint32_t GdipImage::GetPropertyIdList(std::vector<std::uint32_t>& ids)
{
    std::uint32_t count = 0;
    if (!RecordStatus(GdipGetPropertyCount(image_, &count))) {
        return 0;
    }
    ids.assign(count, 0);
    // A failure here shows only in LastStatus: the count is still returned and the entries may be
    // zeros.
    RecordStatus(GdipGetPropertyIdList(image_, count, ids.data()));
    return count;
}

bool GdipImage::GetFrameDelays(std::vector<std::uint32_t>& delays)
{
    PropertyItemRecord record;
    if (!GetPropertyItem(static_cast<std::int32_t>(kPropertyTagFrameDelay), record)) {
        return false;
    }
    // Four bytes make one delay, so 12 bytes give 3 entries and a remainder below four is dropped.
    delays.assign(record.length / 4, 0);
    for (std::size_t i = 0; i < delays.size(); ++i) {
        delays[i] = LittleEndian32(record.value, 4 * i);
    }
    return true;
}

bool GdipImage::SetPropertyItem(const PropertyItemRecord& record)
{
    // The type is narrowed to 16 bits below, where 0x10002 would pass as 2.
    if (record.length != record.value.size() || record.type > 0xFFFF) {
        return RecordStatus(kGpInvalidParameter);  // the library would read past the value, or see another type
    }
    const PropertyItem item{record.id, record.length, static_cast<std::uint16_t>(record.type),
                            record.value.empty() ? nullptr : record.value.data()};
    return RecordStatus(GdipSetPropertyItem(image_, &item));
}

bool GdipImage::RemovePropertyItem(std::int32_t id)
{
    return RecordStatus(GdipRemovePropertyItem(image_, static_cast<std::uint32_t>(id)));
}

bool GdipImage::LoadFileW(const char16_t* path, bool useIcm)
{
    if (image_ != nullptr) {
        Dispose();
    }
    GpImage* loaded = nullptr;
    const GpStatus status = useIcm ? GdipLoadImageFromFileICM(path, &loaded) : GdipLoadImageFromFile(path, &loaded);
    RecordStatus(status);
    SetNativeImage(loaded);
    return status == kGpOk;
}

bool GdipImage::LoadOpenFile(const std::string& path, const FileDescriptor& file, const FileStatus& fileStatus,
                             std::error_code* readError)
{
    if (image_ != nullptr) {
        Dispose();
    }
    GpImage* loaded = nullptr;
    const GpStatus status = LoadImageFromOpenFile(path, file, fileStatus, &loaded, readError);
    RecordStatus(status);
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
    RecordStatus(status);
    SetNativeImage(loaded);
    return status == kGpOk;
}

}  // namespace quorrin
