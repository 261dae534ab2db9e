#pragma once
// A stand-in for the main window that records every operation, for headless tests of the logic layers.
// Thread-safe: a worker may call it while the test thread reads the record.

#include "window_ops/window_operations.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorrin::testing {

class RecordingWindow : public WindowOperations {
public:
    // Starts with the checked states of the real window's initial form.
    RecordingWindow();

    void SetLogText(const std::string& text) override;
    void AppendLogText(const std::string& text) override;
    void SetStatusText(int part, const std::string& text) override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    bool IsChecked(Control control) override;
    NativeWindowHandle GetControlHandle(Control control) override;
    void SetLogLineNumbers(int width) override;
    void ShowMessage(const std::string& text, const std::string& title) override;
    void ShowRunSummary(const std::string& summary) override;

    void SetChecked(Control control, bool checked);
    // Runs inside ShowMessage, before it returns (for example to act while a worker waits).
    void OnMessage(std::function<void(const std::string& text)> hook);

    // Every call as one line, in order: "SetStatusText 5 1/3", "AppendLogText <text>", "ShowMessage <title> <text>",
    // "ShowRunSummary <text>".
    std::vector<std::string> Calls() const;
    // The log view's text, kept with the caret rule of the real window (AppendLogText inserts at the caret).
    std::string LogText() const;
    std::string StatusText(int part) const;
    std::vector<std::string> Messages() const;
    std::string RunSummary() const;
    int ProgressMinimum() const;
    int ProgressMaximum() const;
    int ProgressPosition() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::map<Control, bool> checked_;
    std::map<int, std::string> status_;
    std::vector<std::string> messages_;
    std::string summary_;
    std::function<void(const std::string&)> messageHook_;
    std::string log_;
    std::size_t caret_ = 0;
    int progressMinimum_ = 0;
    int progressMaximum_ = 100;
    int progressPosition_ = 0;
};

}  // namespace quorrin::testing
