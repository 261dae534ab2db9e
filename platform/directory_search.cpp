#include "platform/directory_search.h"

#include "platform/name_pattern.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <string_view>
#include <utility>

namespace quorrin {

struct DirectorySearch::State {
    DIR* dir = nullptr;
    FolderIdentity identity;
    std::string pattern;
    // "*.*" names every entry, also one without a dot, the way the folder scan asks for "all files".
    bool matchesAll = false;
};

DirectorySearch::DirectorySearch(const std::string& folderAndPattern)
{
    if (folderAndPattern.empty() || folderAndPattern.find('\0') != std::string::npos) {
        error_ = ENOENT;
        return;
    }
    const std::size_t slash = folderAndPattern.rfind('/');
    std::string folder;
    std::string pattern;
    if (slash == std::string::npos) {
        folder = ".";
        pattern = folderAndPattern;
    } else {
        folder = slash == 0 ? std::string("/") : folderAndPattern.substr(0, slash);
        pattern = folderAndPattern.substr(slash + 1);
    }
    // A path that ends in the separator names no pattern: nothing to find.
    if (pattern.empty()) {
        error_ = ENOENT;
        return;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        error_ = errno;
        return;
    }
    struct stat info {};
    if (fstat(dirfd(dir), &info) != 0) {
        error_ = errno;
        closedir(dir);
        return;
    }
    state_ = std::make_unique<State>();
    state_->dir = dir;
    state_->identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    state_->matchesAll = MatchesEveryName(pattern);
    state_->pattern = std::move(pattern);
}

DirectorySearch::~DirectorySearch()
{
    if (state_ && state_->dir != nullptr) {
        closedir(state_->dir);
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
    if (!state_ || state_->dir == nullptr) {
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* found = readdir(state_->dir);
        if (found == nullptr) {
            // End of the folder, or a read error: either way the search has nothing more to give.
            error_ = errno;
            closedir(state_->dir);
            state_->dir = nullptr;
            return false;
        }
        const std::string_view name(found->d_name);
        if (!state_->matchesAll && !MatchesNamePattern(state_->pattern, name)) {
            continue;
        }
        unsigned char type = found->d_type;
        const int dirFd = dirfd(state_->dir);
        if (type == DT_UNKNOWN) {
            // Some file systems give no type with the entry; only then is a stat needed.
            struct stat info {};
            if (fstatat(dirFd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
            }
        }
        bool isDirectory = type == DT_DIR;
        bool isLinkToDirectory = false;
        if (type == DT_LNK) {
            // A link is judged by what it points at; a dangling link counts as a file.
            struct stat target {};
            isLinkToDirectory = fstatat(dirFd, found->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        entry.name.assign(name);
        entry.isDirectory = isDirectory;
        entry.isSymlinkToDirectory = isLinkToDirectory;
        return true;
    }
}

}  // namespace quorrin
