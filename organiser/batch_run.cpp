#include "organiser/batch_run.h"

#include "organiser/file_organiser.h"

#include <climits>

namespace quorrin {

void RunBatch(BatchJob& job, const std::atomic<bool>& stopRequested)
{
    WindowOperations& window = job.window;
    const int count =
        job.files.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(job.files.size());
    window.SetProgressRange(0, count);

    job.monthFolders = window.IsChecked(Control::选择框_按月创建文件夹分类) ? 1 : 0;
    // With neither handling option checked the mode stays as the previous run left it.
    if (window.IsChecked(Control::单选框_复制)) {
        job.handlingMode = kHandlingCopy;
    }
    if (window.IsChecked(Control::单选框_移动)) {
        job.handlingMode = kHandlingMove;
    }

    if (job.files.empty()) {
        window.ShowMessage("没有要处理的图片，请导入需要处理的图片！", "信息：");
        return;
    }
    if (job.saveFolder.empty()) {
        window.ShowMessage("请指定保存目录！", "信息：");
        return;
    }

    const std::string total = std::to_string(count);
    for (int i = 1; i <= count; ++i) {
        if (stopRequested.load()) {
            return;
        }
        OrganiseFile(job.files[static_cast<std::size_t>(i - 1)], job.saveFolder, job.handlingMode, job.monthFolders,
                     job.image, job.window);
        window.SetProgressPosition(i);
        window.SetStatusText(kStatusPartProgress, std::to_string(i) + "/" + total);
    }
    window.SetStatusText(kStatusPartProgress, "完成");
}

}  // namespace quorrin
