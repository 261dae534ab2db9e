/*
 * Answers the run's window calls with fixed check box states, plain lines of text and one progress
 * line that is redrawn in place on the same stream. Notes and messages first erase that line, so
 * that text does not land in the middle of a bar; barShown_ tells whether there is one to erase. A
 * new range shows from the next draw on.
 */
#include "tools/console_window.h"

#include <algorithm>

namespace quorrin {

ConsoleWindow::ConsoleWindow(const Options& options, std::FILE* err) : options_(options), err_(err) {}

void ConsoleWindow::SetLogText(const std::string&) {}

void ConsoleWindow::AppendLogText(const std::string&) {}

void ConsoleWindow::Note(const std::string& line)
{
    ClearProgressLine();
    std::fprintf(err_, "%s\n", line.c_str());
    std::fflush(err_);
    DrawProgress(true);
}

void ConsoleWindow::SetStatusText(int, const std::string&) {}

void ConsoleWindow::SetProgressRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
}

void ConsoleWindow::SetProgressPosition(int position)
{
    position_ = position;
    // Reaching the maximum draws even within the 100 ms pause, so the bar does not stop short of
    // its end.
    DrawProgress(position >= maximum_);
}

bool ConsoleWindow::IsChecked(Control control)
{
    switch (control) {
        // The options checked when the window starts.
        case Control::单选框_处理所有文件:
        case Control::单选框3:
        case Control::单选框7:
            return true;
        case Control::单选框_复制:
            return !options_.move;
        case Control::单选框_移动:
            return options_.move;
        case Control::选择框_按月创建文件夹分类:
            return options_.monthFolders;
        default:
            return false;
    }
}

NativeWindowHandle ConsoleWindow::GetControlHandle(Control) { return nullptr; }

void ConsoleWindow::SetLogLineNumbers(int) {}

void ConsoleWindow::ShowMessage(const std::string& text, const std::string& title)
{
    ++messages_;
    ClearProgressLine();
    std::fprintf(err_, "%s%s\n", title.c_str(), text.c_str());
    std::fflush(err_);
}

void ConsoleWindow::EndProgress() { ClearProgressLine(); }

void ConsoleWindow::DrawProgress(bool force)
{
    if (!options_.progressBar) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!force && barShown_ && now - lastDrawn_ < std::chrono::milliseconds(100)) {
        return;
    }
    lastDrawn_ = now;
    // An empty range counts as 1, which keeps the divisions below from dividing by zero.
    const int span = std::max(1, maximum_ - minimum_);
    const int done = std::clamp(position_ - minimum_, 0, span);
    constexpr int kWidth = 40;
    // For 250 of 1000 this gives 250 * 40 / 1000 = 10 marks and 30 dots, at 25%. The clamp above
    // keeps the count within 0 to 40, so neither length can turn negative.
    const int filled = static_cast<int>(static_cast<long long>(done) * kWidth / span);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(err_, "\r[%s] %d/%d %3d%%", bar.c_str(), position_, maximum_,
                 static_cast<int>(static_cast<long long>(done) * 100 / span));
    std::fflush(err_);
    barShown_ = true;
}

void ConsoleWindow::ClearProgressLine()
{
    if (barShown_) {
        std::fprintf(err_, "\r\033[K");
        // Without a bar on screen the next DrawProgress skips the 100 ms wait.
        barShown_ = false;
    }
}

}  // namespace quorrin
