#pragma once
// A fresh folder for one test, removed with everything in it when the object goes away.

#include <filesystem>
#include <string>
#include <string_view>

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

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace quorrin::testing
