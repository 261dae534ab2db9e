#include "organiser/batch_run.h"

#include "organiser/file_organiser.h"
#include "platform/file_system.h"

#include <climits>
#include <unordered_set>

namespace quorrin {
namespace {

constexpr char kSeparator = '/';

std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == kSeparator) {
        path.pop_back();
    }
    return path;
}

bool IsBeneath(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    return folder.back() == kSeparator || path[folder.size()] == kSeparator;
}

}  // namespace

void BatchTally::Count(PlacementOutcome outcome)
{
    switch (outcome) {
        case PlacementOutcome::Placed:
        case PlacementOutcome::PlacedNumbered:
            ++filed;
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
    }
}

FolderBelow::FolderBelow(const std::string& folder)
    : real_(folder.empty() ? std::string() : RealPath(folder)), written_(WithoutTrailingSeparators(folder))
{
}

bool FolderBelow::Holds(const std::string& path)
{
    if (written_.empty()) {
        return false;
    }
    if (IsBeneath(path, written_)) {
        return true;
    }
    const auto slash = path.rfind(kSeparator);
    if (slash == std::string::npos || real_.empty()) {
        return false;
    }
    const std::string parent = slash == 0 ? std::string(1, kSeparator) : path.substr(0, slash);
    if (parent != lastParent_) {
        const std::string realParent = RealPath(parent);
        lastAnswer_ = realParent == real_ || IsBeneath(realParent, real_);
        lastParent_ = parent;
    }
    return lastAnswer_;
}

namespace {

template <class List>
BatchTally RunOver(BatchJob& job, const List& files, const std::atomic<bool>& stopRequested)
{
    WindowOperations& window = job.window;
    BatchTally tally;
    tally.total = files.size();
    const int count = files.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(files.size());
    window.SetProgressRange(0, count);

    job.monthFolders = window.IsChecked(Control::选择框_按月创建文件夹分类) ? 1 : 0;
    // With neither handling option checked the mode stays as the previous run left it.
    if (window.IsChecked(Control::单选框_复制)) {
        job.handlingMode = kHandlingCopy;
    }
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

    tally.started = true;
    PlacementPlan plan;
    FilingOptions options;
    options.plan = job.dryRun ? &plan : nullptr;
    std::unordered_set<std::string> knownFolders;
    options.knownFolders = &knownFolders;
    FolderBelow saveFolder(job.saveFolder);
    const std::string total = std::to_string(count);
    std::string scratch;
    for (int i = 1; i <= count; ++i) {
        if (stopRequested.load()) {
            tally.stopped = true;
            return tally;
        }
        const std::string& source = PathAt(files, static_cast<std::size_t>(i - 1), scratch);
        PlacementResult result;
        if (saveFolder.Holds(source)) {
            result.outcome = PlacementOutcome::Skipped;
            result.target = source;
        } else {
            OrganiseFile(source, job.saveFolder, job.handlingMode, job.monthFolders, job.image, job.window, result,
                         options);
        }
        tally.Count(result.outcome);
        ++tally.handled;
        if (job.fileDone) {
            job.fileDone(static_cast<std::size_t>(i), source, result);
        }
        window.SetProgressPosition(i);
        window.SetStatusText(kStatusPartProgress, std::to_string(i) + "/" + total);
    }
    window.SetStatusText(kStatusPartProgress, "完成");
    return tally;
}

}  // namespace

BatchTally RunBatch(BatchJob& job, const std::atomic<bool>& stopRequested)
{
    return RunOver(job, job.files, stopRequested);
}

BatchTally RunBatchOverPathList(BatchJob& job, const PathList& files, const std::atomic<bool>& stopRequested)
{
    return RunOver(job, files, stopRequested);
}

}  // namespace quorrin
