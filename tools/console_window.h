#pragma once
// The window's operations for a run without a window: the options stand as the window starts, copy failures
// and messages go to standard error, and the progress is drawn there as a bar when it is a terminal.

#include "window_ops/window_operations.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace quorrin {

class ConsoleWindow : public WindowOperations {
public:
    // monthFolders: whether the month check box is checked. progressBar: draw a bar on `err`.
    ConsoleWindow(bool monthFolders, bool progressBar, std::FILE* err = stderr);

    // The scan's list is not echoed: it can run to hundreds of thousands of lines.
    void SetLogText(const std::string& text) override;
    // The run adds only copy-failure lines: each is written as one line and counted.
    void AppendLogText(const std::string& text) override;
    void SetStatusText(int part, const std::string& text) override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    bool IsChecked(Control control) override;
    NativeWindowHandle GetControlHandle(Control control) override;
    void SetLogLineNumbers(int width) override;
    void ShowMessage(const std::string& text, const std::string& title) override;

    // Takes the progress bar off the screen (before the summary).
    void EndProgress();

    int Failures() const { return failures_; }
    int Position() const { return position_; }
    int Messages() const { return messages_; }

private:
    void DrawProgress(bool force);
    void ClearProgressLine();

    bool monthFolders_;
    bool progressBar_;
    std::FILE* err_;
    bool barShown_ = false;
    int minimum_ = 0;
    int maximum_ = 0;
    int position_ = 0;
    int failures_ = 0;
    int messages_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace quorrin
