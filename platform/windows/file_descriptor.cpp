// Open files on Windows: a C runtime descriptor over a handle from CreateFileW, so that the descriptor the rest of
// the program holds is the same small number as on POSIX systems, and closing it closes the handle.
#include "platform/file_descriptor.h"

#include "platform/windows/windows_calls.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <limits>

namespace quorrin {

using windows::Fail;

namespace {

HANDLE HandleOf(const FileDescriptor& file) { return reinterpret_cast<HANDLE>(_get_osfhandle(file.Get())); }

// Reads up to `size` bytes at `offset`, or at the file's position when offset is null; -1 with errno set on an
// error.
std::int64_t ReadSome(HANDLE handle, const std::uint64_t* offset, char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size - done, std::size_t{1} << 30));
        OVERLAPPED at{};
        if (offset != nullptr) {
            const std::uint64_t where = *offset + done;
            at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
            at.OffsetHigh = static_cast<DWORD>(where >> 32);
        }
        DWORD got = 0;
        if (!ReadFile(handle, data + done, ask, &got, offset != nullptr ? &at : nullptr)) {
            if (GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            Fail();
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0) {
        const int saved = errno;
        _close(fd_);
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

std::size_t MemoryPageSize()
{
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize;
}

FileDescriptor OpenForReading(const std::string& path, bool noFollow)
{
    std::wstring wide;
    if (!windows::SystemPath(path, wide)) {
        return FileDescriptor();
    }
    // Others may go on reading, writing, renaming and removing the file while it is read, as on POSIX systems.
    // Folders open too (to be told apart by their status), and with noFollow a link is opened as itself.
    HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail();
        return FileDescriptor();
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return FileDescriptor(fd);
}

// The view is the file's pages mapped where its size leaves room for a zero byte on its last page (the system
// fills the rest of that page with zeros); a file that ends on a page end is read into private pages with a page of
// zeros after them instead. Either way the bytes are read-only.
bool ReadOnlyMapping::Map(const FileDescriptor& file, std::size_t size)
{
    Release();
    if (size == 0) {
        errno = EINVAL;
        return false;
    }
    const std::size_t page = MemoryPageSize();
    if (size > std::numeric_limits<std::size_t>::max() - 2 * page) {
        errno = ENOMEM;
        return false;
    }
    const HANDLE handle = HandleOf(file);
    if (size % page != 0) {
        const windows::Handle section(CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (!section.IsOpen()) {
            return Fail();
        }
        void* view = MapViewOfFile(section.Get(), FILE_MAP_READ, 0, 0, size);
        if (view == nullptr) {
            return Fail();
        }
        data_ = static_cast<std::uint8_t*>(view);
        size_ = size;
        return true;
    }
    const std::size_t length = size + page;
    void* pages = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (pages == nullptr) {
        return Fail();
    }
    const std::uint64_t start = 0;
    DWORD previous = 0;
    if (ReadSome(handle, &start, static_cast<char*>(pages), size) != static_cast<std::int64_t>(size) ||
        !VirtualProtect(pages, length, PAGE_READONLY, &previous)) {
        const int saved = errno != 0 ? errno : EIO;
        VirtualFree(pages, 0, MEM_RELEASE);
        errno = saved;
        return false;
    }
    data_ = static_cast<std::uint8_t*>(pages);
    size_ = length;
    return true;
}

// A page of a mapped view that cannot be read still raises an in-page error here, which ends the process: a
// failing card ends the run instead of failing the one file.
int ReadOnlyMapping::Failure() const { return 0; }

void ReadOnlyMapping::Release() noexcept
{
    if (data_ == nullptr) {
        return;
    }
    const int saved = errno;
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(data_, &region, sizeof region) != 0 && region.Type == MEM_MAPPED) {
        UnmapViewOfFile(data_);
    } else {
        VirtualFree(data_, 0, MEM_RELEASE);
    }
    errno = saved;
    data_ = nullptr;
    size_ = 0;
}

std::int64_t ReadUpTo(const FileDescriptor& file, char* data, std::size_t size)
{
    return ReadSome(HandleOf(file), nullptr, data, size);
}

std::int64_t ReadUpToAt(const FileDescriptor& file, std::uint64_t offset, char* data, std::size_t size)
{
    constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (offset > kLargestOffset || size > kLargestOffset - offset) {
        errno = EINVAL;
        return -1;
    }
    if (const int fault = detail::InjectedReadFault(offset, size); fault != 0) {
        errno = fault;
        return -1;
    }
    // A read at an offset moves a synchronous handle's position: it is put back.
    const HANDLE handle = HandleOf(file);
    LARGE_INTEGER position{};
    const LARGE_INTEGER none{};
    if (!SetFilePointerEx(handle, none, &position, FILE_CURRENT)) {
        Fail();
        return -1;
    }
    const std::int64_t got = ReadSome(handle, &offset, data, size);
    SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    return got;
}

}  // namespace quorrin
