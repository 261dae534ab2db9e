#pragma once
// A run: files every entry of a list as its options say, and reports through its events what happens (options in,
// events out). The window and the batch tool both start runs here, each with a sink of its own (run_events.h).

#include "imaging/gdip_image.h"
#include "organiser/file_examination.h"
#include "organiser/placers.h"
#include "organiser/run_events.h"
#include "organiser/run_options.h"
#include "platform/path_list.h"

#include <atomic>
#include <string>
#include <vector>

namespace quorrin {

// The whole run over `files`. A run is refused, with RunRefused and nothing filed, when the list is empty, when there
// is no save folder, or when a real run's save folder cannot be made or written to (PrepareSaveFolder); else it files
// every entry with the outcome of filing them one by one in list order, on options.threads threads (FileEveryEntry).
// Each file's FileDone, and the progress, come in list order (but that with keepTogether a shot's members come
// together, at the place of the first: FileEveryEntry's filing order). Once stopRequested is set no further file is
// begun: the run ends after the files in flight, with the progress of the last one. The first file that finds the save
// folder's disk full ends the run likewise (RunsOutOfRoom). Every run that began filing ends with RunEnded and its
// tally, which the run returns as well. A real run that copies or moves leaves no empty folder of its own making
// behind.
//
// The organiser's own copies in the save folder (FiledOutputFinder, and IsFiledCopy once a file is examined) are not
// filed again: they count in the progress, stay where they are and are Skipped. Every other file is filed, also one
// that lies in the save folder (a folder of new pictures kept inside the library, or the library itself dropped).
//
// `image` serves the examinations on the calling thread; it must not be used elsewhere during the run.
RunTally RunFiling(const std::vector<std::string>& files, const RunOptions& options, GdipImage& image,
                   RunEvents& events, const std::atomic<bool>& stopRequested);
// The same over a compact list (the batch tool's, for long lists).
RunTally RunFiling(const PathList& files, const RunOptions& options, GdipImage& image, RunEvents& events,
                   const std::atomic<bool>& stopRequested);

// One file filed on its own, as a run files each file (but for the look for the organiser's own copies): examined
// (ExamineFile, its file times through readFileTimes when given), given its target (ChooseTarget) and placed by
// `placer` (a refused target is not placed: Refused). `placerIsNew`: nothing was placed through the placer before.
// `image` keeps the file's picture loaded afterwards.
FileResult FileOneFile(const std::string& source, const RunOptions& options, GdipImage& image, Placer& placer,
                       bool placerIsNew, const FileTimeReader* readFileTimes = nullptr);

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
