// The organiser's file-system calls on Windows: wide-character calls over long paths, file times to the 100 ns the
// system keeps, the read-only attribute in place of permission bits, and placement that never replaces another file
// unless asked to (MoveFileExW without MOVEFILE_REPLACE_EXISTING).
#include "platform/file_system.h"

#include "platform/file_descriptor.h"
#include "platform/windows/windows_calls.h"

#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <vector>

namespace quorrin {

using windows::Fail;
using windows::Handle;
using windows::SystemPath;

namespace {

constexpr std::uint32_t kWritablePermissions = 0666;
constexpr std::uint32_t kReadOnlyPermissions = 0444;

HANDLE HandleOf(const FileDescriptor& file) { return reinterpret_cast<HANDLE>(_get_osfhandle(file.Get())); }

bool FillStatus(HANDLE handle, FileStatus& status)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return Fail();
    }
    const DWORD attributes = info.dwFileAttributes;
    status.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0       ? FileStatus::Kind::Directory
                  : (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FileStatus::Kind::Link
                                                                     : FileStatus::Kind::Regular;
    status.device = info.dwVolumeSerialNumber;
    status.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    status.allocatedBytes = status.size;  // sparse files are copied whole here
    status.permissions = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? kReadOnlyPermissions : kWritablePermissions;
    windows::SplitFileTime(info.ftLastWriteTime, status.lastWriteSeconds, status.lastWriteNanoseconds);
    windows::SplitFileTime(info.ftLastAccessTime, status.lastAccessSeconds, status.lastAccessNanoseconds);
    std::int64_t creationNanoseconds = 0;
    windows::SplitFileTime(info.ftCreationTime, status.creationSeconds, creationNanoseconds);
    return true;
}

// The status of the entry at path, through a handle that asks for nothing but its attributes (so that a file
// another program holds open for writing can still be looked at).
bool StatusOfPath(const std::string& path, bool followLink, FileStatus& status)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return false;
    }
    const Handle handle(CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
    if (!handle.IsOpen()) {
        return Fail();
    }
    return FillStatus(handle.Get(), status);
}

// A name for a temporary file that no other call in this or another process uses at the same time (a clash is
// still caught by CREATE_NEW and a fresh name is drawn).
std::wstring TemporaryName()
{
    static std::atomic<unsigned long long> counter{0};
    wchar_t name[80];
    std::swprintf(name, std::size(name), L".quorrin-%lu-%llx-%llx.tmp",
                  static_cast<unsigned long>(GetCurrentProcessId()), counter.fetch_add(1),
                  static_cast<unsigned long long>(GetTickCount64()));
    return name;
}

// The system path of a file to be written and its folder (with its separator); false, with errno set, for a path
// that names no file.
bool TargetAndFolder(const std::string& target, std::wstring& wide, std::wstring& folder)
{
    if (!SystemPath(target, wide)) {
        return false;
    }
    const std::size_t slash = wide.rfind(L'\\');
    const std::wstring_view base = std::wstring_view(wide).substr(slash == std::wstring::npos ? 0 : slash + 1);
    if (slash == std::wstring::npos || base.empty() || base == L"." || base == L"..") {
        errno = EINVAL;
        return false;
    }
    folder = wide.substr(0, slash + 1);
    return true;
}

// A new hidden file beside `target`, open for writing; its path in `temporary`.
Handle CreateTemporaryBeside(const std::wstring& folder, std::wstring& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + TemporaryName();
        HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return Handle(handle);
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    Fail();
    return Handle();
}

