#pragma once
// The file-system calls the organiser stands on: file times, folder tests and creation, and copying and moving
// single files so that no partial or damaged file is ever left behind. Paths are texts in the system code page,
// "/" separated; an empty path or one with an embedded NUL is invalid and every call fails on it.

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorrin {

class FileDescriptor;

// A file's times in whole seconds since 1970-01-01 00:00:00 UTC (fractions dropped toward the past).
struct FileTimes {
    std::int64_t creation = 0;  // the birth time; the last-write time where the file system records none
    std::int64_t lastWrite = 0;
};

// Opens the file for reading (never blocking, never creating) and reads its times. False when it cannot be
// opened or is a folder; `times` is then left as it was.
bool ReadFileTimes(const std::string& path, FileTimes& times);

// What the file system records of one file, as far as filing needs it.
struct FileStatus {
    // Link only for the entry itself (StatusOfEntry); Fifo, Device and Socket are what a file that holds no content
    // of its own can be.
    enum class Kind { Regular, Directory, Link, Fifo, Device, Socket, Other };
    Kind kind = Kind::Other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t allocatedBytes = 0;  // what the file takes on the disk: less than size for a sparse file
    std::uint32_t permissions = 0;    // the permission bits 0777
    std::int64_t lastWriteSeconds = 0;
    std::int64_t lastWriteNanoseconds = 0;
    std::int64_t lastAccessSeconds = 0;
    std::int64_t lastAccessNanoseconds = 0;
    std::int64_t creationSeconds = 0;  // the birth time; the last-write time where the file system records none

    bool IsSameFileAs(const FileStatus& other) const { return device == other.device && inode == other.inode; }
};

// The status of the entry at path itself (a link is not followed). False, with errno set (ENOENT when nothing is
// there), when it cannot be read.
bool StatusOfEntry(const std::string& path, FileStatus& status);
// The status of the file that path names, a link followed; false with errno set as for StatusOfEntry.
bool StatusOfFile(const std::string& path, FileStatus& status);
// The status of an open file; false with errno set on failure.
bool StatusOfOpenFile(const FileDescriptor& file, FileStatus& status);

// The times that a status holds, as ReadFileTimes gives them.
FileTimes TimesOf(const FileStatus& status);

// Gives the regular file `target` the last-write time (to the nanosecond) and, withPermissions, the permission bits of
// `source`, touching it only where they differ; `changed` tells whether anything was put on it. False, with errno set,
// when the target cannot be changed; a file system without Unix permissions keeps its own bits.
bool MatchTimesAndPermissions(const FileStatus& source, const std::string& target, bool& changed,
                              bool withPermissions = true);

// The absolute path with every link, "." and ".." resolved; empty, with errno set, when it cannot be resolved.
std::string RealPath(const std::string& path);

// Makes `bytes` the whole content of the file at path, creating or replacing it in one step: the bytes are
// written to a new hidden file beside it, flushed to the disk, and renamed over it, and the folder is flushed.
// On failure the old file is as it was and no temporary file remains.
bool ReplaceFileWhole(const std::string& path, std::string_view bytes);

// True when the path names an existing directory (or a link to one), with or without a trailing separator.
bool PathIsDirectory(const std::string& path);

// Makes every directory named before the last separator of `path`, from the top down; "a/b/" makes a and a/b,
// "a/b" only a. True when they all exist afterwards; `made`, when given, then receives the levels this call made, top
// first. When a level cannot be made, the levels this call made are removed again, so a failure creates nothing, and
// errno tells why that level could not be made.
bool MakeSureDirectoryPathExists(const std::string& path, std::vector<std::string>* made = nullptr);

// Makes the one folder at path (no trailing separator), whose parent is meant to stand, or finds a folder (or a link to
// one) there already: true when one stands there afterwards, `made` telling whether this call made it. One call to the
// file system where the folder is new, so that a caller that knows which levels stand makes a path on a network share
// without looking at each level. False, with errno set, otherwise: ENOENT where the parent is not there, EEXIST where
// something other than a folder holds the name.
bool MakeFolderLevel(const std::string& path, bool& made);

// Removes the file at path (a symbolic link itself, never what it points to), also one marked read-only, as its owner
// may: Linux asks only the folder, and Windows refuses a read-only file until the mark is taken off (put back should
// the removal still fail). False, with errno set, when it is not removed (a write-protected card, a folder).
bool RemoveFile(const std::string& path);

// Removes the folder at path if it is empty; false, with errno set, when it is not removed (ENOTEMPTY when it holds
// anything). Never removes a file or anything inside the folder.
bool RemoveFolderIfEmpty(const std::string& path);

// How hard a copy works to survive a crash of the whole machine (not only of this process).
enum class CopyDurability {
    // The data reach the disk in the file system's own time, as with an ordinary copy. A killed process still
    // leaves no partial file behind.
    Ordinary,
    // The copy's data and its name are flushed to the disk before the call returns.
    Flushed,
};

// Copies the regular file `source` (a link is followed) to `target`, keeping the source's last-write time
// (to the nanosecond, or as finely as the target's file system keeps it) and permission bits (0777 only: never
// set-user-ID, set-group-ID or sticky; a file system that keeps none is no failure). The copy is written into an
// unnamed (or, where the file system cannot do that, a hidden) file in the target's folder and given the target name
// only when complete: publishing a finished temporary as the target without replacing anything, where the file system
// has neither a no-replace rename nor links (exFAT, FAT), is a rename once the name is seen free. With failIfExists an
// existing target (even one that appears during the copy) is left alone and the call fails with EEXIST; otherwise it is
// replaced in one step. A sparse source is copied sparse where the target's file system keeps holes. A source larger
// than the free space of the target's disk (its allocated size for a sparse one) fails with ENOSPC before anything is
// written. On failure the old target is intact (or there is none) and no temporary file remains; a process killed
// meanwhile may leave a hidden temporary, which RemoveStaleTemporaries removes.
bool CopyFileKeepingTimes(const std::string& source, const std::string& target, bool failIfExists,
                          CopyDurability durability = CopyDurability::Ordinary);
// The same from a source the caller has open already, with the status StatusOfOpenFile gave when it was opened:
// the copy is of the whole file whatever the descriptor's read position, and fails (EAGAIN) when the file no
// longer has that size and last-write time by the end of the copy. Not a regular file: EISDIR or EINVAL.
bool CopyOpenFileKeepingTimes(const FileDescriptor& source, const FileStatus& status, const std::string& target,
                              bool failIfExists, CopyDurability durability = CopyDurability::Ordinary);

// Reasons the file-system calls give beyond the system's own error numbers.
enum class FileProblem {
    CopyDiffers = 1,    // the copy, read back from its disk, is not the original byte for byte
    TargetReplaced,     // another program put something else at the copy's name before it was read back
    NoContentOfItsOwn,  // a pipe, a device or a socket: nothing to file
};
const std::error_category& FileProblemCategory();
std::error_code MakeErrorCode(FileProblem problem);

// What a move is told and tells beyond its success.
struct MoveDetails {
    // In: the highest folder on the target's path that the caller made for it (the level below one that stood before),
    // empty when the target's folder stood. Where the move is a copy, every level from the target's folder up to this
    // one is flushed in its parent before the source is removed, so that the copy's path survives a crash of the
    // machine as well as the copy.
    std::string newFoldersFrom;
    // Out: 0, or why a source that was copied whole could not be removed afterwards (an errno value).
    int originalKeptBecause = 0;
    // Out: the move was a copy (across file systems, out of a folder whose entries may not be removed, or of a link).
    bool byCopy = false;
    // Out: why the move failed: the system's error (errno's), or a FileProblem.
    std::error_code failure;
};

// Moves `source` to `target` without ever replacing an existing target. Within one file system the entry is renamed
// in one step (where the file system has neither a no-replace rename nor links, as exFAT and FAT, by a rename once the
// name is seen free). Across file systems, or out of a folder whose entries this process may not remove, a regular
// file is copied: the copy is flushed to its disk, read back from there and compared with the source byte for byte,
// the new folders on its way are flushed in their parents, and only then is the source removed, and only when it is
// still the file that was copied, unchanged. A copy that differs is removed again and the move fails
// (FileProblem::CopyDiffers) with the source as it was; so a process or a machine that stops at any moment leaves the
// file whole in one place at least. A symbolic link is moved by its content: the file it points to is copied so and
// stays, and the link is removed in the end. A source that cannot be removed after its whole copy (a write-protected
// card) keeps its copy: the call succeeds and says why in `details.originalKeptBecause`. On failure the source stays as
// it was and no copy remains.
bool MoveFileNoReplace(const std::string& source, const std::string& target, MoveDetails& details);
// The same without details: a source that cannot be removed after its copy is no success here, the copy goes again and
// the call fails with the reason (errno). With `originalKeptBecause`, as the details' field of that name instead.
bool MoveFileNoReplace(const std::string& source, const std::string& target, int* originalKeptBecause = nullptr);

// Removes `original`, whose content the caller found byte for byte in the file `copy` (a move that finds its content
// already at its target), once that copy stands on its disk: the copy is flushed, and its folder with the new folders
// on its way (as in MoveDetails::newFoldersFrom) in their parents, before the original goes. Removed only while the
// original is still the file `compared` describes (the same file, size and last-write time; `compared` is the status of
// the open original, a link followed) and `copy` a regular file; a symbolic link is removed itself, the file it points
// to stays. False, with errno set, otherwise (EBUSY when the original changed), and nothing is removed.
bool RemoveOriginalHeldAt(const std::string& original, const FileStatus& compared, const std::string& copy,
                          const std::string& newFoldersFrom = {});

// Removes from the folder at path the hidden temporaries that copies into it left when their process ended before it
// could remove them (it was killed): those of a process of this machine that no longer runs, and those another machine
// left (a network share) once they are a day old. Never touches anything else, nor a temporary of a running copy.
// Returns how many were removed.
std::size_t RemoveStaleTemporaries(const std::string& folder);

// What the file system of a folder keeps of the attributes a copy is given.
struct KeptAttributes {
    std::int64_t timeStepNanoseconds = 1;  // the last-write time is kept to this step: 1 ns (ext4), 100 ns (NTFS), 2 s
                                           // (FAT), 1 s (most network shares)
    bool permissions = true;               // the permission bits are kept
};

// The step to which a file system keeps times, from what it lost of a time with a fraction of nine digits, none of
// them zero: the smallest power of ten above the loss, or the whole seconds above it (FAT's two).
std::int64_t TimeStepAbove(std::int64_t lostNanoseconds);

// Finds out what the file system of the folder at path keeps, from what it gives back: a new hidden file there is given
// a last-write time with an odd second and nine digits of fraction and other permission bits, read back and removed at
// once. False, with errno set, when no file can be made there (`kept` is then left as it was).
bool FindKeptAttributes(const std::string& folder, KeptAttributes& kept);

namespace detail {

// CopyFileKeepingTimes by the route it takes where the target's file system cannot make unnamed files (FAT and
// exFAT memory cards): a hidden named file beside the target, removed on every failure. Exposed so that tests
// reach this route on any file system.
bool CopyFileThroughHiddenFile(const std::string& source, const std::string& target, bool failIfExists);

// For tests that change a copy, or its source, between a move's copy and its read back (a disk that loses or alters
// writes): called with the target's path once the copy is flushed and before it is read back. Null for none.
using ReadBackHook = void (*)(const std::string& target);
void SetReadBackHook(ReadBackHook hook);

}  // namespace detail

}  // namespace quorrin
