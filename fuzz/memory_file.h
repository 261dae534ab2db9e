#pragma once
// A file in memory with a path, so that code which reads files by name can be fed bytes without touching a disk.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorrin::fuzz {

class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the file's content; every later open by path sees exactly these bytes.
    void Fill(const std::uint8_t* data, std::size_t size);
    // A path that opens the file (a regular file, readable any number of times).
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace quorrin::fuzz
