#include "app/main_window.h"

#include "app/window_icon.h"

#include <Qsci/qsciscintilla.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <algorithm>
#include <cstdint>

namespace quorrin {
namespace {

constexpr int kClientWidth = 885;
constexpr int kClientHeight = 424;
constexpr int kStatusBarHeight = 20;
constexpr std::array<int, MainWindow::kStatusParts> kStatusPartWidths = {60, 60, 90, 400, 50, 100};

// Names a control and puts it in its place on the form (relative to its parent).
template <typename Widget>
Widget* Named(Widget* widget, const char* name, QRect place)
{
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(place);
    return widget;
}

// A control that shows a text: button, group box, radio button, check box.
template <typename Widget>
Widget* Labelled(QWidget* parent, const char* name, const char* text, QRect place)
{
    return Named(new Widget(QString::fromUtf8(text), parent), name, place);
}

enum class Initially { CheckedEnabled, UncheckedDisabled };

template <typename Button>
Button* Option(QWidget* groupBox, const char* name, const char* text, QRect place, Initially state)
{
    auto* button = Labelled<Button>(groupBox, name, text, place);
    button->setChecked(state == Initially::CheckedEnabled);
    button->setEnabled(state == Initially::CheckedEnabled);
    return button;
}

QLabel* TransparentLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAutoFillBackground(false);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// A placeholder that stands where the form's dialog component sits; the folder dialog itself is made when
// it is needed.
QWidget* DialogComponent(QWidget* parent)
{
    auto* component = new QWidget(parent);
    component->hide();
    return component;
}

QsciScintilla* LogView(QWidget* parent)
{
    auto* view = new QsciScintilla(parent);
    view->setUtf8(true);  // the texts it is given are UTF-8 bytes
    view->setFocusPolicy(Qt::StrongFocus);
    // A long line (a copy failure names two full paths) scrolls sideways. The horizontal bar shows only while a line
    // is wider than the view, so the view starts with its vertical bar alone. (Wrapping would cost seconds for a
    // list of a few hundred thousand files.)
    view->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 1UL);
    view->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
    view->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
    view->SendScintilla(QsciScintillaBase::SCI_SETVSCROLLBAR, 1UL);
    view->SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, 1UL, 0L);
    return view;
}

QProgressBar* ProgressBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->reset();  // empty until a batch sets a position
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