bool WriteAll(HANDLE handle, const char* data, std::size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
        if (!WriteFile(handle, data, ask, &written, nullptr)) {
            return Fail();
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies everything of `from` from its start (whatever its read position) into `to`.
bool CopyContent(const FileDescriptor& from, HANDLE to)
{
    constexpr std::size_t kBufferSize = std::size_t{1} << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    std::uint64_t offset = 0;
    for (;;) {
        const std::int64_t got = ReadUpToAt(from, offset, buffer.get(), kBufferSize);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!WriteAll(to, buffer.get(), static_cast<std::size_t>(got))) {
            return false;
        }
        offset += static_cast<std::uint64_t>(got);
    }
}

bool SetTimes(HANDLE handle, const FileStatus& source)
{
    const FILETIME access = windows::FileTimeOf(source.lastAccessSeconds, source.lastAccessNanoseconds);
    const FILETIME write = windows::FileTimeOf(source.lastWriteSeconds, source.lastWriteNanoseconds);
    return SetFileTime(handle, nullptr, &access, &write) != 0 || Fail();
}

// Fills the temporary file with the source's content and last-write time; false, with errno set, when the source
// changed while it was read (EAGAIN) or anything failed.
bool FillCopy(const FileDescriptor& from, const FileStatus& source, HANDLE to, CopyDurability durability)
{
    if (!CopyContent(from, to)) {
        return false;
    }
    // A source that was cut short, grew or was rewritten while it was read gave a copy of neither its old nor its
    // new content: no copy at all is better than that one.
    FileStatus after;
    LARGE_INTEGER copiedSize{};
    if (!FillStatus(HandleOf(from), after) || !GetFileSizeEx(to, &copiedSize)) {
        return false;
    }
    if (after.size != source.size || after.lastWriteSeconds != source.lastWriteSeconds ||
        after.lastWriteNanoseconds != source.lastWriteNanoseconds || copiedSize.QuadPart != source.size) {
        errno = EAGAIN;
        return false;
    }
    // Last, so that no write comes after it and moves the time again.
    if (!SetTimes(to, source)) {
        return false;
    }
    return durability == CopyDurability::Ordinary || FlushFileBuffers(to) != 0 || Fail();
}

// Gives the finished temporary file its name and its attributes: hidden no more, read-only where the source is.
bool Publish(const std::wstring& temporary, const std::wstring& target, const FileStatus& source, bool failIfExists,
             CopyDurability durability)
{
    const DWORD attributes =
        source.permissions == kReadOnlyPermissions ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileAttributesW(temporary.c_str(), attributes)) {
        return Fail();
    }
    const DWORD flags = (failIfExists ? 0 : MOVEFILE_REPLACE_EXISTING) |
                        (durability == CopyDurability::Flushed ? MOVEFILE_WRITE_THROUGH : 0);
    return MoveFileExW(temporary.c_str(), target.c_str(), flags) != 0 || Fail();
}

// Copies the open regular file `from` to `target`; see CopyFileKeepingTimes. `made`, when given, receives the copy's
// status as it was written (which file it is).
bool CopyOpenFile(const FileDescriptor& from, const FileStatus& source, const std::string& target, bool failIfExists,
                  CopyDurability durability, FileStatus* made = nullptr)
{
    std::wstring wideTarget;
    std::wstring folder;
    if (!TargetAndFolder(target, wideTarget, folder)) {
        return false;
    }
    // An existing target is found out when the finished copy is to take its name, not by a look before.
    std::wstring temporary;
    Handle to = CreateTemporaryBeside(folder, temporary);
    if (!to.IsOpen()) {
        return false;
    }
    bool copied = FillCopy(from, source, to.Get(), durability) && (made == nullptr || FillStatus(to.Get(), *made));
    copied = to.Close() && copied;
    copied = copied && Publish(temporary, wideTarget, source, failIfExists, durability);
    if (!copied) {
        const int saved = errno;
        SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(temporary.c_str());
        errno = saved;
    }
    return copied;
}

bool IsRegularSource(const FileStatus& status)
{
    if (status.kind != FileStatus::Kind::Regular) {
        errno = status.kind == FileStatus::Kind::Directory ? EISDIR : EINVAL;
        return false;
    }
    return true;
}

bool CopyFile(const std::string& source, const std::string& target, bool failIfExists, CopyDurability durability)
{
    const FileDescriptor from(OpenForReading(source));
    FileStatus status;
    if (!from.IsOpen() || !StatusOfOpenFile(from, status)) {
        return false;
    }
    return IsRegularSource(status) && CopyOpenFile(from, status, target, failIfExists, durability);
}

