/*
 * Makes the whole encoded picture available again by one of two routes. A picture with a stream
 * yields a view of the stream's memory block, without a copy; one without a stream is read from
 * its path into a buffer that the result owns. Both routes check the memory limit before they hand
 * out or allocate bytes, and a failure leaves the result empty.
 */
#include "imaging/picture/encoded_picture.h"

#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#include <cerrno>
#include <new>

namespace quorrin {

GpStatus ReadEncodedPicture(const GpImage& picture, EncodedPicture& encoded) noexcept
{
    encoded = {};
    if (picture.stream != nullptr) {
        GlobalMemory* block = nullptr;
        if (!GetHGlobalFromStream(picture.stream, &block)) {
            return kGpWin32Error;
        }
        const std::size_t size = GlobalSize(block);
        if (size > PictureMemoryLimit()) {
            return kGpOutOfMemory;
        }
        encoded.bytes = {GlobalLock(block), size};
        GlobalUnlock(block);
        return kGpOk;
    }
    const FileDescriptor file = OpenForReading(picture.path);
    if (!file.IsOpen()) {
        return errno == ENOENT || errno == ENOTDIR ? kGpFileNotFound
               : errno == EACCES                   ? kGpAccessDenied
                                                   : kGpWin32Error;
    }
    FileStatus info;
    // The status comes from the open descriptor, not the path, so the identity check and the read
    // concern the same file even if the path is replaced meanwhile.
    if (!StatusOfOpenFile(file, info)) {
        return kGpWin32Error;
    }
    const FileIdentity identity{info.device, info.inode, info.size,
                                info.lastWriteSeconds * 1000000000 + info.lastWriteNanoseconds};
    if (identity != picture.identity) {
        return kGpFileNotFound;  // another file than the one whose metadata was read
    }
    if (static_cast<std::uint64_t>(info.size) > PictureMemoryLimit()) {
        return kGpOutOfMemory;
    }
    const auto size = static_cast<std::size_t>(info.size);
    encoded.storage.reset(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
    if (encoded.storage == nullptr) {
        return kGpOutOfMemory;
    }
    // A file that shrank after its status was taken gives fewer bytes and fails here, as a partial
    // picture must not pass for a whole one.
    if (ReadUpTo(file, reinterpret_cast<char*>(encoded.storage.get()), size) != static_cast<std::int64_t>(size)) {
        encoded.storage.reset();
        return kGpWin32Error;
    }
    encoded.bytes = {encoded.storage.get(), size};
    return kGpOk;
}

}  // namespace quorrin
