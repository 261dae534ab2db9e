#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace quorrin {

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0) {
        const int saved = errno;
        close(fd_);
        errno = saved;
    }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        FileDescriptor old(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::size_t MemoryPageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

FileDescriptor OpenForReading(const std::string& path, bool noFollow)
{
    if (path.empty() || path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return FileDescriptor();
    }
    return FileDescriptor(
        open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0)));
}

bool ReadOnlyMapping::Map(const FileDescriptor& file, std::size_t size)
{
    Release();
    if (size == 0) {
        errno = EINVAL;
        return false;
    }
    // Zero pages reserved behind the file's pages, so that zero bytes follow the file's even when it ends on a page
    // end (the kernel fills the rest of the file's last page with zeros).
    const std::size_t page = MemoryPageSize();
    if (size > std::numeric_limits<std::size_t>::max() - 2 * page) {
        errno = ENOMEM;
        return false;
    }
    const std::size_t length = (size / page + 1) * page;
    void* reserved = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) {
        return false;
    }
    if (mmap(reserved, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, file.Get(), 0) == MAP_FAILED) {
        const int saved = errno;
        munmap(reserved, length);
        errno = saved;
        return false;
    }
    data_ = static_cast<std::uint8_t*>(reserved);
    size_ = length;
    return true;
}

void ReadOnlyMapping::Release() noexcept
{
    if (data_ != nullptr) {
        const int saved = errno;
        munmap(data_, size_);
        errno = saved;
        data_ = nullptr;
        size_ = 0;
    }
}

namespace {

// Reads by readSome(done) (the count of bytes it got, 0 at the end, -1 on an error) until `size` bytes or the end,
// resuming after interruptions.
template <typename ReadSome>
std::int64_t ReadWhole(std::size_t size, ReadSome readSome)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = readSome(done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace

std::int64_t ReadUpTo(const FileDescriptor& file, char* data, std::size_t size)
{
    return ReadWhole(size, [&](std::size_t done) { return read(file.Get(), data + done, size - done); });
}

std::int64_t ReadUpToAt(const FileDescriptor& file, std::uint64_t offset, char* data, std::size_t size)
{
    constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > kLargestOffset || size > kLargestOffset - offset) {
        errno = EINVAL;
        return -1;
    }
    if (const int fault = detail::InjectedReadFault(offset, size); fault != 0) {
        errno = fault;
        return -1;
    }
    return ReadWhole(size, [&](std::size_t done) {
        return pread(file.Get(), data + done, size - done, static_cast<off_t>(offset + done));
    });
}

}  // namespace quorrin
