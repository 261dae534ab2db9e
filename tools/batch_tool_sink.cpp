/*
 * Turns the events of a run into console lines, a progress bar and report rows. For a finished
 * file, FileDone prints the dry-run line, then a warning or failure, then adds the report row, and
 * last may stop the process. Messages during the run go through Note, which erases the bar, writes
 * its line and draws the bar again, so the two do not mix on the terminal. Flags kept for the
 * whole run limit the kept-originals and full-disk messages to one each.
 */
#include "tools/batch_tool_sink.h"

#include "platform/console.h"
#include "platform/path_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorrin {
namespace {

// A path as people read it on this system.
std::string Shown(const std::string& path) { return NativePathText(path); }

// An error code of zero would read as success, so it is replaced by neutral words.
std::string Reason(const std::error_code& error) { return error ? error.message() : std::string("unknown error"); }

}  // namespace

std::string FailureLine(const std::string& source, const PlacementResult& result, bool move, bool dryRun)
{
    // Refusal is tested first, before the target is used to tell a read failure from a failed move
    // or copy.
    if (result.outcome == PlacementOutcome::Refused) {
        return "quorrin-photo-batch: will not file '" + Shown(source) + "' as '" + Shown(result.target) +
               "': its name would lead out of the year or month folder";
    }
    if (result.target.empty()) {
        // It could not be read at all: no target was chosen.
        return "quorrin-photo-batch: cannot read '" + Shown(source) + "': " + Reason(result.error);
    }
    return std::string("quorrin-photo-batch: ") + (dryRun ? "would fail to " : "cannot ") +
           (move ? "move '" : "copy '") + Shown(source) + "' to '" + Shown(result.target) +
           "': " + Reason(result.error);
}

// Settings are copied, but the report is held by reference and the streams as pointers, so those
// have to outlive the sink.
BatchToolSink::BatchToolSink(const Settings& settings, FileReport& report, std::FILE* out, std::FILE* err)
    : settings_(settings), report_(report), out_(out), err_(err)
{
}

void BatchToolSink::RunStarted(std::size_t count) { count_ = count; }

void BatchToolSink::RunRefused(RunRefusal why, const std::error_code& error)
{
    ClearProgressLine();
    switch (why) {
        case RunRefusal::NoFiles:
            // The window's words for an empty list.
            std::fprintf(err_, "信息：没有要处理的图片，请导入需要处理的图片！\n");
            break;
        case RunRefusal::NoSaveFolder:
            std::fprintf(err_, "quorrin-photo-batch: no save folder\n");
            break;
        case RunRefusal::SaveFolderUnusable:
            std::fprintf(err_, "quorrin-photo-batch: cannot use the save folder '%s': %s\n",
                         Shown(settings_.save).c_str(), Reason(error).c_str());
            break;
    }
    std::fflush(err_);
}

void BatchToolSink::FileDone(const FileResult& file)
{
    const PlacementResult& result = file.placement;
    if (settings_.dryRun && result.target.empty()) {
        std::fprintf(out_, "%s (%s)\n", Shown(file.source).c_str(), OutcomeWord(result.outcome, true));
    } else if (settings_.dryRun) {
        std::fprintf(out_, "%s -> %s (%s)\n", Shown(file.source).c_str(), Shown(result.target).c_str(),
                     OutcomeWord(result.outcome, true));
    }
    if (result.outcome == PlacementOutcome::FiledOriginalKept && !originalKeptTold_) {
        // Once for the run: the reason is the card's, not one file's.
        Note("quorrin-photo-batch: cannot remove the originals from '" + settings_.source + "' (" +
             Reason(result.error) + "): each file is filed as a copy and its original kept");
        originalKeptTold_ = true;
    }
    // This test comes before the general failure branch, so later files that find the disk full
    // print no line of their own.
    if (RunsOutOfRoom(result)) {
        // Once for the run: the files in flight that found no room either are only counted.
        if (!outOfRoomTold_) {
            Note(FailureLine(file.source, result, settings_.move, settings_.dryRun) + "; the disk of '" +
                 settings_.save + "' is full: the run stops here");
        }
        outOfRoomTold_ = true;
    } else if (result.outcome == PlacementOutcome::Failed || result.outcome == PlacementOutcome::Refused) {
        Note(FailureLine(file.source, result, settings_.move, settings_.dryRun));
    }
    if (report_.IsOpen() && !report_.Write(Shown(file.source), Shown(result.target), result.outcome, file.dateSource,
                                           settings_.dryRun, settings_.move ? "move" : "copy")) {
        // Called before Close, since closing may change the errno that ReportFailed reads.
        ReportFailed();
        report_.Close();
    }
    if (file.position == settings_.pauseAfter) {
        // Output still in the buffer would otherwise stay unseen while the process is stopped.
        std::fflush(out_);
        StopThisProcess();
    }
}

void BatchToolSink::Progress(std::size_t done, std::size_t count)
{
    done_ = done;
    count_ = count;
    DrawProgress(done >= count);
}

void BatchToolSink::RunEnded(const RunTally&) { ClearProgressLine(); }

void BatchToolSink::Note(const std::string& line)
{
    ClearProgressLine();
    std::fprintf(err_, "%s\n", line.c_str());
    std::fflush(err_);
    DrawProgress(true);
}

void BatchToolSink::ReportFailed()
{
    // Saved first, because the printing done by Note may overwrite errno.
    const int error = errno;
    reportFailed_ = true;
    Note("quorrin-photo-batch: cannot write the report '" + Shown(settings_.report) + "': " + std::strerror(error));
}

void BatchToolSink::DrawProgress(bool force)
{
    if (!settings_.progressBar) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Limits redrawing to once in 100 ms, unless forced or no bar is on screen; Progress forces
    // the last step so that the bar does not end on an old count.
    if (!force && barShown_ && now - lastDrawn_ < std::chrono::milliseconds(100)) {
        return;
    }
    lastDrawn_ = now;
    // At least 1, so that a count of zero does not divide by zero.
    const std::size_t span = std::max<std::size_t>(1, count_);
    // Capped so that filled cannot exceed kWidth, where the unsigned subtraction below would wrap.
    const std::size_t done = std::min(done_, span);
    constexpr std::size_t kWidth = 40;
    // With 3 of 8 files done, 3 * 40 / 8 gives 15 '#' and 25 '.', shown as 37%.
    const std::size_t filled = done * kWidth / span;
    std::string bar(filled, '#');
    bar.append(kWidth - filled, '.');
    std::fprintf(err_, "\r[%s] %s/%s %3d%%", bar.c_str(), std::to_string(done_).c_str(), std::to_string(count_).c_str(),
                 static_cast<int>(done * 100 / span));
    std::fflush(err_);
    barShown_ = true;
}

void BatchToolSink::ClearProgressLine()
{
    // Without a drawn bar nothing is written, which keeps the control sequence out of output that
    // has no bar. The sequence returns to the line's start and erases to its end.
    if (barShown_) {
        std::fprintf(err_, "\r\033[K");
        barShown_ = false;
    }
}

}  // namespace quorrin
