#pragma once
// The window's texts of a run: its message boxes, its log lines, its summary and the progress in status part 5. The
// window's run sink (app/window_run.h) and OrganiseFile make them from what the run reports; nothing below the window
// writes a text of a run. The texts are in the window's language (app/window_language.h): the Chinese given here, or
// their translation from the window's catalogue (context "RunTexts"). Texts in the window's code page (UTF-8 here);
// every path in them is shown whole (VisibleText), whatever bytes it holds.

#include "intake/folder_scan.h"
#include "organiser/run_events.h"

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace quorrin {

// The title of the run's message boxes: "信息：".
std::string RunMessageTitle();
// The message of a run that files nothing: "没有要处理的图片，请导入需要处理的图片！" for an empty list,
// "请指定保存目录！" without a save folder, "保存目录不能写入：" + the save folder + "\r\n原因：" + the reason for a
// save folder that cannot be made or written to.
std::string RunRefusedMessage(RunRefusal why, const std::string& saveFolder, const std::error_code& error);

// Status part 5 during a run, "i/n", and at the end of a run that went through its list, "完成".
std::string ProgressText(std::size_t done, std::size_t count);
std::string RunDoneText();

// The log view's lines for a file that could not be filed in copy mode (Failed or Refused), empty for any other
// outcome: "\r\n复制失败提示：" + source + " ----> " + target + "\r\n", then "原因：" + the reason + "\r\n" (the
// system's error text, or why nothing was tried).
std::string CopyFailureLines(const std::string& source, const PlacementResult& result, const std::string& saveFolder);

// The log view's one message for a run whose save folder's disk is full, naming the file that did not fit and why, in
// place of that file's copy-failure lines.
std::string OutOfRoomLines(const std::string& source, const PlacementResult& result);

// The log view's lines for the folders a drop could not read (their files are missing from the list): each folder and
// the system's reason, as the copy-failure lines give a file. Empty for none.
std::string UnreadableFolderLines(const std::vector<UnreadableFolder>& folders);

// How a run ended, in one sentence without line breaks (the window's summary line; the log view gets it on a line of
// its own): how the run ended, with what went wrong first (folders of its list that could not be read, failed files),
// so that a run that missed files cannot pass for a success; a run stopped on a full disk or by the user with the files
// it did not go through; then the count of every outcome, and of the folders not read.
std::string RunSummary(const RunTally& tally, std::size_t foldersNotRead);

}  // namespace quorrin
