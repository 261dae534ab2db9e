#pragma once
// The batch run: files every entry of a file list into the save folder, on the worker thread.

#include "imaging/gdip_image.h"
#include "organiser/filing_decision.h"
#include "organiser/placement_operations.h"
#include "platform/path_list.h"
#include "window_ops/window_operations.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorrin {

// Called after each file of a run, with its position in the list (from 1), what happened to it and where its date came
// from (None for a file skipped before it was examined): in list order, on one thread at a time (one of the run's
// filing threads).
using FileDone = std::function<void(std::size_t position, const std::string& source, const PlacementResult& result,
                                    DateSource dateSource)>;

// What one run works on. The list and the save folder are copies taken when the run starts, so that nothing
// done in the window during the run changes them.
struct BatchJob {
    WindowOperations& window;
    std::vector<std::string> files;
    std::string saveFolder;
    std::int32_t& handlingMode;  // written at the start of the run from the handling options
    std::int32_t& monthFolders;  // written at the start of the run from the month check box
    GdipImage& image;            // used by this run alone
    bool dryRun = false;         // work out every target, make and change nothing (see DryRunPlacer)
    // Date videos by their own records (the batch tool's --video-dates); the window files them by their file times.
    bool videoDates = false;
    FileDone fileDone = {};
    // The threads that file (FileEveryEntry): the run's own and threads - 1 more. The outcome is the same for any
    // number.
    std::size_t threads = 1;
    // The progress is shown at most this often, and at the end (ProgressPacer); 0 shows it after every file.
    std::chrono::milliseconds progressEvery{50};
};

// What a run did, file by file counted by outcome. The window's closing line (RunSummaryLine) and the batch tool's
// summary are made from it.
struct BatchTally {
    std::size_t total = 0;          // the entries of the list
    std::size_t handled = 0;        // the entries the run went through (what the progress shows)
    std::size_t filed = 0;          // Placed and PlacedNumbered
    std::size_t filedNumbered = 0;  // of those, PlacedNumbered: filed as name_2.ext, name_3.ext, ...
    std::size_t renewed = 0;        // Renewed
    std::size_t alreadyThere = 0;   // AlreadyThere
    std::size_t skipped = 0;        // Skipped: the organiser's own copies, already in the save folder
    std::size_t originalsKept = 0;  // FiledOriginalKept: moves that filed a copy but could not remove the original
    std::error_code originalsKeptBecause;  // why the first of those stayed
    std::size_t failed = 0;                // Failed and Refused, copies and moves alike
    std::size_t foldersOnly = 0;           // FolderOnly
    bool stopped = false;                  // the run ended before its last entry: a stop request, or outOfRoom
    bool outOfRoom = false;  // the save folder's disk ran out of room (RunsOutOfRoom): the run stopped there
    bool started = false;    // false when a message ended the run before the first entry

    // The entries the run did not go through.
    std::size_t NotTried() const { return total - handled; }

    void Count(PlacementOutcome outcome);
};

// The line that ends a run in the log view, in the window's language: how the run ended (with the failures first
// when there were any, so that a run in which every copy failed cannot pass for a success; a run stopped on a full
// disk or by the user with the files it did not go through), then the count of every outcome. Starts and ends with a
// line break, as the copy-failure lines do.
std::string RunSummaryLine(const BatchTally& tally);

// The log view's one message for a run whose save folder's disk is full, naming the file that did not fit and why, in
// place of that file's copy-failure lines.
std::string OutOfRoomLines(const std::string& source, const PlacementResult& result);

// The whole run: reads the options, checks the list and the save folder (telling the user in a message box when either
// is missing, or when a real run's save folder cannot be made or written: PrepareSaveFolder), then files every entry
// with the outcome of filing them one by one in list order, on job.threads threads (FileEveryEntry). Each file's
// copy-failure lines, fileDone and progress come in list order; the progress ("i/n" in status part 5) at most every
// job.progressEvery and always for the last file. Once stopRequested is set no further file is begun: the run ends
// after the files in flight, with the progress of the last one. The first file that finds the save folder's disk full
// ends the run likewise (RunsOutOfRoom): it is told in the log view once (OutOfRoomLines), and the files in flight that
// find no room either add no lines. A run that went through its list, and found room for it, ends with "完成" in the
// status bar; every run that began filing then adds its RunSummaryLine to the log view. A real run that copies or moves
// leaves no empty folder of its own making behind.
//
// The organiser's own copies in the save folder (FiledOutputFinder, and IsFiledAs once a file is examined) are not
// filed again: they count in the progress, stay where they are and are Skipped. Every other file is filed, also one
// that lies in the save folder (a folder of new pictures kept inside the library, or the library itself dropped).
BatchTally RunBatch(BatchJob& job, const std::atomic<bool>& stopRequested);
// The same run over `files` in place of job.files (which it leaves alone), for the batch tool's long lists. (Not
// an overload of RunBatch: the window takes RunBatch as a function pointer.)
BatchTally RunBatchOverPathList(BatchJob& job, const PathList& files, const std::atomic<bool>& stopRequested);

// Tells the organiser's own copies in one save folder (IsFiledOutput) among the paths of a run, also when the path
// or the save folder is written another way (through links, with "."  or ".."). Meant for sorted lists: each new
// folder is resolved once.
class FiledOutputFinder {
public:
    explicit FiledOutputFinder(const std::string& saveFolder);
    bool Holds(const std::string& path);

private:
    std::string written_;  // the save folder as given
    std::string real_;     // the save folder, links resolved; empty when it cannot be resolved
    std::string lastParent_;
    std::string lastRealParent_;  // empty when lastParent_ cannot be resolved
};

}  // namespace quorrin
