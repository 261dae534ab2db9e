#pragma once
// The main window's operations: the only way the other layers reach the controls.
//
// Every operation but IsChecked may be called from any thread, and a call from a worker thread never waits for the UI
// thread: changes made from a worker reach the UI thread in the order in which they were made, and a message box
// asked for by a worker is shown there after the call has returned. On the UI thread, ShowMessage returns only after
// the user has closed the message box. IsChecked, on the UI thread only, answers with the state the control shows.
// This header has no Qt dependency, so the layers that report to the window and their tests can use it without it.

#include <cstdint>
#include <string>

namespace quorrin {

// The window's controls, by their names on the form (in the order they are created), plus the window itself.
enum class Control {
    透明标签1,    // a transparent label without text
    状态条1,      // the status bar (StatusBar)
    通用对话框1,  // the folder dialog of the save-folder chooser
    按钮_设置保存目录,
    分组框4,  // the group box of the file-type options
    单选框_处理所有文件,
    单选框_只处理视频,
    单选框_只处理图片,
    按钮_开始整理,
    分组框3,  // the group box of the naming option
    单选框3,  // the one naming option (date, model, checksum)
    分组框2,  // the group box of the handling options
    单选框_移动,
    单选框_复制,
    分组框1,  // the group box of the folder options
    单选框7,  // the year-folder option
    选择框_按月创建文件夹分类,
    代码编辑框1,  // the log view (LogView), a QScintilla editor here
    进度条1,      // the progress bar (ProgressBar)
    主窗口,       // the main window itself
};

// The status bar's parts that the program writes (parts count from 0; the others hold fixed labels).
enum StatusBarPart : int {
    kStatusPartFileCount = 1,   // the number of collected files
    kStatusPartSaveFolder = 3,  // the chosen save folder
    kStatusPartProgress = 5,    // "i/n" during a run, then "完成"
};

// An opaque native handle of a control or window (a QWidget* on this platform); null when there is none.
using NativeWindowHandle = void*;

class WindowOperations {
public:
    virtual ~WindowOperations() = default;

    // Replaces the whole log text; the caret is at the start afterwards.
    virtual void SetLogText(const std::string& text) = 0;
    // Inserts text at the caret (not at the end) and leaves the caret after it.
    virtual void AppendLogText(const std::string& text) = 0;
    // Sets status-bar part 0..5 (see StatusBarPart); any other part number does nothing.
    virtual void SetStatusText(int part, const std::string& text) = 0;
    virtual void SetProgressRange(int minimum, int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual bool IsChecked(Control control) = 0;
    virtual NativeWindowHandle GetControlHandle(Control control) = 0;
    // Makes margin 0 of the log view a line-number margin of the given width in pixels.
    virtual void SetLogLineNumbers(int width) = 0;

    // A task-modal message box with one OK button and no icon, shown on the UI thread; a caller on the UI thread
    // waits until it is closed, a worker does not wait.
    virtual void ShowMessage(const std::string& text, const std::string& title) = 0;
    // Shows how the last run ended in a line of its own, apart from the log view, where it stays in sight until the
    // next drop or run; the empty text clears it.
    virtual void ShowRunSummary(const std::string& summary) = 0;
};

}  // namespace quorrin
