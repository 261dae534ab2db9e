#pragma once
// What the Windows versions of the platform's calls share: UTF-8 texts to and from the system's UTF-16, the
// system's form of a path (long paths included), its errors as the error numbers the rest of the program reads,
// and its file times as seconds and nanoseconds since 1970.

#include <windows.h>

#include <cstdint>
#include <string>

namespace quorrin::windows {

// UTF-8 to UTF-16; false (errno EILSEQ) for bytes that are no UTF-8.
bool WideFromUtf8(const std::string& text, std::wstring& wide);
// UTF-16 to UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string Utf8FromWide(const wchar_t* wide, std::size_t length);
inline std::string Utf8FromWide(const std::wstring& wide) { return Utf8FromWide(wide.data(), wide.size()); }

// The form in which a path of ours ("/" or "\" separated, UTF-8, relative or absolute) is passed to the system's
// file calls: absolute, "\" separated and, for a drive or a network path, with the "\\?\" prefix that lifts the
// 260-character limit (and the system's quiet trimming of trailing dots and blanks). False, with errno set, for an
// empty path, one with a NUL or one that is no UTF-8.
bool SystemPath(const std::string& path, std::wstring& wide);

// The program's own form of a system path: UTF-8, "/" separated, without the long-path prefix.
std::string ProgramPath(std::wstring path);

// Sets errno from the system's error code (GetLastError() by default) and returns false, for `return Fail();`.
bool Fail(DWORD error = GetLastError());
// The error number that stands for a system error code.
int ErrnoOf(DWORD error);

// File times (100 ns since 1601 UTC) and POSIX seconds with nanoseconds, each way.
void SplitFileTime(const FILETIME& time, std::int64_t& seconds, std::int64_t& nanoseconds);
FILETIME FileTimeOf(std::int64_t seconds, std::int64_t nanoseconds);

// A handle closed when the object goes; the last error survives the close.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Closes now; whether the close succeeded.
    bool Close()
    {
        if (!IsOpen()) {
            return true;
        }
        const DWORD saved = GetLastError();
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        if (closed) {
            SetLastError(saved);
        }
        return closed;
    }

private:
    HANDLE handle_;
};

}  // namespace quorrin::windows
