#pragma once
// The window's operations for a run without a window: the options stand as the window starts (but for the month
// check box and the handling given), messages go to standard error, and the progress is drawn there as a bar
// when it is a terminal. The log text is not shown: the tool reports each file from its placement result.

#include "window_ops/window_operations.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace quorrin {

class ConsoleWindow : public WindowOperations {
public:
    struct Options {
        bool monthFolders = true;  // whether the month check box is checked
        bool move = false;         // the move option checked in place of the copy option
        bool progressBar = false;  // draw a bar on `err`
    };
    explicit ConsoleWindow(const Options& options, std::FILE* err = stderr);

    // The scan's list is not echoed: it can run to hundreds of thousands of lines.
    void SetLogText(const std::string& text) override;
    void AppendLogText(const std::string& text) override;
    void SetStatusText(int part, const std::string& text) override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    bool IsChecked(Control control) override;
    NativeWindowHandle GetControlHandle(Control control) override;
    void SetLogLineNumbers(int width) override;
    void ShowMessage(const std::string& text, const std::string& title) override;

    // Writes one line to `err`, around the progress bar.
    void Note(const std::string& line);
    // Takes the progress bar off the screen (before the summary).
    void EndProgress();

    int Messages() const { return messages_; }

private:
    void DrawProgress(bool force);
    void ClearProgressLine();

    Options options_;
    std::FILE* err_;
    bool barShown_ = false;
    int minimum_ = 0;
    int maximum_ = 0;
    int position_ = 0;
    int messages_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace quorrin
