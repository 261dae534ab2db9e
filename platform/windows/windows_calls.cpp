/*
 * Carries paths, errors and times between the program's conventions and the system's. SystemPath
 * checks a path, widens it through WideFromUtf8 and makes it absolute and prefixed; ProgramPath
 * goes the other way through Utf8FromWide. Failures leave through errno, which Fail fills by way
 * of ErrnoOf. The time functions shift between the 1601 and 1970 epochs with the same two
 * constants.
 */
#include "platform/windows/windows_calls.h"

#include <algorithm>
#include <cerrno>

namespace quorrin::windows {

bool WideFromUtf8(const std::string& text, std::wstring& wide)
{
    wide.clear();
    // The system call treats a length of 0 as an error, so empty text is answered here as a
    // success.
    if (text.empty()) {
        return true;
    }
    // The first call only measures. The length passed in leaves out the terminator, so the result
    // has exactly that many units; the flag makes malformed bytes fail instead of being replaced.
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        errno = EILSEQ;
        return false;
    }
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return true;
}

std::string Utf8FromWide(const wchar_t* wide, std::size_t length)
{
    if (length == 0) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr, nullptr);
    return text;
}

bool SystemPath(const std::string& path, std::wstring& wide)
{
    // The system reads a path up to its first NUL, so one inside the text would silently name
    // another file.
    if (path.empty() || path.find('\0') != std::string::npos) {
        errno = path.empty() ? ENOENT : EINVAL;
        return false;
    }
    std::wstring given;
    if (!WideFromUtf8(path, given)) {
        return false;
    }
    for (wchar_t& c : given) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    // Tested after the slashes are turned, so "//?/C:/a" counts as prefixed too. Such a path skips
    // the resolving below: its "." and ".." stay as they are.
    if (given.starts_with(L"\\\\?\\")) {
        wide = std::move(given);
        return true;
    }
    // Made absolute (against the current folder, "." and ".." resolved) by the system's own rules, then prefixed.
    const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return Fail();
    }
    std::wstring full(needed, L'\0');
    // The measured size counts the terminator, a successful second call does not: "C:\a" gives 5,
    // then 4. A result of 5 or more means the path no longer fits.
    const DWORD length = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return Fail();
    }
    full.resize(length);
    // A trailing separator stays: "C:\photos\" names the folder as "C:\photos" does.
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
        wide = L"\\\\?\\" + full;
    } else if (full.starts_with(L"\\\\") && !full.starts_with(L"\\\\.\\")) {
        // "\\server\share\a" becomes "\\?\UNC\server\share\a". Device paths such as "\\.\C:" fall
        // to the last branch and get no prefix.
        wide = L"\\\\?\\UNC\\" + full.substr(2);
    } else {
        wide = std::move(full);
    }
    return true;
}

std::string ProgramPath(std::wstring path)
{
    // The longer prefix is tested first, since the shorter one matches it too and would leave
    // "UNC\server\share".
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        path = L"\\\\" + path.substr(8);
    } else if (path.starts_with(L"\\\\?\\")) {
        path = path.substr(4);
    }
    std::string text = Utf8FromWide(path);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

namespace {
// A user's disk quota used up (1295), which mingw-w64's headers do not name; a full disk as far as filing goes.
constexpr DWORD kDiskQuotaExceeded = 1295;
}  // namespace

int ErrnoOf(DWORD error)
{
    switch (error) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_NO_MORE_FILES:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kDiskQuotaExceeded:
            return ENOSPC;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_BAD_PATHNAME:
        case ERROR_NEGATIVE_SEEK:
            return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return EOPNOTSUPP;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_BUSY:
        case ERROR_USER_MAPPED_FILE:
            return EBUSY;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        default:
            return EIO;
    }
}

bool Fail(DWORD error)
{
    // The default argument reads the last error at the point of call, so no other system call may
    // come between the failure and this one.
    errno = ErrnoOf(error);
    return false;
}

namespace {
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// 1601-01-01 to 1970-01-01 in 100 ns ticks.
constexpr std::int64_t kEpochDifference = 116'444'736'000'000'000;
}  // namespace

void SplitFileTime(const FILETIME& time, std::int64_t& seconds, std::int64_t& nanoseconds)
{
    const auto ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
        kEpochDifference;
    // Toward the past, as a POSIX time is.
    seconds = ticks / kTicksPerSecond;
    // Division rounds toward zero, so times before 1970 need a step back: -1 tick gives second 0
    // and rest -1, corrected to second -1 and 999,999,900 ns.
    std::int64_t rest = ticks % kTicksPerSecond;
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    nanoseconds = rest * 100;
}

FILETIME FileTimeOf(std::int64_t seconds, std::int64_t nanoseconds)
{
    // Nanoseconds below a full 100 are dropped. A time before 1601 would wrap to a huge unsigned
    // value.
    const auto ticks = static_cast<std::uint64_t>(seconds * kTicksPerSecond + nanoseconds / 100 + kEpochDifference);
    return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace quorrin::windows
