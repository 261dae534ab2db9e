/*
 * Turns the window's output operations into lines of one ordered list and also keeps the state
 * they leave, so a test can check the sequence or the end result. Queries and the test's own
 * settings (SetChecked, OnMessage) add no line. One mutex guards all of it, and the getters return
 * copies, so a caller holds no reference into data that a worker may be changing.
 */
#include "tests/support/recording_window.h"

namespace quorrin::testing {

RecordingWindow::RecordingWindow()
{
    // Controls left out here have no entry, which IsChecked reports as unchecked.
    for (Control checkedAtStart : {Control::单选框_处理所有文件, Control::单选框3, Control::单选框_复制,
                                   Control::单选框7, Control::选择框_按月创建文件夹分类}) {
        checked_[checkedAtStart] = true;
    }
}

void RecordingWindow::SetLogText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    calls_.push_back("SetLogText " + text);
    log_ = text;
    // The caret goes to the start, so later appends land before this text: SetLogText "abc", then
    // AppendLogText "x" and "y", gives "xyabc".
    caret_ = 0;
}

void RecordingWindow::AppendLogText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    calls_.push_back("AppendLogText " + text);
    // The caret counts bytes and must not pass the end of log_, or insert throws; moving it by the
    // inserted size keeps it just after the new text.
    log_.insert(caret_, text);
    caret_ += text.size();
}

void RecordingWindow::SetStatusText(int part, const std::string& text)
{
    std::lock_guard lock(mutex_);
    calls_.push_back("SetStatusText " + std::to_string(part) + " " + text);
    // A part outside 0 to 5 still shows in the call list but leaves no text behind.
    if (part >= 0 && part <= 5) {
        status_[part] = text;
    }
}

void RecordingWindow::SetProgressRange(int minimum, int maximum)
{
    std::lock_guard lock(mutex_);
    calls_.push_back("SetProgressRange " + std::to_string(minimum) + " " + std::to_string(maximum));
    progressMinimum_ = minimum;
    progressMaximum_ = maximum;
}

void RecordingWindow::SetProgressPosition(int position)
{
    std::lock_guard lock(mutex_);
    calls_.push_back("SetProgressPosition " + std::to_string(position));
    progressPosition_ = position;
}

bool RecordingWindow::IsChecked(Control control)
{
    std::lock_guard lock(mutex_);
    // Looking up with find keeps a mere question from adding an entry, as operator[] would.
    const auto found = checked_.find(control);
    return found != checked_.end() && found->second;
}

NativeWindowHandle RecordingWindow::GetControlHandle(Control /*control*/) { return nullptr; }

void RecordingWindow::SetLogLineNumbers(int width)
{
    std::lock_guard lock(mutex_);
    calls_.push_back("SetLogLineNumbers " + std::to_string(width));
}

void RecordingWindow::ShowMessage(const std::string& text, const std::string& title)
{
    // The hook is copied under the lock but run after its release: it may call back into this
    // window, and locking the non-recursive mutex twice would hang. The message is already
    // recorded when it runs.
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("ShowMessage " + title + " " + text);
        messages_.push_back(text);
        hook = messageHook_;
    }
    if (hook) {
        hook(text);
    }
}

void RecordingWindow::ShowRunSummary(const std::string& summary)
{
    std::lock_guard lock(mutex_);
    calls_.push_back("ShowRunSummary " + summary);
    summary_ = summary;
}

void RecordingWindow::SetChecked(Control control, bool checked)
{
    std::lock_guard lock(mutex_);
    checked_[control] = checked;
}

void RecordingWindow::OnMessage(std::function<void(const std::string& text)> hook)
{
    std::lock_guard lock(mutex_);
    messageHook_ = std::move(hook);
}

std::vector<std::string> RecordingWindow::Calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::string RecordingWindow::LogText() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

std::string RecordingWindow::StatusText(int part) const
{
    std::lock_guard lock(mutex_);
    const auto found = status_.find(part);
    // A part that was never set reads as empty, the same as one set to an empty text.
    return found == status_.end() ? std::string() : found->second;
}

std::vector<std::string> RecordingWindow::Messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::string RecordingWindow::RunSummary() const
{
    std::lock_guard lock(mutex_);
    return summary_;
}

int RecordingWindow::ProgressMinimum() const
{
    std::lock_guard lock(mutex_);
    return progressMinimum_;
}

int RecordingWindow::ProgressMaximum() const
{
    std::lock_guard lock(mutex_);
    return progressMaximum_;
}

int RecordingWindow::ProgressPosition() const
{
    std::lock_guard lock(mutex_);
    return progressPosition_;
}

}  // namespace quorrin::testing
