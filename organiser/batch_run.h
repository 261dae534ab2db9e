#pragma once
// The batch run: files every entry of a file list into the save folder, on the worker thread.

#include "imaging/gdip_image.h"
#include "organiser/file_placement.h"
#include "platform/path_list.h"
#include "window_ops/window_operations.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorrin {

// Called after each file of a run, on the worker thread, with its position in the list (from 1).
using FileDone = std::function<void(std::size_t position, const std::string& source, const PlacementResult& result)>;

// What one run works on. The list and the save folder are copies taken when the run starts, so that nothing
// done in the window during the run changes them.
struct BatchJob {
    WindowOperations& window;
    std::vector<std::string> files;
    std::string saveFolder;
    std::int32_t& handlingMode;  // written at the start of the run from the handling options
    std::int32_t& monthFolders;  // written at the start of the run from the month check box
    GdipImage& image;            // used by this run alone
    bool dryRun = false;         // work out every target, make and change nothing (see FilingOptions::plan)
    FileDone fileDone = {};
};

// What a run did, file by file counted by outcome.
struct BatchTally {
    std::size_t total = 0;         // the entries of the list
    std::size_t handled = 0;       // the entries the run went through (what the progress shows)
    std::size_t filed = 0;         // Placed and PlacedNumbered
    std::size_t renewed = 0;       // Renewed
    std::size_t alreadyThere = 0;  // AlreadyThere
    std::size_t skipped = 0;       // Skipped: already beneath the save folder
    std::size_t failed = 0;        // Failed and Refused, copies and moves alike
    std::size_t foldersOnly = 0;   // FolderOnly
    bool stopped = false;          // the stop request ended the run before its last entry
    bool started = false;          // false when a message ended the run before the first entry

    void Count(PlacementOutcome outcome);
};

// The whole run: reads the options, checks the list and the save folder (telling the user in a message box
// when either is missing), then files each entry in order with progress shown. Stops after the current file
// once stopRequested is set.
//
// A file that lies beneath the save folder (the save folder chosen inside the dropped folder, and earlier runs'
// copies in it) is not filed again: it counts in the progress, stays where it is and is Skipped.
BatchTally RunBatch(BatchJob& job, const std::atomic<bool>& stopRequested);
// The same run over `files` in place of job.files (which it leaves alone), for the batch tool's long lists. (Not
// an overload of RunBatch: the window takes RunBatch as a function pointer.)
BatchTally RunBatchOverPathList(BatchJob& job, const PathList& files, const std::atomic<bool>& stopRequested);

// Whether paths lie beneath one folder, by what their folders really are (links resolved), also when written
// in other ways. Meant for sorted lists: one resolution per new folder.
class FolderBelow {
public:
    explicit FolderBelow(const std::string& folder);
    // True when path lies beneath the folder (the folder itself is not beneath it).
    bool Holds(const std::string& path);

private:
    std::string real_;     // the folder, links resolved; empty when it cannot be resolved
    std::string written_;  // the folder as given, without trailing separators
    std::string lastParent_;
    bool lastAnswer_ = false;
};

}  // namespace quorrin
