#pragma once
// The file-system calls the organiser stands on: file times, folder tests and creation, and copying and moving
// single files so that no partial or damaged file is ever left behind. Paths are texts in the system code page,
// "/" separated; an empty path or one with an embedded NUL is invalid and every call fails on it.

#include <cstdint>
#include <string>

namespace quorrin {

// A file's times in whole seconds since 1970-01-01 00:00:00 UTC (fractions dropped toward the past).
struct FileTimes {
    std::int64_t creation = 0;  // the birth time; the last-write time where the file system records none
    std::int64_t lastWrite = 0;
};

// Opens the file for reading (never blocking, never creating) and reads its times. False when it cannot be
// opened or is a folder; `times` is then left as it was.
bool ReadFileTimes(const std::string& path, FileTimes& times);

// True when the path names an existing directory (or a link to one), with or without a trailing separator.
bool PathIsDirectory(const std::string& path);

// Makes every directory named before the last separator of `path`, from the top down; "a/b/" makes a and a/b,
// "a/b" only a. True when they all exist afterwards. When a level cannot be made, the levels this call made
// are removed again, so a failure creates nothing.
bool MakeSureDirectoryPathExists(const std::string& path);

// How hard a copy works to survive a crash of the whole machine (not only of this process).
enum class CopyDurability {
    // The data reach the disk in the file system's own time, as with an ordinary copy. A killed process still
    // leaves no partial file behind.
    Ordinary,
    // The copy's data and its name are flushed to the disk before the call returns.
    Flushed,
};

// Copies the regular file `source` (a link is followed) to `target`, keeping the source's last-write time
// (to the nanosecond) and permission bits (0777 only: never set-user-ID, set-group-ID or sticky). The copy is
// written into an unnamed (or, where the file system cannot do that, a hidden) file in the target's folder and
// given the target name only when complete. With
// failIfExists an existing target (even one that appears during the copy) is left alone and the call fails;
// otherwise it is replaced in one step. On failure the old target is intact (or there is none) and no
// temporary file remains.
bool CopyFileKeepingTimes(const std::string& source, const std::string& target, bool failIfExists,
                          CopyDurability durability = CopyDurability::Ordinary);

// Moves `source` to `target` without ever replacing an existing target. Within one file system the entry is
// renamed in one step; across file systems a regular file is copied (flushed to disk), and the source is
// removed only once the complete copy stands at the target and the source is unchanged. On failure the source
// stays as it was and no copy remains.
bool MoveFileNoReplace(const std::string& source, const std::string& target);

namespace detail {

// CopyFileKeepingTimes by the route it takes where the target's file system cannot make unnamed files (FAT and
// exFAT memory cards): a hidden named file beside the target, removed on every failure. Exposed so that tests
// reach this route on any file system.
bool CopyFileThroughHiddenFile(const std::string& source, const std::string& target, bool failIfExists);

}  // namespace detail

}  // namespace quorrin