bool SameContentState(const FileStatus& a, const FileStatus& b)
{
    return a.IsSameFileAs(b) && a.size == b.size && a.lastWriteSeconds == b.lastWriteSeconds &&
           a.lastWriteNanoseconds == b.lastWriteNanoseconds;
}

std::atomic<detail::ReadBackHook> readBackHook{nullptr};

// The folder above a path's last component.
std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Flushes the folder's entries to its disk where the system lets a folder be flushed (NTFS, for a process that may
// write to it); elsewhere the file system's journal keeps them in order.
void FlushFolder(const std::string& folder)
{
    std::wstring wide;
    if (!SystemPath(folder, wide)) {
        return;
    }
    const Handle handle(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle.IsOpen()) {
        FlushFileBuffers(handle.Get());
    }
}

// Flushes `folder` and each level above it up to `newFrom` in its parent (see MoveDetails::newFoldersFrom).
void FlushNewFolders(const std::string& folder, std::string newFrom)
{
    FlushFolder(folder);
    while (newFrom.size() > 1 && (newFrom.back() == '/' || newFrom.back() == '\\')) {
        newFrom.pop_back();
    }
    if (newFrom.empty() || folder.size() < newFrom.size() || folder.compare(0, newFrom.size(), newFrom) != 0 ||
        (folder.size() > newFrom.size() && folder[newFrom.size()] != '/' && folder[newFrom.size()] != '\\')) {
        return;
    }
    for (std::string level = folder;; level = ParentOf(level)) {
        FlushFolder(ParentOf(level));
        if (level.size() <= newFrom.size()) {
            return;
        }
    }
}