QFont WindowFont()
{
    QFont font;
    // The first family installed wins; the later ones cover systems without the Windows fonts.
    font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")});
    font.setPointSize(9);  // the editor sizes its text in points
    return font;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent),
      透明标签1(Named(TransparentLabel(this), "透明标签1", {8, 16, 168, 64})),
      // Along the bottom edge rather than at its design place (8, 8), where it would cover the log view.
      状态条1(Named(MakeStatusBar(), "状态条1", {0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight})),
      通用对话框1(Named(DialogComponent(this), "通用对话框1", {600, 256, 26, 26})),
      按钮_设置保存目录(Labelled<QPushButton>(this, "按钮_设置保存目录", "设置保存目录", {688, 336, 80, 32})),
      分组框4(Labelled<QGroupBox>(this, "分组框4", "处理格式", {688, 232, 176, 96})),
      单选框_处理所有文件(Option<QRadioButton>(分组框4, "单选框_处理所有文件", "处理所有文件", {16, 64, 96, 24},
                                               Initially::CheckedEnabled)),
      单选框_只处理视频(Option<QRadioButton>(分组框4, "单选框_只处理视频", "只处理视频", {16, 40, 80, 24},
                                             Initially::UncheckedDisabled)),
      单选框_只处理图片(Option<QRadioButton>(分组框4, "单选框_只处理图片", "只处理图片", {16, 16, 80, 24},
                                             Initially::UncheckedDisabled)),
      按钮_开始整理(Labelled<QPushButton>(this, "按钮_开始整理", "开始整理", {784, 336, 80, 32})),
      分组框3(Labelled<QGroupBox>(this, "分组框3", "文件重命名方式", {688, 168, 176, 56})),
      单选框3(Option<QRadioButton>(分组框3, "单选框3", "日期+相机型号+CRC32值", {16, 24, 152, 24},
                                   Initially::CheckedEnabled)),
      分组框2(Labelled<QGroupBox>(this, "分组框2", "文件处理方式", {688, 104, 176, 56})),
      单选框_移动(Option<QRadioButton>(分组框2, "单选框_移动", "移动", {80, 24, 48, 24}, Initially::UncheckedDisabled)),
      单选框_复制(Option<QRadioButton>(分组框2, "单选框_复制", "复制", {16, 24, 48, 24}, Initially::CheckedEnabled)),
      分组框1(Labelled<QGroupBox>(this, "分组框1", "分类方式", {688, 8, 176, 80})),
      单选框7(
          Option<QRadioButton>(分组框1, "单选框7", "按年创建文件夹分类", {16, 24, 128, 24}, Initially::CheckedEnabled)),
      选择框_按月创建文件夹分类(Option<QCheckBox>(分组框1, "选择框_按月创建文件夹分类", "按月创建文件夹分类",
                                                  {16, 48, 128, 24}, Initially::CheckedEnabled)),
      代码编辑框1(Named(LogView(this), "代码编辑框1", {8, 16, 672, 312})),
      进度条1(Named(ProgressBar(this), "进度条1", {8, 336, 672, 32}))
{
    setWindowTitle(QStringLiteral("Quorrin照片整理工具V1.0     https://quorrin.example"));
    setWindowIcon(QIcon(MakeWindowIcon()));
    setFont(WindowFont());
    代码编辑框1->setFont(WindowFont());  // the editor keeps its own font for the text it shows
    setFixedSize(kClientWidth, kClientHeight);
    move(50, 50);

    // The radio buttons of a group box exclude each other, and the checked one cannot be unchecked by a click
    // even when it is the only one in its box.
    for (QGroupBox* box : {分组框4, 分组框3, 分组框2, 分组框1}) {
        auto* group = new QButtonGroup(box);
        for (QRadioButton* option : box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
            group->addButton(option);
        }
    }
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::MakeStatusBar()
{
    auto* bar = new QWidget(this);
    bar->setFocusPolicy(Qt::NoFocus);
    const std::array<QString, kStatusParts> texts = {QStringLiteral("文件数量："),     QString(),
                                                     QStringLiteral("设置保存目录："), QString(),
                                                     QStringLiteral("进度："),         QString()};
    int x = 0;
    for (int part = 0; part < kStatusParts; ++part) {
        auto* label = new QLabel(texts[part], bar);
        label->setObjectName(QStringLiteral("状态条1_%1").arg(part));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(1);
        label->setGeometry(x, 0, kStatusPartWidths[part], kStatusBarHeight);
        x += kStatusPartWidths[part];
        statusParts_[part] = label;
    }
    return bar;
}

template <typename Operation>
void MainWindow::OnUiThread(Operation operation)
{
    if (QThread::currentThread() == thread()) {
        operation();
    } else {
        QMetaObject::invokeMethod(this, std::move(operation), Qt::QueuedConnection);
    }
}

template <typename Result, typename Operation>
Result MainWindow::AskUiThread(Operation operation)
{
    if (QThread::currentThread() == thread()) {
        return operation();
    }
    Result result{};
    QMetaObject::invokeMethod(this, std::move(operation), Qt::BlockingQueuedConnection, &result);
    return result;
}

void MainWindow::SetLogText(const std::string& text)
{
    OnUiThread([this, text] {
        代码编辑框1->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text.c_str());
        // The width followed the longest line so far and never narrows by itself: a new text starts it afresh.
        代码编辑框1->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
    });
}

void MainWindow::AppendLogText(const std::string& text)
{
    OnUiThread([this, text] {
        代码编辑框1->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<std::uintptr_t>(text.size()),
                                   text.data());
    });
}

void MainWindow::SetStatusText(int part, const std::string& text)
{
    if (part < 0 || part >= kStatusParts) {
        return;
    }
    OnUiThread([this, part, text] { statusParts_[part]->setText(QString::fromLocal8Bit(text)); });
}

