#pragma once
// Making target folders and putting files into them. Paths are texts in the system code page.
// None of these operations ever leaves a partial or damaged file behind.

#include "organiser/dry_run_targets.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

namespace quorrin {

// True for an existing directory, written with or without a trailing separator.
bool IsExistingDirectory(const std::string& path);
// Creates every missing level of the directory path; true when the whole path exists afterwards.
bool EnsureDirectoryPath(const std::string& path);
// Copies source to target, keeping the source's last-write time and permission bits (0777 only). An existing
// target is replaced unless failIfExists. The copy is written beside the target and renamed into place when
// complete, so a failure leaves the old target intact (or no target) and no temporary file.
bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists);
// Moves source to target; never replaces an existing target. Across file systems the source is removed only
// once the complete copy is in place; on failure the source stays as it was.
bool MoveFileTo(const std::string& source, const std::string& target);

// Makes the save folder where it is missing, and tells whether files can be filed into it: the reason where they
// cannot (it cannot be made, is no folder, or may not be written: a read-only medium or folder), else no error. Every
// run, in the window as in the batch tool, checks its save folder so before the first file.
std::error_code PrepareSaveFolder(const std::string& saveFolder);

// What happened to one file of a run.
enum class PlacementOutcome {
    Placed,          // copied or moved under its own name
    PlacedNumbered,  // copied or moved under a numbered name: another file holds its own name
    Renewed,         // a copy found its content already at the target and gave it the source's time and bits
    AlreadyThere,    // its content (or the file itself) was already at the target and was left as it was
    AlreadyThereOriginalRemoved,  // a move found its content already at the target (another file) and removed the
                                  // source, once that copy stood on its disk
    Skipped,            // one of the organiser's own copies, already in the save folder: it is left where it is
    SystemFile,         // a file that only a system keeps on a disk (IsSystemFile): listed, not filed
    Duplicate,          // its content is filed already under another name, or by an earlier file of the run (a run
                        // that skips duplicates): it is left where it is; `target` names that copy
    FiledOriginalKept,  // moved as a copy: the copy is whole at the target, but the original could not be removed
                        // (a write-protected card) and stays; `error` says why
    Refused,            // nothing done: no save folder, or the name pieces would lead out of the target folder
    Failed,             // the copy or move failed; nothing is left of it at the target. A file that could not be
                        // read at all has no target
    FolderOnly,         // neither copying nor moving was asked for: only the target folder was made
};

struct PlacementResult {
    PlacementOutcome outcome = PlacementOutcome::Failed;
    std::string target;     // where the file went, or was meant to go
    std::error_code error;  // the system's reason for a failure, where there is one
};

// A failure for lack of room on the target's disk (no space left, or the user's quota used up): no later file of the
// run is begun, since none would fit either.
bool RunsOutOfRoom(const PlacementResult& result);

// How a file is put into its target folder.
enum class Placing { Copy, Move };

// Whether `holder`, a file that holds the source's content, carries the source's last-write time and permission bits
// as far as its file system keeps them (`kept`): times less than the kept step apart count as one, and permission bits
// only where they are kept. Texts of the disk only: nothing is looked at.
bool CarriesTimesAndBitsOf(const FileStatus& holder, const FileStatus& source, const KeptAttributes& kept);

// What a file system keeps, as far as a file on it tells without a write (for a dry run, which makes nothing to try):
// a time without a fraction was kept to the second, or to two seconds where the second is even; otherwise to the
// largest power of ten that divides its fraction. Permission bits are taken as kept.
KeptAttributes KeptAttributesSeenOn(const FileStatus& file);

// What the file systems that a run's targets lie on keep (FindKeptAttributes), found out once for each and then known:
// a probe file is made and removed in the first target folder of each. Where nothing can be found out, times and bits
// are compared as they are. Several threads may use one at once.
class KeptAttributesByDisk {
public:
    KeptAttributes For(const std::string& folder, std::uint64_t device);

private:
    std::mutex mutex_;
    std::unordered_map<std::uint64_t, KeptAttributes> known_;
};

// A source opened once for everything filing does with it: its picture, its times, the comparisons with what holds
// its target names, and the copy.
struct OpenedSource {
    FileDescriptor file;
    FileStatus status;  // as the file was when it was opened
};

// Opens the file at path for reading (never blocking) and takes its status; false, with errno set, when either
// fails (`source` is then not open).
bool OpenSource(const std::string& path, OpenedSource& source);

// Puts source into folder (which ends in a separator) as stem + "." + extension (no "." when the extension is
// empty), or as stem + "_2", "_3", ... when another content holds that name. A target that holds the source's
// content already is never copied over: a copy puts on the source's last-write time and permission bits where
// they differ (Renewed) or leaves it (AlreadyThere); a move removes the source once that copy stands on its disk
// (AlreadyThereOriginalRemoved: a re-run after an interrupted move empties the card). A name that is
// taken costs no copy: the target is looked at first, and the copy itself still refuses a name that another
// program makes meanwhile.
//
// With dryRun, nothing is made, copied or changed: the result is the one a real run would give, counting the
// targets earlier files of the same dry run were given as already holding those files.
//
// `opened`, when given, is the source already open: it is compared and copied from there (whatever its read
// position), and a copy fails when the file changed since it was opened. Otherwise the source is opened here.
//
// `kept` tells what the target's file system keeps of times and bits when the content is already there; without it
// (and without dryRun, which judges by KeptAttributesSeenOn) they are compared as they are.
//
// A move whose original cannot be removed after its copy is made, or when its content was found at the target
// (FiledOriginalKept), keeps both. `newFoldersFrom` is the highest level of `folder` that the caller made for it (empty
// where the folder stood): a move that copies flushes the new levels in their parents before its source goes
// (MoveDetails).
//
// `firstNumber` is the number of the first name tried (1: the stem itself; n: stem + "_n"), for files that take one
// number together (a shot's members): the names before it are not tried.
//
// `lookFirst` false tries the first name without looking at it: for a folder where the caller knows none of the names
// to be held (a folder it made, none of whose names it gave). Where the name is held after all, the copy or move
// refuses it and the placement goes on as if it had looked; the result is the same either way, only a copy is made in
// vain. With dryRun, `lookFirst` false tells that the folder is not there: only the names dryRun gave are held.
PlacementResult PlaceFile(const std::string& source, const std::string& folder, const std::string& stem,
                          const std::string& extension, Placing placing, DryRunTargets* dryRun = nullptr,
                          const OpenedSource* opened = nullptr, bool lookFirst = true,
                          KeptAttributesByDisk* kept = nullptr, const std::string& newFoldersFrom = {},
                          long firstNumber = 1);

// True when another content than the source's holds `path` (another file, a folder, a link), so that PlaceFile would
// go on to the next number: the look PlaceFile takes at a name, without placing anything. With dryRun the names it
// gave hold their files, and `look` false takes the folder as not there (only those names are held).
bool HoldsOtherContent(const std::string& source, const OpenedSource* opened, const std::string& path,
                       DryRunTargets* dryRun = nullptr, bool look = true);

}  // namespace quorrin