// Removes a file, also one marked read-only (a camera's "protect", a file copied from a read-only medium), which
// Windows refuses to remove while Linux does not look at it: the mark is taken off for the removal and put back should
// the removal still fail. A write-protected card still refuses. False with the system's error otherwise.
bool RemoveEvenReadOnly(const std::wstring& original)
{
    if (DeleteFileW(original.c_str())) {
        return true;
    }
    const DWORD refused = GetLastError();
    const DWORD attributes = GetFileAttributesW(original.c_str());
    // A folder's read-only mark means something else (a customised folder) and is never touched.
    if (refused != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
        !SetFileAttributesW(original.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        SetLastError(refused);
        return false;
    }
    if (DeleteFileW(original.c_str())) {
        return true;
    }
    const DWORD error = GetLastError();
    SetFileAttributesW(original.c_str(), attributes);
    SetLastError(error);
    return false;
}

enum class ReadBack { Same, Differs, Replaced, Unreadable };

// Reads the copy at `target`, made as the file `copy` and flushed, back and compares it with the open source byte for
// byte. (Windows keeps the pages just written in its cache; the read back checks what the file system holds.)
ReadBack ReadBackCopy(const FileDescriptor& from, std::int64_t size, const std::string& target, const FileStatus& copy)
{
    const FileDescriptor back(OpenForReading(target, true));
    FileStatus status;
    if (!back.IsOpen() || !FillStatus(HandleOf(back), status)) {
        return errno == ENOENT ? ReadBack::Replaced : ReadBack::Unreadable;
    }
    if (!status.IsSameFileAs(copy)) {
        return ReadBack::Replaced;
    }
    switch (CompareFileContents(from, back, size)) {
        case ContentMatch::Same:
            return ReadBack::Same;
        case ContentMatch::Differs:
            return ReadBack::Differs;
        case ContentMatch::Unreadable:
            break;
    }
    return ReadBack::Unreadable;
}

// Removes the file at path when it is the file `copy` still.
void RemoveCopy(const std::wstring& path, const FileStatus& copy)
{
    const int saved = errno;
    FileStatus status;
    if (StatusOfPath(windows::ProgramPath(path), false, status) && status.IsSameFileAs(copy)) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
    errno = saved;
}

// The move across volumes, or of a link: a flushed copy that replaces nothing, read back and compared; the new folders
// on its way flushed; then the source is removed, but only when it is still the very entry that was copied and
// unchanged since.
bool MoveByCopying(const std::string& source, const std::wstring& wideSource, const std::string& target,
                   const std::wstring& wideTarget, MoveDetails& details)
{
    details.byCopy = true;
    FileStatus entryBefore;
    if (!StatusOfEntry(source, entryBefore)) {
        return false;
    }
    if (entryBefore.kind == FileStatus::Kind::Directory) {
        errno = EISDIR;
        return false;
    }
    const FileDescriptor from(OpenForReading(source));
    FileStatus contentBefore;
    FileStatus copy;
    if (!from.IsOpen() || !StatusOfOpenFile(from, contentBefore) || !IsRegularSource(contentBefore) ||
        !CopyOpenFile(from, contentBefore, target, true, CopyDurability::Flushed, &copy)) {
        return false;
    }
    const auto giveUp = [&](std::error_code why) {
        RemoveCopy(wideTarget, copy);
        details.failure = why;
        return false;
    };
    if (const detail::ReadBackHook hook = readBackHook.load()) {
        hook(target);
    }
    switch (ReadBackCopy(from, contentBefore.size, target, copy)) {
        case ReadBack::Same:
            break;
        case ReadBack::Differs:
            return giveUp(MakeErrorCode(FileProblem::CopyDiffers));
        case ReadBack::Replaced:
            details.failure = MakeErrorCode(FileProblem::TargetReplaced);
            return false;
        case ReadBack::Unreadable:
            return giveUp({errno, std::generic_category()});
    }
    FlushNewFolders(ParentOf(target), details.newFoldersFrom);
    FileStatus contentAfter;
    FileStatus entryAfter;
    const bool unchanged = StatusOfOpenFile(from, contentAfter) && SameContentState(contentBefore, contentAfter) &&
                           StatusOfEntry(source, entryAfter) && entryBefore.IsSameFileAs(entryAfter);
    if (!unchanged) {
        // The source changed while it was copied: it stays, and the copy made for the move goes.
        return giveUp({EBUSY, std::generic_category()});
    }
    if (!RemoveEvenReadOnly(wideSource)) {
        details.originalKeptBecause = windows::ErrnoOf(GetLastError());  // a write-protected card: both stay
    }
    return true;
}

// Where the levels of a system path begin to be folders that can be made: after "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t RootLength(const std::wstring& path)
{
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        std::size_t at = path.find(L'\\', 8);                                           // after the server
        at = at == std::wstring::npos ? std::wstring::npos : path.find(L'\\', at + 1);  // after the share
        return at == std::wstring::npos ? path.size() : at + 1;
    }
    if (path.starts_with(L"\\\\?\\") && path.size() >= 7 && path[5] == L':') {
        return 7;
    }
    return 0;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool ReadFileTimes(const std::string& path, FileTimes& times)
{
    const FileDescriptor file(OpenForReading(path));
    FileStatus status;
    if (!file.IsOpen() || !StatusOfOpenFile(file, status) || status.kind == FileStatus::Kind::Directory) {
        return false;
    }
    times = TimesOf(status);
    return true;
}

FileTimes TimesOf(const FileStatus& status) { return {status.creationSeconds, status.lastWriteSeconds}; }

bool StatusOfEntry(const std::string& path, FileStatus& status) { return StatusOfPath(path, false, status); }

bool StatusOfFile(const std::string& path, FileStatus& status) { return StatusOfPath(path, true, status); }

bool StatusOfOpenFile(const FileDescriptor& file, FileStatus& status)
{
    if (!file.IsOpen()) {
        errno = EBADF;
        return false;
    }
    return FillStatus(HandleOf(file), status);
}

bool MatchTimesAndPermissions(const FileStatus& source, const std::string& target, bool& changed, bool withPermissions)
{
    changed = false;
    std::wstring wide;
    if (!SystemPath(target, wide)) {
        return false;
    }
    // The file itself (a link is not followed), opened only to change its attributes and times.
    Handle file(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FileStatus current;
    if (!file.IsOpen()) {
        return Fail();
    }
    if (!FillStatus(file.Get(), current)) {
        return false;
    }
    if (current.kind != FileStatus::Kind::Regular) {
        errno = EINVAL;
        return false;
    }
    if (current.lastWriteSeconds != source.lastWriteSeconds ||
        current.lastWriteNanoseconds != source.lastWriteNanoseconds) {
        const FILETIME write = windows::FileTimeOf(source.lastWriteSeconds, source.lastWriteNanoseconds);
        if (!SetFileTime(file.Get(), nullptr, nullptr, &write)) {
            return Fail();
        }
        changed = true;
    }
    file.Close();
    if (withPermissions && current.permissions != source.permissions) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        const DWORD wanted = source.permissions == kReadOnlyPermissions ? (attributes | FILE_ATTRIBUTE_READONLY)
                                                                        : (attributes & ~FILE_ATTRIBUTE_READONLY);
        if (attributes == INVALID_FILE_ATTRIBUTES || !SetFileAttributesW(wide.c_str(), wanted)) {
            return Fail();
        }
        changed = true;
    }
    return true;
}

std::string RealPath(const std::string& path)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return {};
    }
    const Handle handle(CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsOpen()) {
        Fail();
        return {};
    }
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle.Get(), final.data(), static_cast<DWORD>(final.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            Fail();
            return {};
        }
        if (length < final.size()) {
            final.resize(length);
            break;
        }
        final.resize(length + 1);
    }
    return windows::ProgramPath(std::move(final));
}

