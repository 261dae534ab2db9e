/*
 * Keeps input bytes in an anonymous memfd and names it through /proc/self/fd, so the path leads to
 * it only while the object holds the descriptor open.
 */
#include "fuzz/memory_file.h"

#include "fuzz/fuzz_bodies.h"

#include <sys/mman.h>
#include <unistd.h>

namespace quorrin::fuzz {

MemoryFile::MemoryFile() : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC))
{
    Check(fd_ >= 0, "an in-memory file can be made");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { ::close(fd_); }

void MemoryFile::Fill(const std::uint8_t* data, std::size_t size)
{
    // Without this, a shorter input would keep the tail of a longer one.
    Check(::ftruncate(fd_, 0) == 0, "the in-memory file can be emptied");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        Check(written > 0, "the in-memory file takes the input");
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace quorrin::fuzz
