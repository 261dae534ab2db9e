#pragma once
// The run as the window starts and shows it. The start button reads the run's options from the controls on the UI
// thread (ReadRunOptions, which sets HandlingMode and MonthFolders as well); the worker thread runs the batch
// (RunBatch), and the window's sink (WindowRunSink) turns the run's events into the window's texts: the progress, the
// message boxes, the lines for the folders the drop could not read and for the copy failures, "完成" and the summary
// (app/run_texts.h). Every window call of the sink is handed to the UI thread: the worker never waits for it.
// OrganiseFile files one file as the window's log shows it.

#include "imaging/gdip_image.h"
#include "intake/folder_scan.h"
#include "organiser/file_examination.h"
#include "organiser/filing_run.h"
#include "organiser/placers.h"
#include "organiser/run_events.h"
#include "organiser/run_options.h"
#include "window_ops/window_operations.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorrin {

// The values of the shared HandlingMode: 1 copies, 2 moves, any other value neither (only the folders are made).
constexpr std::int32_t kHandlingCopy = 1;
constexpr std::int32_t kHandlingMove = 2;
Handling HandlingOf(std::int32_t handlingMode);

// The options of a run as the controls give them, read when the start button is pressed: monthFolders becomes 1 when
// the month check box is checked, else 0; handlingMode 1 when the copy option is checked, then 2 when the move option
// is, and with neither it keeps its value (0 before the first run). The options file by those two values.
RunOptions ReadRunOptions(WindowOperations& window, std::int32_t& handlingMode, std::int32_t& monthFolders);

// One run of the window.
struct WindowRun {
    WindowOperations& window;
    std::vector<std::string> files;  // FileList, copied when the run starts
    RunOptions options;              // the save folder (SaveFolder, copied likewise) in options.layout
    GdipImage& image;                // used by this run alone
    // The folders the drop that made the list could not read: their files are missing from it.
    std::vector<UnreadableFolder> foldersNotRead = {};
};

// The window's sink: the run's events as the window shows them.
class WindowRunSink : public RunEvents {
public:
    // foldersNotRead: those of the run's list (WindowRun), told with the run's own lines and counted in its summary.
    WindowRunSink(WindowOperations& window, const RunOptions& options,
                  std::vector<UnreadableFolder> foldersNotRead = {});

    // The progress bar's range: 0 to the count.
    void RunStarted(std::size_t count) override;
    // A message box (RunRefusedMessage), shown on the UI thread.
    void RunRefused(RunRefusal why, const std::error_code& error) override;
    // The run's first lines are the folders not read (UnreadableFolderLines). A real run that copies logs each failure
    // (CopyFailureLines); the first file that finds the disk full is told once (OutOfRoomLines), and the files in
    // flight that find no room either add no lines.
    void FileDone(const FileResult& file) override;
    // The progress bar's position and "i/n" in status part 5.
    void Progress(std::size_t done, std::size_t count) override;
    // "完成" in status part 5 when the run went through its list, then the summary (RunSummary) on a line of its own
    // in the log view and in the window's summary line.
    void RunEnded(const RunTally& tally) override;

private:
    // The folders not read, once, before the run's other lines.
    void TellFoldersNotRead();

    WindowOperations& window_;
    std::string saveFolder_;
    std::vector<UnreadableFolder> foldersNotRead_;
    bool logsCopyFailures_;
    bool foldersTold_ = false;
    bool outOfRoomTold_ = false;
};

// The whole run, on the worker thread: RunFiling over the run's copies of the list and the save folder with its
// options, its events shown by a WindowRunSink with the run's folders not read (so a missing list or save folder, or a
// save folder that cannot be written, is told in a message box and nothing is filed).
RunTally RunBatch(WindowRun& run, const std::atomic<bool>& stopRequested);

// What OrganiseFile may be given beside the specified arguments (tests).
struct OrganiseFileAids {
    // Reads the file times in place of ReadFileTimeTexts when given.
    const FileTimeReader* readFileTimes = nullptr;
    // Places the file; a DiskPlacer of this call's own when not given. A dry run's (DryRunPlacer) makes, copies, moves
    // and logs nothing: the result tells what a real run would do.
    Placer* placer = nullptr;
    // Receives what happened to the file.
    PlacementResult* result = nullptr;
};

// Files sourcePath under saveFolder and returns the target path it was meant for (the caller need not use it), as a
// run files each of its files (FileOneFile): the folder is saveFolder/yyyy/ or, when monthFolders is 1,
// saveFolder/yyyy/MM/; handlingMode kHandlingCopy copies, kHandlingMove moves, any other value only makes the folder
// (FolderOnly). A file that cannot be filed in copy mode (Failed, or Refused: no save folder, or a date that would lead
// out of its folder) adds its CopyFailureLines to the log view; a failed move is not reported. `image` is loaded with
// the file and stays loaded afterwards; it must not be used by another thread meanwhile.
std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window,
                         const OrganiseFileAids& aids = {});

}  // namespace quorrin
