// Paths on Windows: "C:/photos" inside the program, "C:\photos" for people.
#include "platform/path_text.h"

#include "platform/windows/windows_calls.h"

#include <cerrno>

namespace quorrin {

std::string AbsolutePathText(const std::string& path)
{
    std::wstring wide;
    if (!windows::SystemPath(path, wide)) {
        return {};
    }
    std::string text = windows::ProgramPath(std::move(wide));
    // Trailing separators go, but a drive's root keeps its own ("C:/"; "C:" alone names the drive's current folder).
    while (text.size() > 1 && text.back() == '/' && !(text.size() == 3 && text[1] == ':')) {
        text.pop_back();
    }
    return text;
}

std::string NativePathText(const std::string& path)
{
    std::string text = path;
    for (char& c : text) {
        if (c == '/') {
            c = '\\';
        }
    }
    return text;
}

bool MayChangeFolder(const std::string& folder)
{
    std::wstring wide;
    if (!windows::SystemPath(folder, wide)) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return windows::Fail();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::FILE* OpenStreamForWriting(const std::string& path)
{
    std::wstring wide;
    if (!windows::SystemPath(path, wide)) {
        return nullptr;
    }
    // "N": not inherited by programs the process starts.
    return _wfopen(wide.c_str(), L"wbN");
}

}  // namespace quorrin