bool ReplaceFileWhole(const std::string& path, std::string_view bytes)
{
    std::wstring wide;
    std::wstring folder;
    if (!TargetAndFolder(path, wide, folder)) {
        return false;
    }
    if (IsFolder(wide)) {
        errno = EISDIR;
        return false;
    }
    std::wstring temporary;
    Handle file = CreateTemporaryBeside(folder, temporary);
    if (!file.IsOpen()) {
        return false;
    }
    bool ok = WriteAll(file.Get(), bytes.data(), bytes.size()) && (FlushFileBuffers(file.Get()) != 0 || Fail());
    ok = file.Close() && ok;
    ok = ok && (SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL) != 0 || Fail());
    ok = ok && (MoveFileExW(temporary.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
                Fail());
    if (!ok) {
        const int saved = errno;
        SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(temporary.c_str());
        errno = saved;
    }
    return ok;
}

bool PathIsDirectory(const std::string& path)
{
    std::wstring wide;
    return SystemPath(path, wide) && IsFolder(wide);
}

bool MakeSureDirectoryPathExists(const std::string& path, std::vector<std::string>* madeLevels)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return false;
    }
    const std::size_t last = wide.rfind(L'\\');
    const std::size_t root = RootLength(wide);
    if (last == std::wstring::npos || last < root) {
        return true;  // no folder named but the root
    }
    const std::wstring wanted = wide.substr(0, last);
    std::vector<std::wstring> made;
    const auto undo = [&made] {
        const int saved = errno;
        for (auto level = made.rbegin(); level != made.rend(); ++level) {
            RemoveDirectoryW(level->c_str());
        }
        errno = saved;
        return false;
    };
    for (std::size_t end = root + 1; end <= wanted.size(); ++end) {
        if (end < wanted.size() && wanted[end] != L'\\') {
            continue;
        }
        if (wanted[end - 1] == L'\\') {
            continue;  // an empty component names no new level
        }
        std::wstring level = wanted.substr(0, end);
        if (CreateDirectoryW(level.c_str(), nullptr)) {
            made.push_back(std::move(level));
        } else if (const DWORD error = GetLastError(); !IsFolder(level)) {
            Fail(error);  // why it could not be made, not what the look at it found
            return undo();
        }
    }
    if (!IsFolder(wanted)) {
        return undo();
    }
    if (madeLevels != nullptr) {
        madeLevels->clear();
        for (const std::wstring& level : made) {
            madeLevels->push_back(windows::ProgramPath(level));
        }
    }
    return true;
}

bool MakeFolderLevel(const std::string& path, bool& made)
{
    made = false;
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return false;
    }
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
        made = true;
        return true;
    }
    const DWORD error = GetLastError();
    // ERROR_PATH_NOT_FOUND (no parent) gives ENOENT, ERROR_ALREADY_EXISTS over a file EEXIST.
    return IsFolder(wide) || Fail(error);
}

