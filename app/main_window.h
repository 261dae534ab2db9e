#pragma once
// The program's only window: the controls laid out as the form gives them, and the operations through which
// the rest of the program reads and changes them.
//
// The form's size is the window's smallest. A larger window gives its extra width and height to the log view; the
// options and buttons keep their distance to the right edge, the buttons and the progress bar theirs to the bottom,
// the status bar lies along the bottom edge, and its save-folder part takes the extra width. Between the progress
// bar and the status bar a line across the window shows the last run's summary, wrapped to the width (the window
// grows no smaller than its lines need). The texts are in the window's language (app/window_language.h).
//
// The operations may be called from any thread but IsChecked (UI thread only). Called on the UI thread they act at
// once; called from another thread they are handed to the UI thread in the order they were made, and the caller goes
// on without waiting (a message box asked for by a worker too). Nothing but the UI thread touches a widget.

#include "window_ops/window_operations.h"

#include <QRect>
#include <QWidget>

#include <array>
#include <map>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class QsciScintilla;

namespace quorrin {

class MainWindow : public QWidget, public WindowOperations {
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void SetLogText(const std::string& text) override;
    void AppendLogText(const std::string& text) override;
    void SetStatusText(int part, const std::string& text) override;
    // As a native progress bar: the position is kept within the range (raised to the minimum, then lowered to
    // the maximum), the bar is filled by the position's share of the range, and an empty range (minimum equal
    // to maximum) draws an empty bar, never a busy indicator.
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    bool IsChecked(Control control) override;
    // The control's QWidget* (the window itself for Control::主窗口). For 代码编辑框1 it is the editor widget;
    // drops arrive on its viewport().
    NativeWindowHandle GetControlHandle(Control control) override;
    void SetLogLineNumbers(int width) override;
    void ShowMessage(const std::string& text, const std::string& title) override;
    // In the summary line between the progress bar and the status bar.
    void ShowRunSummary(const std::string& summary) override;

    // The window's own, UI thread only:
    // Clears what the last run showed (its progress, the text of status part 5, its summary), before a new drop or
    // run.
    void ClearRunDisplay();
    // Asks whether to stop the running batch and close the window; true when the user chooses to stop.
    bool AskToStopRun();

    // The label of status-bar part 0..5, null for any other number. UI thread only.
    QLabel* StatusPart(int part) const;

    static constexpr int kStatusParts = 6;

private:
    // Declared before the controls: the status bar fills it while the controls are created.
    std::array<QLabel*, kStatusParts> statusParts_{};

public:
    // The controls, by their names on the form and in the order it creates them. Owned by the window; UI
    // thread only.
    QLabel* const 透明标签1;
    QWidget* const 状态条1;
    QWidget* const 通用对话框1;
    QPushButton* const 按钮_设置保存目录;
    QGroupBox* const 分组框4;
    QRadioButton* const 单选框_处理所有文件;
    QRadioButton* const 单选框_只处理视频;
    QRadioButton* const 单选框_只处理图片;
    QPushButton* const 按钮_开始整理;
    QGroupBox* const 分组框3;
    QRadioButton* const 单选框3;
    QGroupBox* const 分组框2;
    QRadioButton* const 单选框_移动;
    QRadioButton* const 单选框_复制;
    QGroupBox* const 分组框1;
    QRadioButton* const 单选框7;
    QCheckBox* const 选择框_按月创建文件夹分类;
    QsciScintilla* const 代码编辑框1;
    QProgressBar* const 进度条1;
    // Beyond the form: the line that shows the last run's summary.
    QLabel* const 标签_运行摘要;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* Widget(Control control) const;
    // Runs operation on the UI thread: at once when already there, otherwise queued behind earlier calls.
    template <typename Operation>
    void OnUiThread(Operation operation);
    QWidget* MakeStatusBar();
    void ShowProgress();
    // Puts every control in its place for the window's size (see above).
    void LayOut();
    // Makes an option in a group box wider than the form gives where its text (in the window's language and font)
    // needs more room, so that no text is cut; it keeps its place.
    void WidenOptionsToTheirTexts();

    // The form's places of the controls that move or stretch with the window.
    std::map<const QWidget*, QRect> formPlaces_;
    // The progress bar's range and position as the native control holds them. UI thread only.
    int progressMinimum_ = 0;
    int progressMaximum_ = 100;
    int progressPosition_ = 0;
};

}  // namespace quorrin
