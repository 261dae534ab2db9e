#pragma once
// What a run reports as it goes: one small events interface. The window and the batch tool each give a run a sink of
// their own, which turns the events into their texts (the window's log lines, summary and progress; the tool's lines
// and report). A run writes no text for the user, and never waits for anything but its sink's calls, which return
// promptly: a sink that hands its work to another thread (the window's) does not wait for that thread.
//
// An outcome a run gains is a value of PlacementOutcome (and a count of RunTally); a fact it learns of each file, a
// field of FileResult.

#include "organiser/filing_target.h"
#include "organiser/placement_operations.h"

#include <cstddef>
#include <string>
#include <system_error>

namespace quorrin {

// Why a run files nothing at all.
enum class RunRefusal {
    NoFiles,             // the list is empty
    NoSaveFolder,        // no save folder was given
    SaveFolderUnusable,  // the save folder cannot be made or written to (PrepareSaveFolder): the error says why
};

// What happened to one file of a run.
struct FileResult {
    std::size_t position = 0;  // in the list, from 1
    std::string source;
    PlacementResult placement;  // its outcome, where it went (or was meant to go) and the system's reason for a failure
    DateSource dateSource = DateSource::None;  // where its target's date came from; None for a file skipped unexamined
    // A Duplicate of an earlier file of the list: that file's position (the run puts that file's target in
    // placement.target as it hands the result out); 0 otherwise.
    std::size_t duplicateOf = 0;
};

// What a run did, file by file counted by outcome.
struct RunTally {
    std::size_t total = 0;             // the entries of the list
    std::size_t handled = 0;           // the entries the run went through (what the progress shows)
    std::size_t filed = 0;             // Placed and PlacedNumbered
    std::size_t filedNumbered = 0;     // of those, PlacedNumbered: filed as name_2.ext, name_3.ext, ...
    std::size_t renewed = 0;           // Renewed
    std::size_t alreadyThere = 0;      // AlreadyThere and AlreadyThereOriginalRemoved
    std::size_t originalsRemoved = 0;  // of those, AlreadyThereOriginalRemoved: moves whose content was there already
    std::size_t skipped = 0;           // Skipped: the organiser's own copies, already in the save folder
    std::size_t systemFiles = 0;       // SystemFile: files only a system keeps, listed but not filed
    std::size_t duplicates = 0;        // Duplicate: content filed already under another name
    std::size_t originalsKept = 0;     // FiledOriginalKept: moves that filed a copy but could not remove the original
    std::error_code originalsKeptBecause;  // why the first of those stayed
    std::size_t failed = 0;                // Failed and Refused, copies and moves alike
    std::size_t foldersOnly = 0;           // FolderOnly
    bool stopped = false;                  // the run ended before its last entry: a stop request, or outOfRoom
    bool outOfRoom = false;  // the save folder's disk ran out of room (RunsOutOfRoom): the run stopped there
    bool started = false;    // false when the run was refused (RunRefusal)

    // The entries the run did not go through.
    std::size_t NotTried() const { return total - handled; }

    // Counts one file the run went through.
    void Add(const FileResult& file);
};

// The events of one run. Every one but FileDone and Progress comes on the thread that runs it.
class RunEvents {
public:
    virtual ~RunEvents() = default;

    // First of all, also for a run that is refused then: the number of entries in the list.
    virtual void RunStarted(std::size_t /*count*/) {}
    // The run files nothing and ends here: no other event follows.
    virtual void RunRefused(RunRefusal /*why*/, const std::error_code& /*error*/) {}
    // Each file the run went through, in list order (with RunOptions::keepTogether a shot's members come together, at
    // the place of the first of them), on one thread at a time (one of the run's filing threads).
    virtual void FileDone(const FileResult& /*file*/) {}
    // How many of the list's `count` files are done, after the FileDone of the last of them: at most every
    // RunOptions::progressEvery, and for the last file the run went through always. Like FileDone.
    virtual void Progress(std::size_t /*done*/, std::size_t /*count*/) {}
    // The last event of a run that began filing: after its last file, or after the files in flight when it stopped.
    virtual void RunEnded(const RunTally& /*tally*/) {}
};

}  // namespace quorrin