bool RemoveFile(const std::string& path)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return false;
    }
    return RemoveEvenReadOnly(wide) || Fail();
}

bool RemoveFolderIfEmpty(const std::string& path)
{
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        return false;
    }
    // A folder that holds anything is refused (ERROR_DIR_NOT_EMPTY); a file is no folder to remove.
    return RemoveDirectoryW(wide.c_str()) != 0 || Fail();
}

bool CopyFileKeepingTimes(const std::string& source, const std::string& target, bool failIfExists,
                          CopyDurability durability)
{
    return CopyFile(source, target, failIfExists, durability);
}

bool CopyOpenFileKeepingTimes(const FileDescriptor& source, const FileStatus& status, const std::string& target,
                              bool failIfExists, CopyDurability durability)
{
    return IsRegularSource(status) && CopyOpenFile(source, status, target, failIfExists, durability);
}

namespace detail {

// Every copy on Windows goes through a hidden named file.
bool CopyFileThroughHiddenFile(const std::string& source, const std::string& target, bool failIfExists)
{
    return CopyFile(source, target, failIfExists, CopyDurability::Ordinary);
}

void SetReadBackHook(ReadBackHook hook) { readBackHook.store(hook); }

}  // namespace detail

bool MoveFileNoReplace(const std::string& source, const std::string& target, MoveDetails& details)
{
    details.originalKeptBecause = 0;
    details.byCopy = false;
    details.failure.clear();
    const auto failed = [&details] {
        if (!details.failure) {
            details.failure = {errno, std::generic_category()};
        }
        errno = details.failure.category() == std::generic_category()           ? details.failure.value()
                : details.failure == MakeErrorCode(FileProblem::TargetReplaced) ? EEXIST
                                                                                : EIO;
        return false;
    };
    std::wstring wideSource;
    std::wstring wideTarget;
    FileStatus entry;
    if (!SystemPath(source, wideSource) || !SystemPath(target, wideTarget) || !StatusOfEntry(source, entry)) {
        return failed();
    }
    if (entry.kind == FileStatus::Kind::Link) {
        // Moved by its content: renamed, the link would point elsewhere from its new place, or nowhere.
        return MoveByCopying(source, wideSource, target, wideTarget, details) || failed();
    }
    if (entry.kind != FileStatus::Kind::Regular) {
        errno = entry.kind == FileStatus::Kind::Directory ? EISDIR : EINVAL;
        return failed();
    }
    // Within a volume the entry is renamed in one step, and an existing target makes it fail.
    if (MoveFileExW(wideSource.c_str(), wideTarget.c_str(), 0)) {
        return true;
    }
    const DWORD error = GetLastError();
    // Across volumes, or out of a folder whose entries cannot be removed (a write-protected card): a copy.
    if (error != ERROR_NOT_SAME_DEVICE && error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT) {
        Fail(error);
        return failed();
    }
    return MoveByCopying(source, wideSource, target, wideTarget, details) || failed();
}

