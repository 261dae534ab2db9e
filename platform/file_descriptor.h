#pragma once
// An open file of the operating system, closed when the object goes. The one place where the other layers get
// hold of a raw file descriptor.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorrin {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    // Closes the descriptor; errno stays as it was, so that a failure's cause survives the clean-up.
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Hands the descriptor over to the caller, who closes it (to see whether the close succeeded).
    int Release() noexcept
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// A read-only view of the first bytes of an open file, released when the object goes. The view stays valid after
// the descriptor is closed. Zero bytes follow the viewed bytes up to the next page end: at least one, a whole page
// when the view ends on a page end (parsers that read a string up to its NUL stop there).
class ReadOnlyMapping {
public:
    ReadOnlyMapping() = default;
    ~ReadOnlyMapping() { Release(); }
    ReadOnlyMapping(const ReadOnlyMapping&) = delete;
    ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;

    // Maps `size` bytes of the file from its start, releasing any earlier view; false with errno set on failure
    // (a size of 0 cannot be mapped).
    bool Map(const FileDescriptor& file, std::size_t size);
    void Release() noexcept;
    // The mapped bytes; null when nothing is mapped. Writing to them is a fault.
    std::uint8_t* Data() const { return data_; }
    // The errno of a page of the view that could not be read since it was mapped (a failing sector of a card, a
    // file that another program cut short), 0 while every page read. Such a page reads as zeros instead of ending
    // the process, so a caller that got a result from the bytes asks this before trusting it.
    int Failure() const;

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    int guard_ = -1;  // where the view is known to the handler of failed page reads
};

// The size of a memory page, the unit of a mapping.
std::size_t MemoryPageSize();

// Opens a file for reading, never blocking (a FIFO without a writer cannot hang the caller) and never following
// a link in its last component when noFollow. Not open on failure, with errno set.
FileDescriptor OpenForReading(const std::string& path, bool noFollow = false);

// Reads up to size bytes, resuming after interruptions, until size bytes or the end; -1 on a read error.
std::int64_t ReadUpTo(const FileDescriptor& file, char* data, std::size_t size);

// As ReadUpTo, from `offset` on, leaving the read position as it was; -1 on a read error or an offset too large
// for the system.
std::int64_t ReadUpToAt(const FileDescriptor& file, std::uint64_t offset, char* data, std::size_t size);

// Whether two files hold the same bytes.
enum class ContentMatch {
    Same,
    Differs,
    Unreadable,  // a read failed (errno set)
};

// Compares two open files byte for byte from their starts, whatever their read positions (which stay as they were).
// `size` is the size the caller found both to have: the reads go one byte past it, so that a file that grew since is
// found to differ. Stops at the first difference.
ContentMatch CompareFileContents(const FileDescriptor& a, const FileDescriptor& b, std::int64_t size);

namespace detail {

// For tests of a disk that fails in the middle of a file (a bad sector, a card pulled out while it is read): called
// by ReadUpToAt before it reads `size` bytes at `offset`; a result other than 0 fails that read, with the result as
// errno. Null for none.
using ReadFaultHook = int (*)(std::uint64_t offset, std::size_t size);
void SetReadFaultHook(ReadFaultHook hook);
// The fault the hook gives for a read, 0 for none (and where no hook is set).
int InjectedReadFault(std::uint64_t offset, std::size_t size);

}  // namespace detail

}  // namespace quorrin
