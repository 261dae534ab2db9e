#pragma once
// One folder's entries, matched against a wildcard pattern: the directory search the folder scan stands on.
//
// The search is given a folder text followed by a pattern as its last component ("/photos/*.*",
// "/photos/*.mp4"). Names match without regard to ASCII letter case: "*.*" matches every name (also one without
// a dot), "*.mp4" every name ending in ".mp4" in any case. "." and ".." are reported like any folder, hidden
// entries too. A symbolic link to a directory is reported as such (isSymlinkToDirectory), apart from a real
// directory; a link to a file is reported like a file. A search that cannot start (missing folder, a file, no
// access, a path too long) finds nothing; Error tells why.

#include <cstdint>
#include <memory>
#include <string>

namespace quorrin {

// Tells a real folder from every other, whatever path (through links) led to it.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FolderIdentity&) const = default;
};

struct FoundEntry {
    std::string name;                   // the entry's name alone, in the system code page
    bool isDirectory = false;           // a real directory (not a link to one)
    bool isSymlinkToDirectory = false;  // a symbolic link that points at a directory
};

class DirectorySearch {
public:
    explicit DirectorySearch(const std::string& folderAndPattern);
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // Whether the search could start.
    bool IsOpen() const;
    // The searched folder's identity; false when the search could not start.
    bool Identity(FolderIdentity& identity) const;
    // Why the search could not start, or why it ended before the last entry (the system's error number); 0
    // while all is well.
    int Error() const;
    // Whether Error means that the folder exists but could not be read (no access, too long a path, a read
    // error), rather than that there is no such folder (missing, or not a folder).
    bool FolderUnreadable() const;
    // The next matching entry, in the order the file system gives them; false when there are no more.
    bool Next(FoundEntry& entry);

private:
    struct State;
    std::unique_ptr<State> state_;
    int error_ = 0;
};

}  // namespace quorrin