bool MoveFileNoReplace(const std::string& source, const std::string& target, int* originalKeptBecause)
{
    MoveDetails details;
    if (!MoveFileNoReplace(source, target, details)) {
        return false;
    }
    if (originalKeptBecause != nullptr) {
        *originalKeptBecause = details.originalKeptBecause;
        return true;
    }
    if (details.originalKeptBecause == 0) {
        return true;
    }
    // A caller that takes no kept original gets none: the copy goes again.
    std::wstring wideTarget;
    if (SystemPath(target, wideTarget)) {
        SetFileAttributesW(wideTarget.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(wideTarget.c_str());
    }
    errno = details.originalKeptBecause;
    return false;
}

bool RemoveOriginalHeldAt(const std::string& original, const FileStatus& compared, const std::string& copy,
                          const std::string& newFoldersFrom)
{
    std::wstring wideOriginal;
    std::wstring wideCopy;
    if (!SystemPath(original, wideOriginal) || !SystemPath(copy, wideCopy)) {
        return false;
    }
    // Opened for writing where it may be, so that it can be flushed (a read-only copy is flushed by the system in its
    // own time).
    constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE opened = CreateFileW(wideCopy.c_str(), GENERIC_READ | GENERIC_WRITE, kShared, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const bool writable = opened != INVALID_HANDLE_VALUE;
    if (!writable) {
        opened = CreateFileW(wideCopy.c_str(), GENERIC_READ, kShared, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    }
    Handle held(opened);
    FileStatus heldStatus;
    if (!held.IsOpen()) {
        return Fail();
    }
    if (!FillStatus(held.Get(), heldStatus)) {
        return false;
    }
    if (heldStatus.kind != FileStatus::Kind::Regular || heldStatus.IsSameFileAs(compared)) {
        errno = EINVAL;  // no copy apart from the original: removing it would lose the file
        return false;
    }
    if (writable && !FlushFileBuffers(held.Get())) {
        return Fail();
    }
    held.Close();
    FlushNewFolders(ParentOf(copy), newFoldersFrom);
    FileStatus entry;
    if (!StatusOfEntry(original, entry)) {
        return false;
    }
    FileStatus content = entry;
    if (entry.kind == FileStatus::Kind::Link && !StatusOfFile(original, content)) {
        return false;
    }
    if (!SameContentState(compared, content)) {
        errno = EBUSY;
        return false;
    }
    return RemoveEvenReadOnly(wideOriginal) || Fail();
}

std::size_t RemoveStaleTemporaries(const std::string& folder)
{
    std::wstring wide;
    if (!SystemPath(folder, wide)) {
        return 0;
    }
    if (wide.back() != L'\\') {
        wide += L'\\';
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW((wide + L".quorrin-*.tmp").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    std::vector<std::wstring> stale;
    do {
        // ".quorrin-<process id>-<count>-<ticks>.tmp": left by a process of this machine that no longer runs.
        unsigned long process = 0;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            std::swscanf(found.cFileName, L".quorrin-%lu-", &process) != 1 || process == 0) {
            continue;
        }
        const HANDLE running = OpenProcess(SYNCHRONIZE, FALSE, process);
        if (running != nullptr) {
            const bool ended = WaitForSingleObject(running, 0) == WAIT_OBJECT_0;
            CloseHandle(running);
            if (!ended) {
                continue;
            }
        } else if (GetLastError() != ERROR_INVALID_PARAMETER) {
            continue;  // there, but not ours to look at
        }
        stale.push_back(wide + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::size_t removed = 0;
    for (const std::wstring& path : stale) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        removed += DeleteFileW(path.c_str()) ? 1 : 0;
    }
    return removed;
}

bool FindKeptAttributes(const std::string& folder, KeptAttributes& kept)
{
    std::wstring wide;
    if (!SystemPath(folder, wide)) {
        return false;
    }
    if (wide.back() != L'\\') {
        wide += L'\\';
    }
    std::wstring probe;
    Handle file = CreateTemporaryBeside(wide, probe);
    if (!file.IsOpen()) {
        return false;
    }
    // An odd second and a fraction of seven digits without a zero: whatever the file system drops shows.
    constexpr std::int64_t kSecond = 1'600'000'001;
    constexpr std::int64_t kFraction = 987'654'300;
    const FILETIME given = windows::FileTimeOf(kSecond, kFraction);
    const bool set = SetFileTime(file.Get(), nullptr, nullptr, &given) != 0;
    file.Close();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const bool read = GetFileAttributesExW(probe.c_str(), GetFileExInfoStandard, &data) != 0;
    const DWORD error = GetLastError();
    SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(probe.c_str());
    if (!set || !read) {
        return Fail(error);
    }
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    windows::SplitFileTime(data.ftLastWriteTime, seconds, nanoseconds);
    const std::int64_t back = seconds * 1'000'000'000 + nanoseconds;
    const std::int64_t sent = kSecond * 1'000'000'000 + kFraction;
    const std::int64_t lost = back > sent ? back - sent : sent - back;
    kept.timeStepNanoseconds = TimeStepAbove(lost);
    kept.permissions = true;  // the read-only attribute, which stands for the bits here, is kept everywhere
    return true;
}

}  // namespace quorrin
