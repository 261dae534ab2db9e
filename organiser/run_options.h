#pragma once
// What a run is asked to do, as one value: filled by whoever starts the run (the window from its controls, the batch
// tool from its arguments) and read by the run alone. An option a run gains is a field here.

#include "organiser/filed_name.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace quorrin {

// How a run puts each file at its target.
enum class Handling {
    Copy,        // the original stays where it is
    Move,        // the original goes once the file is whole at its target
    FolderOnly,  // neither: only the target folder is made
};

struct RunOptions {
    FilingLayout layout;  // the save folder, and month folders or not
    Handling handling = Handling::Copy;
    // Work out every target, make and change nothing (DryRunPlacer): every result is what a real run would give.
    bool dryRun = false;
    // Date videos by their own records (the batch tool's --video-dates); the window files them by their file times.
    bool videoDates = false;
    // Leave a file whose content is filed already (under any name in the save folder's year and month folders, or by
    // an earlier file of the list) where it is: Duplicate (DuplicateFinder).
    bool skipDuplicates = false;
    // The threads that file (FileEveryEntry): the run's own and threads - 1 more. The outcome is the same for any
    // number.
    std::size_t threads = 1;
    // The folders (or files) the list was collected from: a file that only a system keeps (IsSystemFile) below the one
    // it lies in, or by its name alone where it lies in none, is listed but not filed (SystemFile), unless allFiles.
    std::vector<std::string> scannedFrom;
    bool allFiles = false;
    // Keep a shot's files together (the batch tool's --keep-together): the files of one folder that share the name
    // before its first dot (FindShotCandidates) and are one shot (ChooseShot) go into one folder under one stem.
    bool keepTogether = false;
    // The progress is reported at most this often, and for the last file always (ProgressPacer); 0 reports each file.
    std::chrono::milliseconds progressEvery{50};
};

}  // namespace quorrin
