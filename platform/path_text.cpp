/*
 * Turns path arguments into the program's absolute form, and holds the POSIX versions of the other
 * path calls, which need little work.
 */
#include "platform/path_text.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quorrin {

std::string AbsolutePathText(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos) {
        errno = path.empty() ? ENOENT : EINVAL;
        return {};
    }
    std::error_code error;
    std::string text = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) {
        errno = error.value();
        return {};
    }
    // lexically_normal keeps one trailing separator, as in "/a/b/.." giving "/a/"; the size test
    // leaves the root "/" whole.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::string NativePathText(const std::string& path) { return path; }

bool MayChangeFolder(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

std::FILE* OpenStreamForWriting(const std::string& path) { return std::fopen(path.c_str(), "wbe"); }

}  // namespace quorrin
