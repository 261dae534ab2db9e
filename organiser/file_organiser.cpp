/*
 * Files one photo or video by passing it through examination, target choice and placement. The two
 * shorter overloads only fill in a result or options and forward to the third, which does the
 * work. There the facts from ExamineFile decide the target, and the source it opened goes on to
 * the placer. A copy that fails or is refused ends as lines in the window's log.
 */
#include "organiser/file_organiser.h"

namespace quorrin {

std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window)
{
    PlacementResult result;
    return OrganiseFile(sourcePath, saveFolder, handlingMode, monthFolders, image, window, result);
}

std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window,
                         const FileTimeReader& readFileTimes)
{
    PlacementResult result;
    return OrganiseFile(sourcePath, saveFolder, handlingMode, monthFolders, image, window, result,
                        {.readFileTimes = &readFileTimes});
}

std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window, PlacementResult& result,
                         const FilingOptions& options)
{
    ExaminedFile examined;
    ExamineFile(sourcePath, image, options.readFileTimes, examined);
    const FilingTarget target = ChooseTarget(sourcePath, examined.facts, {saveFolder, monthFolders == 1});
    // Built for this call alone, so it remembers no folders or names from earlier files.
    DiskPlacer ownPlacer;
    Placer& placer = options.placer != nullptr ? *options.placer : ownPlacer;
    if (target.refusal != Refusal::None) {
        // A refused target never reaches the placer, so not even its folder is made.
        result = {PlacementOutcome::Refused, target.Path(), {}};
    } else {
        // A placer of this call's own has given no name yet.
        result = placer.Place(sourcePath, examined.Opened(), target, handlingMode, options.placer == nullptr);
    }
    if (handlingMode == kHandlingCopy && !placer.IsDryRun()) {
        if (const std::string lines = CopyFailureLines(sourcePath, result, saveFolder); !lines.empty()) {
            window.AppendLogText(lines);
        }
    }
    return result.target;
}

std::string CopyFailureLines(const std::string& source, const PlacementResult& result, const std::string& saveFolder)
{
    std::string reason;
    if (result.outcome == PlacementOutcome::Failed) {
        // A zero error code's message would read like success, so a failure without a code gets a
        // fixed text.
        reason = result.error ? result.error.message() : std::string("未知错误");
    } else if (result.outcome != PlacementOutcome::Refused) {
        return {};
    } else if (saveFolder.empty()) {
        // Tested before the date is blamed: with no save folder, any date would be refused.
        reason = "没有指定保存目录";
    } else {
        reason = "照片里的拍摄日期不能用作文件夹名或文件名";
    }
    return "\r\n复制失败提示：" + source + " ----> " + result.target + "\r\n原因：" + reason + "\r\n";
}

}  // namespace quorrin
