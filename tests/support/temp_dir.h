#pragma once
// A fresh folder for one test, removed with everything in it when the object goes away.

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder as a text, without a trailing separator.
    std::string Text() const { return path_.string(); }
    // Writes a file (making missing folders) and returns its full path.
    std::string WriteFile(std::string_view relative, std::string_view content) const;

private:
    std::filesystem::path path_;
};

// Sets a file's last-write (and last-access) time to a local date and time; throws when it cannot.
void SetLocalLastWriteTime(const std::string& path, int year, int month, int day, int hour, int minute, int second);

// Bytes that differ from one to the next (from `seed` on), so that a shifted, partial or changed copy shows.
std::string PatternedBytes(std::size_t size, char seed);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Every path below folder (hidden ones and folders included), relative to it: shows stray temporary files.
std::set<std::string> Listing(const std::filesystem::path& folder);
// Every file (not folder) below folder, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::filesystem::path& folder);

}  // namespace quorrin::testing
