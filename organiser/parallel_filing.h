#pragma once
// Filing a whole list on one or several threads, with exactly the outcome of filing it one file at a time in filing
// order: the same targets and numbered names, the same results handed out in filing order.
//
// The filing order is the list's, but that the members of a candidate shot (`shots`) are filed as one unit at the
// place of their first member: examined together, given their targets together (ChooseShotTargets, where they are one
// shot; else each its own), and placed one after the other under one number. In a sorted list a shot's members
// mostly lie side by side anyway.
//
// Each unit is examined (ExamineFile: its pictures, its times) and given its targets on any thread, as far ahead of
// the units handed out as a small window allows. Its placement waits until every earlier unit has its targets: the
// placements that may meet on one name (PlacementGroupKey) are then made one after the other in filing order, and
// the others on whichever thread is free. The result of each file is handed out, in filing order, by one thread at a
// time.

#include "imaging/gdip_image.h"
#include "organiser/duplicate_finder.h"
#include "organiser/file_examination.h"
#include "organiser/filing_decision.h"
#include "organiser/placers.h"
#include "organiser/run_events.h"
#include "organiser/run_options.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quorrin {

struct ParallelFilingJob {
    // The list: sets `path` to the entry at `index` (less than count). Called from any thread, several at once.
    std::function<void(std::size_t index, std::string& path)> pathAt;
    std::size_t count = 0;
    // Candidate shots (FindShotCandidates: indexes of the list, each shot's in list order), filed as one unit each. A
    // candidate of more than a dozen files is none: its files are filed each by itself.
    std::vector<std::vector<std::size_t>> shots;
    FilingLayout layout;
    Handling handling = Handling::Copy;
    // Date videos by their own records (ExamineFile's videoDates).
    bool videoDates = false;
    // Examines one file in place of ExamineFile (for tests, which file paths that name no file); empty for ExamineFile.
    std::function<void(const std::string& path, GdipImage& image, ExaminedFile& examined)> examine;
    Placer* placer = nullptr;
    // The threads that file, the calling one among them; 1 files on the calling thread alone.
    std::size_t threads = 1;
    // How many files the process may hold open (RaiseOpenFileLimit); the threads and the files held open ahead stay
    // within it (ThreadsWithin, FilesAhead). 0 for no bound.
    std::size_t openFiles = 0;
    // Serves the calling thread's examinations; every other thread has an image of its own.
    GdipImage* image = nullptr;
    // True for a file that only a system keeps (SystemFile, not examined, target = the file itself). Called on any
    // thread, several at once; none where every file is filed.
    std::function<bool(const std::string& path)> isSystemFile;
    // True for a file that is not filed at all (Skipped, target = the file itself). Asked in list order on each thread
    // for the files that thread examines; every thread has its own (made by this call), so it may keep state.
    std::function<std::function<bool(const std::string& path)>()> makeSkipTest;
    // True for a file that is not filed after all once its facts and target are known (Skipped likewise). Called on
    // any thread, several at once.
    std::function<bool(const std::string& path, const FileFacts& facts, const FilingTarget& target)> skipAsFiled;
    // Prepared for this list: a file whose content it finds filed or earlier in the list is a Duplicate, not placed.
    // Null to file every file.
    const DuplicateFinder* duplicates = nullptr;
    // Called for every file the run went through, in filing order, on one thread at a time (any of the filing threads).
    std::function<void(const FileResult& file)> filed;
};

// How many files the examinations on `threads` threads may run ahead of the results handed out: every file (or shot)
// from the first not handed out on is taken only while it is fewer than this many places ahead. Enough to keep every
// thread busy past a large file, little enough that the files held open and the results held back stay few. With
// `openFiles`, the process's bound on open files, no more than fit beside what the threads hold (at least 1).
std::size_t FilesAhead(std::size_t threads, std::size_t openFiles = 0);

// How many of `threads` threads may file at once within `openFiles` open files (0: no bound), at least 1: a file
// that could not be opened for want of a descriptor would be a failure.
std::size_t ThreadsWithin(std::size_t threads, std::size_t openFiles);

// Files every entry of the list and returns how many were handed to `filed`: all of them, or, once stopRequested was
// seen or a result handed out ran out of room (RunsOutOfRoom), the files in flight by then (a beginning of the filing
// order: no file after one that was left out is filed; a shot is filed whole or not at all).
std::size_t FileEveryEntry(const ParallelFilingJob& job, const std::atomic<bool>& stopRequested);

}  // namespace quorrin
