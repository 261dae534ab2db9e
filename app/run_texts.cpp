#include "app/run_texts.h"

namespace quorrin {

std::string RunMessageTitle() { return "信息："; }

std::string RunRefusedMessage(RunRefusal why, const std::string& saveFolder, const std::error_code& error)
{
    switch (why) {
        case RunRefusal::NoFiles:
            return "没有要处理的图片，请导入需要处理的图片！";
        case RunRefusal::NoSaveFolder:
            return "请指定保存目录！";
        case RunRefusal::SaveFolderUnusable:
            break;
    }
    return "保存目录不能写入：" + saveFolder + "\r\n原因：" + error.message();
}

std::string ProgressText(std::size_t done, std::size_t count)
{
    return std::to_string(done) + "/" + std::to_string(count);
}

std::string RunDoneText() { return "完成"; }

std::string CopyFailureLines(const std::string& source, const PlacementResult& result, const std::string& saveFolder)
{
    std::string reason;
    if (result.outcome == PlacementOutcome::Failed) {
        reason = result.error ? result.error.message() : std::string("未知错误");
    } else if (result.outcome != PlacementOutcome::Refused) {
        return {};
    } else if (saveFolder.empty()) {
        reason = "没有指定保存目录";
    } else {
        reason = "照片里的拍摄日期不能用作文件夹名或文件名";
    }
    return "\r\n复制失败提示：" + source + " ----> " + result.target + "\r\n原因：" + reason + "\r\n";
}

std::string OutOfRoomLines(const std::string& source, const PlacementResult& result)
{
    return "\r\n保存目录所在的磁盘空间不足，整理已停止：" + source + " ----> " + result.target + "\r\n原因：" +
           result.error.message() + "\r\n";
}

std::string RunSummaryLine(const RunTally& tally)
{
    const auto count = [](std::size_t n) { return std::to_string(n); };
    const bool nothingDone =
        tally.filed == 0 && tally.renewed == 0 && tally.foldersOnly == 0 && tally.originalsKept == 0;
    std::string line = "\r\n";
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
    line += "。共 " + count(tally.total) + " 个文件：已整理 " + count(tally.filed - tally.filedNumbered) +
            " 个，编号命名 " + count(tally.filedNumbered) + " 个，已存在 " + count(tally.alreadyThere) +
            " 个，已更新 " + count(tally.renewed) + " 个，跳过已整理的 " + count(tally.skipped) + " 个，失败 " +
            count(tally.failed) + " 个";
    if (tally.foldersOnly > 0) {
        line += "，只建了文件夹 " + count(tally.foldersOnly) + " 个";
    }
    if (tally.originalsKept > 0) {
        line += "，已整理但原文件未能删除 " + count(tally.originalsKept) + " 个（" +
                tally.originalsKeptBecause.message() + "）";
    }
    line += "。\r\n";
    return line;
}

}  // namespace quorrin