void MainWindow::SetProgressRange(int minimum, int maximum)
{
    OnUiThread([this, minimum, maximum] {
        progressMinimum_ = minimum;
        progressMaximum_ = maximum;
        ShowProgress();
    });
}

void MainWindow::SetProgressPosition(int position)
{
    OnUiThread([this, position] {
        progressPosition_ = position;
        ShowProgress();
    });
}

void MainWindow::ShowProgress()
{
    // A native bar moves a position outside its range into it (Qt's would ignore it), first up to the minimum,
    // then down to the maximum; so with a minimum above the maximum the position is the maximum.
    progressPosition_ = std::min(std::max(progressPosition_, progressMinimum_), progressMaximum_);
    if (progressMaximum_ > progressMinimum_) {
        进度条1->setRange(progressMinimum_, progressMaximum_);
        进度条1->setValue(progressPosition_);
        return;
    }
    // Qt draws a range of minimum equal to maximum as an endless busy indicator; the native bar draws its
    // share of the range: nothing for an empty range, all of it for a reversed one (the position then stands
    // at the maximum, a whole range away from the minimum).
    进度条1->setRange(0, 1);
    进度条1->setValue(progressMaximum_ == progressMinimum_ ? 0 : 1);
}

bool MainWindow::IsChecked(Control control)
{
    return AskUiThread<bool>([this, control] {
        const auto* button = qobject_cast<const QAbstractButton*>(Widget(control));
        return button != nullptr && button->isChecked();
    });
}

NativeWindowHandle MainWindow::GetControlHandle(Control control)
{
    // The pointers never change after construction, so any thread may read them.
    return Widget(control);
}

void MainWindow::SetLogLineNumbers(int width)
{
    OnUiThread([this, width] {
        代码编辑框1->SendScintilla(QsciScintillaBase::SCI_SETMARGINTYPEN, 0UL,
                                   static_cast<long>(QsciScintillaBase::SC_MARGIN_NUMBER));
        代码编辑框1->SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, 0UL, static_cast<long>(width));
    });
}

void MainWindow::ShowMessage(const std::string& text, const std::string& title)
{
    const auto show = [this, text, title] {
        QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(title), QString::fromLocal8Bit(text),
                        QMessageBox::Ok, this);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    };
    if (QThread::currentThread() == thread()) {
        show();
    } else {
        QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
    }
}

QLabel* MainWindow::StatusPart(int part) const
{
    return part >= 0 && part < kStatusParts ? statusParts_[part] : nullptr;
}

QWidget* MainWindow::Widget(Control control) const
{
    switch (control) {
        case Control::透明标签1:
            return 透明标签1;
        case Control::状态条1:
            return 状态条1;
        case Control::通用对话框1:
            return 通用对话框1;
        case Control::按钮_设置保存目录:
            return 按钮_设置保存目录;
        case Control::分组框4:
            return 分组框4;
        case Control::单选框_处理所有文件:
            return 单选框_处理所有文件;
        case Control::单选框_只处理视频:
            return 单选框_只处理视频;
        case Control::单选框_只处理图片:
            return 单选框_只处理图片;
        case Control::按钮_开始整理:
            return 按钮_开始整理;
        case Control::分组框3:
            return 分组框3;
        case Control::单选框3:
            return 单选框3;
        case Control::分组框2:
            return 分组框2;
        case Control::单选框_移动:
            return 单选框_移动;
        case Control::单选框_复制:
            return 单选框_复制;
        case Control::分组框1:
            return 分组框1;
        case Control::单选框7:
            return 单选框7;
        case Control::选择框_按月创建文件夹分类:
            return 选择框_按月创建文件夹分类;
        case Control::代码编辑框1:
            return 代码编辑框1;
        case Control::进度条1:
            return 进度条1;
        case Control::主窗口:
            return const_cast<MainWindow*>(this);
    }
    return nullptr;
}

}  // namespace quorrin
