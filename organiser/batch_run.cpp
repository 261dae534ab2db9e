/*
 * Runs one filing batch from window settings to summary line. RunBatch and RunBatchOverPathList
 * both lead to RunOver, which reads the options, checks the preconditions, sets up a
 * ParallelFilingJob and lets FileEveryEntry work through it. Results come back through the filed
 * callback, which updates the BatchTally, the log and the progress display. FiledOutputFinder
 * tells the engine which paths already are filed output, and RunSummaryLine turns the finished
 * tally into text.
 */
#include "organiser/batch_run.h"

#include "organiser/file_organiser.h"
#include "organiser/filed_name.h"
#include "organiser/parallel_filing.h"
#include "organiser/progress_pacer.h"
#include "platform/file_system.h"

#include <climits>
#include <memory>
#include <string>

namespace quorrin {

// A numbered placement raises two counters, so filedNumbered is a part of filed and never exceeds
// it through this method. The handled count is not touched here; the filed callback in RunOver
// keeps it. The switch has no default, so an outcome added later would be counted nowhere until it
// gets a case.
void BatchTally::Count(PlacementOutcome outcome)
{
    switch (outcome) {
        case PlacementOutcome::Placed:
            ++filed;
            break;
        case PlacementOutcome::PlacedNumbered:
            ++filed;
            ++filedNumbered;
            break;
        case PlacementOutcome::Renewed:
            ++renewed;
            break;
        case PlacementOutcome::AlreadyThere:
            ++alreadyThere;
            break;
        case PlacementOutcome::Skipped:
            ++skipped;
            break;
        case PlacementOutcome::Refused:
        case PlacementOutcome::Failed:
            ++failed;
            break;
        case PlacementOutcome::FolderOnly:
            ++foldersOnly;
            break;
        case PlacementOutcome::FiledOriginalKept:
            ++originalsKept;
            break;
    }
}

std::string RunSummaryLine(const BatchTally& tally)
{
    const auto count = [](std::size_t n) { return std::to_string(n); };
    // Files already there or skipped don't count as work done, so a repeat run over filed pictures
    // reports that nothing new was needed.
    const bool nothingDone =
        tally.filed == 0 && tally.renewed == 0 && tally.foldersOnly == 0 && tally.originalsKept == 0;
    std::string line = "\r\n";
    // Comes before the stopped test because RunOver sets both flags when the disk is full, and the
    // reason would otherwise be lost.
    if (tally.outOfRoom) {
        line += "整理已停止：保存目录所在的磁盘空间不足，处理了 " + count(tally.handled) + "/" + count(tally.total) +
                " 个文件，" + count(tally.NotTried()) + " 个文件没有处理";
    } else if (tally.stopped) {
        line += "整理已中止，处理了 " + count(tally.handled) + "/" + count(tally.total) + " 个文件";
    } else if (tally.failed > 0 && nothingDone && tally.alreadyThere == 0) {
        line += "整理失败，没有一个文件整理成功";
    } else if (tally.failed > 0) {
        line += "整理结束，但有 " + count(tally.failed) + " 个文件失败";
    } else if (nothingDone) {
        line += "整理结束，没有需要新整理的文件";
    } else {
        line += "整理结束";
    }
    // Numbered files are taken out of the first figure so that none is counted twice: filed 5 with
    // filedNumbered 2 prints 3 and 2.
    line += "。共 " + count(tally.total) + " 个文件：已整理 " + count(tally.filed - tally.filedNumbered) +
            " 个，编号命名 " + count(tally.filedNumbered) + " 个，已存在 " + count(tally.alreadyThere) +
            " 个，已更新 " + count(tally.renewed) + " 个，跳过已整理的 " + count(tally.skipped) + " 个，失败 " +
            count(tally.failed) + " 个";
    if (tally.foldersOnly > 0) {
        line += "，只建了文件夹 " + count(tally.foldersOnly) + " 个";
    }
    if (tally.originalsKept > 0) {
        // Shows a single reason for the whole group, the first one RunOver recorded.
        line += "，已整理但原文件未能删除 " + count(tally.originalsKept) + " 个（" +
                tally.originalsKeptBecause.message() + "）";
    }
    line += "。\r\n";
    return line;
}

std::string OutOfRoomLines(const std::string& source, const PlacementResult& result)
{
    return "\r\n保存目录所在的磁盘空间不足，整理已停止：" + source + " ----> " + result.target + "\r\n原因：" +
           result.error.message() + "\r\n";
}

// The real path is resolved once, here, so a link changed later is not noticed. It is left empty
// when there is no save folder, and Holds then relies on the path as written.
FiledOutputFinder::FiledOutputFinder(const std::string& saveFolder)
    : written_(saveFolder), real_(saveFolder.empty() ? std::string() : RealPath(saveFolder))
{
}

bool FiledOutputFinder::Holds(const std::string& path)
{
    // The comparison as written comes first because it needs no path resolution.
    if (IsFiledOutput(path, written_)) {
        return true;
    }
    const auto slash = path.rfind('/');
    if (real_.empty() || slash == std::string::npos) {
        return false;
    }
    // The path may reach the save folder another way: its folder is compared with links resolved.
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    // Remembers the last folder, so a run of files from one folder resolves it once. A failed
    // resolution is remembered too, as an empty text. This makes Holds change the object, so one
    // finder must not be used by two threads at the same time.
    if (parent != lastParent_) {
        lastRealParent_ = RealPath(parent);
        lastParent_ = parent;
    }
    if (lastRealParent_.empty()) {
        return false;
    }
    std::string resolved = lastRealParent_;
    // Only the root already ends in a slash; the test avoids "//name".
    if (resolved.back() != '/') {
        resolved += '/';
    }
    // Puts the file name back on the resolved folder: with /link pointing to /save, "/link/a.jpg"
    // becomes "/save/a.jpg". The file name itself is not resolved.
    resolved.append(path, slash + 1, std::string::npos);
    return IsFiledOutput(resolved, real_);
}

namespace {

template <class List>
BatchTally RunOver(BatchJob& job, const List& files, const std::atomic<bool>& stopRequested)
{
    WindowOperations& window = job.window;
    BatchTally tally;
    tally.total = files.size();
    // The window and the pacer take positions as int, so the count is capped at INT_MAX, while
    // tally.total keeps the full size.
    const int count = files.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(files.size());
    window.SetProgressRange(0, count);

    // Read before the checks below, so the job holds the window's current settings even when the
    // run returns early.
    job.monthFolders = window.IsChecked(Control::选择框_按月创建文件夹分类) ? 1 : 0;
    // With neither handling option checked the mode stays as the previous run left it.
    if (window.IsChecked(Control::单选框_复制)) {
        job.handlingMode = kHandlingCopy;
    }
    // Tested after copy, so move wins if both options are checked.
    if (window.IsChecked(Control::单选框_移动)) {
        job.handlingMode = kHandlingMove;
    }

    if (files.empty()) {
        window.ShowMessage("没有要处理的图片，请导入需要处理的图片！", "信息：");
        return tally;
    }
    if (job.saveFolder.empty()) {
        window.ShowMessage("请指定保存目录！", "信息：");
        return tally;
    }
    // A dry run does not prepare the save folder.
    if (!job.dryRun) {
        if (const std::error_code problem = PrepareSaveFolder(job.saveFolder)) {
            window.ShowMessage("保存目录不能写入：" + job.saveFolder + "\r\n原因：" + problem.message(), "信息：");
            return tally;
        }
    }

    // The returns above leave this false, which lets the caller tell a run that never began from
    // one that handled nothing.
    tally.started = true;
    DiskPlacer diskPlacer;
    DryRunPlacer dryRunPlacer;
    const std::string total = std::to_string(count);
    ProgressPacer pacer(count, job.progressEvery, ProgressPacer::Clock::now());
    const auto showProgress = [&](int position) {
        window.SetProgressPosition(position);
        window.SetStatusText(kStatusPartProgress, std::to_string(position) + "/" + total);
    };

    // The callbacks refer to locals of this function and to the job, so the engine must be
    // finished with them before RunOver returns.
    ParallelFilingJob engine;
    engine.pathAt = [&files](std::size_t index, std::string& path) { path = PathAt(files, index, path); };
    engine.count = static_cast<std::size_t>(count);
    engine.saveFolder = job.saveFolder;
    engine.handlingMode = job.handlingMode;
    engine.monthFolders = job.monthFolders;
    engine.videoDates = job.videoDates;
    // The cast gives both branches one pointer type; without it the conditional would have two
    // unrelated ones.
    engine.placer = job.dryRun ? static_cast<Placer*>(&dryRunPlacer) : &diskPlacer;
    engine.threads = job.threads;
    engine.image = &job.image;
    // Each call makes a new finder, so the remembered folder is not shared between separate skip
    // tests. Copies of one test share its finder through the shared pointer.
    engine.makeSkipTest = [&job] {
        return [finder = std::make_shared<FiledOutputFinder>(job.saveFolder)](const std::string& path) {
            return finder->Holds(path);
        };
    };
    // A copy filed under a date of another shape is known by its own picture's date and model.
    engine.skipAsFiled = IsFiledAs;
    // Each file's log lines, report and progress, in list order.
    engine.filed = [&](std::size_t index, const std::string& source, const PlacementResult& result,
                       DateSource dateSource) {
        if (RunsOutOfRoom(result)) {
            // One message for the run: the files in flight that found no room either add none.
            if (!tally.outOfRoom) {
                window.AppendLogText(OutOfRoomLines(source, result));
            }
            tally.outOfRoom = true;
        } else if (job.handlingMode == kHandlingCopy && !job.dryRun) {
            if (const std::string lines = CopyFailureLines(source, result, job.saveFolder); !lines.empty()) {
                window.AppendLogText(lines);
            }
        }
        // Results that ran out of room are counted too, so the tally's figures still cover every
        // file reported here.
        tally.Count(result.outcome);
        // An empty error code tests as false, so the first reason is stored and later ones don't
        // replace it.
        if (result.outcome == PlacementOutcome::FiledOriginalKept && !tally.originalsKeptBecause) {
            tally.originalsKeptBecause = result.error;
        }
        ++tally.handled;
        if (job.fileDone) {
            job.fileDone(index + 1, source, result, dateSource);
        }
        // Positions start at 1 while the index starts at 0. The index stays below the capped
        // count, so the conversion fits.
        const int position = static_cast<int>(index + 1);
        if (pacer.Due(position, ProgressPacer::Clock::now())) {
            showProgress(position);
        }
    };
    FileEveryEntry(engine, stopRequested);
    if (job.handlingMode == kHandlingCopy || job.handlingMode == kHandlingMove) {
        diskPlacer.RemoveEmptyFoldersMade();
    }

    // Shows a last position the pacer held back, so the display doesn't stop short of the files
    // handled.
    if (pacer.Unshown() != 0) {
        showProgress(pacer.Unshown());
    }
    // The second test is needed when the last file finds no room: handled then equals the count,
    // yet the run must not be shown as complete.
    if (tally.handled < static_cast<std::size_t>(count) || tally.outOfRoom) {
        tally.stopped = true;
    } else {
        window.SetStatusText(kStatusPartProgress, "完成");
    }
    // Written after the stopped flag is settled, because the summary's wording depends on it.
    window.AppendLogText(RunSummaryLine(tally));
    return tally;
}

}  // namespace

// Differs from RunBatchOverPathList just in where the list comes from: here job.files, there a
// separate PathList, with job.files left unread.
BatchTally RunBatch(BatchJob& job, const std::atomic<bool>& stopRequested)
{
    return RunOver(job, job.files, stopRequested);
}

BatchTally RunBatchOverPathList(BatchJob& job, const PathList& files, const std::atomic<bool>& stopRequested)
{
    return RunOver(job, files, stopRequested);
}

}  // namespace quorrin
