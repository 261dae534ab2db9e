/*
 * Carries a run from the window's controls to its texts. ReadRunOptions turns the controls into
 * RunOptions, RunBatch passes these and the file list to RunFiling, and a WindowRunSink built for
 * that run turns the events coming back into progress, log lines and a summary. The sink's two
 * told-once flags are never reset, so each run needs a sink of its own. OrganiseFile takes a
 * shorter path: it files one file without a sink and logs a copy failure itself.
 */
#include "app/window_run.h"

#include "app/run_texts.h"

#include <climits>
#include <utility>

namespace quorrin {
namespace {

// A count as the progress bar takes it.
int ProgressCount(std::size_t count)
{
    // A count above INT_MAX is held there, since a plain cast could give the bar a negative
    // number.
    return count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

}  // namespace

Handling HandlingOf(std::int32_t handlingMode)
{
    switch (handlingMode) {
        case kHandlingCopy:
            return Handling::Copy;
        case kHandlingMove:
            return Handling::Move;
        default:
            return Handling::FolderOnly;
    }
}

RunOptions ReadRunOptions(WindowOperations& window, std::int32_t& handlingMode, std::int32_t& monthFolders)
{
    monthFolders = window.IsChecked(Control::选择框_按月创建文件夹分类) ? 1 : 0;
    // With neither handling option checked the mode stays as the previous run left it.
    if (window.IsChecked(Control::单选框_复制)) {
        handlingMode = kHandlingCopy;
    }
    if (window.IsChecked(Control::单选框_移动)) {
        handlingMode = kHandlingMove;
    }
    RunOptions options;
    // The save folder is not filled in here; it must be in options.layout before a WindowRunSink
    // is built, which takes its copy then.
    options.layout.monthFolders = monthFolders == 1;
    options.handling = HandlingOf(handlingMode);
    return options;
}

WindowRunSink::WindowRunSink(WindowOperations& window, const RunOptions& options,
                             std::vector<UnreadableFolder> foldersNotRead)
    : window_(window),
      saveFolder_(options.layout.saveFolder),
      foldersNotRead_(std::move(foldersNotRead)),
      logsCopyFailures_(options.handling == Handling::Copy && !options.dryRun)
{
}

void WindowRunSink::RunStarted(std::size_t count) { window_.SetProgressRange(0, ProgressCount(count)); }

void WindowRunSink::RunRefused(RunRefusal why, const std::error_code& error)
{
    window_.ShowMessage(RunRefusedMessage(why, saveFolder_, error), RunMessageTitle());
}

void WindowRunSink::TellFoldersNotRead()
{
    // FileDone and RunEnded both come through here, so the folders are told even when no file was
    // finished.
    if (!foldersTold_ && !foldersNotRead_.empty()) {
        window_.AppendLogText(UnreadableFolderLines(foldersNotRead_));
    }
    foldersTold_ = true;
}

void WindowRunSink::FileDone(const FileResult& file)
{
    TellFoldersNotRead();
    // Tested before the copy branch and whatever the handling: a move without room is told too,
    // and a copy without room does not also get its CopyFailureLines.
    if (RunsOutOfRoom(file.placement)) {
        // One message for the run: the files in flight that found no room either add none.
        if (!outOfRoomTold_) {
            window_.AppendLogText(OutOfRoomLines(file.source, file.placement));
        }
        outOfRoomTold_ = true;
    } else if (logsCopyFailures_) {
        if (const std::string lines = CopyFailureLines(file.source, file.placement, saveFolder_); !lines.empty()) {
            window_.AppendLogText(lines);
        }
    }
}

void WindowRunSink::Progress(std::size_t done, std::size_t count)
{
    window_.SetProgressPosition(ProgressCount(done));
    window_.SetStatusText(kStatusPartProgress, ProgressText(done, count));
}

void WindowRunSink::RunEnded(const RunTally& tally)
{
    TellFoldersNotRead();
    // A stopped run keeps the last progress text in the status part; the summary follows either
    // way.
    if (!tally.stopped) {
        window_.SetStatusText(kStatusPartProgress, RunDoneText());
    }
    const std::string summary = RunSummary(tally, foldersNotRead_.size());
    window_.AppendLogText("\r\n" + summary + "\r\n");
    window_.ShowRunSummary(summary);
}

RunTally RunBatch(WindowRun& run, const std::atomic<bool>& stopRequested)
{
    // The sink is local to this call, so no event may reach it once RunFiling has returned.
    WindowRunSink sink(run.window, run.options, run.foldersNotRead);
    return RunFiling(run.files, run.options, run.image, sink, stopRequested);
}

std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window,
                         const OrganiseFileAids& aids)
{
    RunOptions options;
    options.layout = {saveFolder, monthFolders == 1};
    options.handling = HandlingOf(handlingMode);
    DiskPlacer ownPlacer;
    Placer& placer = aids.placer != nullptr ? *aids.placer : ownPlacer;
    // A placer of this call's own has given no name yet.
    const FileResult file = FileOneFile(sourcePath, options, image, placer, aids.placer == nullptr, aids.readFileTimes);
    // options.dryRun is not set in this function, so the placer itself is asked whether it really
    // writes.
    if (handlingMode == kHandlingCopy && !placer.IsDryRun()) {
        if (const std::string lines = CopyFailureLines(sourcePath, file.placement, saveFolder); !lines.empty()) {
            window.AppendLogText(lines);
        }
    }
    if (aids.result != nullptr) {
        *aids.result = file.placement;
    }
    return file.placement.target;
}

}  // namespace quorrin
