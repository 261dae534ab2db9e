// One folder's entries on Windows, through FindFirstFileExW: the entries' attributes come with their names. Every
// name is asked for and matched here, as on other systems (Windows' own matching would also match the short names).
#include "platform/directory_search.h"

#include "platform/name_pattern.h"

#include "platform/windows/windows_calls.h"

#include <cerrno>

namespace quorrin {

struct DirectorySearch::State {
    HANDLE find = INVALID_HANDLE_VALUE;
    std::wstring folder;  // with its separator, for the look at a link's target
    FolderIdentity identity;
    WIN32_FIND_DATAW pending{};  // the first entry, found when the search started
    bool hasPending = false;
    std::string pattern;  // UTF-8
    bool matchesAll = false;
};

namespace {

// The folder's volume and file index: the same real folder whatever path (junctions, links) led to it.
bool IdentityOf(const std::wstring& folder, FolderIdentity& identity)
{
    const windows::Handle handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.IsOpen() || !GetFileInformationByHandle(handle.Get(), &info)) {
        return windows::Fail();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return false;
    }
    identity = {info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

}  // namespace

DirectorySearch::DirectorySearch(const std::string& folderAndPattern)
{
    std::wstring wide;
    if (!windows::SystemPath(folderAndPattern, wide)) {
        error_ = errno == EINVAL ? ENOENT : errno;
        return;
    }
    const std::size_t slash = wide.rfind(L'\\');
    // A path that ends in the separator names no pattern: nothing to find.
    if (slash == std::wstring::npos || slash + 1 == wide.size()) {
        error_ = ENOENT;
        return;
    }
    auto state = std::make_unique<State>();
    state->folder = wide.substr(0, slash + 1);
    state->pattern = windows::Utf8FromWide(wide.substr(slash + 1));
    state->matchesAll = MatchesEveryName(state->pattern);
    if (!IdentityOf(state->folder, state->identity)) {
        error_ = errno;
        return;
    }
    state->find = FindFirstFileExW((state->folder + L"*").c_str(), FindExInfoBasic, &state->pending,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (state->find == INVALID_HANDLE_VALUE) {
        // A folder without entries (a drive's root may have none) is an open search that finds nothing.
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            windows::Fail();
            error_ = errno;
            return;
        }
    } else {
        state->hasPending = true;
    }
    state_ = std::move(state);
}

DirectorySearch::~DirectorySearch()
{
    if (state_ && state_->find != INVALID_HANDLE_VALUE) {
        FindClose(state_->find);
    }
}

bool DirectorySearch::IsOpen() const { return state_ != nullptr; }

bool DirectorySearch::Identity(FolderIdentity& identity) const
{
    if (!state_) {
        return false;
    }
    identity = state_->identity;
    return true;
}

int DirectorySearch::Error() const { return error_; }

bool DirectorySearch::FolderUnreadable() const { return error_ != 0 && error_ != ENOENT && error_ != ENOTDIR; }

bool DirectorySearch::Next(FoundEntry& entry)
{
    if (!state_ || state_->find == INVALID_HANDLE_VALUE) {
        return false;
    }
    WIN32_FIND_DATAW found{};
    for (;;) {
        if (state_->hasPending) {
            found = state_->pending;
            state_->hasPending = false;
        } else if (!FindNextFileW(state_->find, &found)) {
            // The end of the folder, or a read error: either way the search has nothing more to give.
            if (GetLastError() != ERROR_NO_MORE_FILES) {
                windows::Fail();
                error_ = errno;
            }
            FindClose(state_->find);
            state_->find = INVALID_HANDLE_VALUE;
            return false;
        }
        entry.name = windows::Utf8FromWide(found.cFileName, wcslen(found.cFileName));
        if (state_->matchesAll || MatchesNamePattern(state_->pattern, entry.name)) {
            break;
        }
    }
    const DWORD attributes = found.dwFileAttributes;
    const bool isLink =
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
    entry.isDirectory = !isLink && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isSymlinkToDirectory = false;
    if (isLink) {
        // A link is judged by what it points at; a dangling link counts as a file.
        const DWORD target = GetFileAttributesW((state_->folder + found.cFileName).c_str());
        entry.isSymlinkToDirectory = target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    return true;
}

}  // namespace quorrin
