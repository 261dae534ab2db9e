#include "app/main_window.h"

#include "app/window_icon.h"

#include <Qsci/qsciscintilla.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <map>

namespace quorrin {
namespace {

// The form's size, the window's smallest: every control has its place on the form there. A larger window gives the
// extra room to the log view, and the controls beside and below it keep their distances to the right and bottom
// edges.
constexpr int kClientWidth = 885;
constexpr int kClientHeight = 424;
constexpr int kStatusBarHeight = 20;
constexpr std::array<int, MainWindow::kStatusParts> kStatusPartWidths = {60, 60, 90, 400, 50, 100};
// The status bar's part that takes the extra width: the save folder's path.
constexpr int kGrowingStatusPart = kStatusPartSaveFolder;
// The run's summary: a line (two at the form's width, more where the text needs them) between the progress bar and
// the status bar, across the window.
constexpr QRect kSummaryPlace{8, 370, kClientWidth - 16, 32};

// The window's texts are the form's; QCoreApplication::translate gives them in the window's language.
constexpr char kContext[] = "MainWindow";
QString Text(const char* formText) { return QCoreApplication::translate(kContext, formText); }

// Names a control and puts it in its place on the form (relative to its parent).
template <typename Widget>
Widget* Named(Widget* widget, const char* name, QRect place)
{
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(place);
    return widget;
}

// A control that shows a text (button, group box, radio button, check box), in the window's language.
template <typename Widget>
Widget* Labelled(QWidget* parent, const char* name, const char* text, QRect place)
{
    return Named(new Widget(Text(text), parent), name, place);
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

QLabel* SummaryLine(QWidget* parent)
{
    auto* line = new QLabel(parent);
    line->setObjectName(QStringLiteral("标签_运行摘要"));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->setTextFormat(Qt::PlainText);
    line->setFocusPolicy(Qt::NoFocus);
    return line;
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
      按钮_设置保存目录(Labelled<QPushButton>(this, "按钮_设置保存目录",
                                              QT_TRANSLATE_NOOP("MainWindow", "设置保存目录"), {688, 336, 80, 32})),
      分组框4(Labelled<QGroupBox>(this, "分组框4", QT_TRANSLATE_NOOP("MainWindow", "处理格式"), {688, 232, 176, 96})),
      单选框_处理所有文件(Option<QRadioButton>(分组框4, "单选框_处理所有文件",
                                               QT_TRANSLATE_NOOP("MainWindow", "处理所有文件"), {16, 64, 96, 24},
                                               Initially::CheckedEnabled)),
      单选框_只处理视频(Option<QRadioButton>(分组框4, "单选框_只处理视频",
                                             QT_TRANSLATE_NOOP("MainWindow", "只处理视频"), {16, 40, 80, 24},
                                             Initially::UncheckedDisabled)),
      单选框_只处理图片(Option<QRadioButton>(分组框4, "单选框_只处理图片",
                                             QT_TRANSLATE_NOOP("MainWindow", "只处理图片"), {16, 16, 80, 24},
                                             Initially::UncheckedDisabled)),
      按钮_开始整理(Labelled<QPushButton>(this, "按钮_开始整理", QT_TRANSLATE_NOOP("MainWindow", "开始整理"),
                                          {784, 336, 80, 32})),
      分组框3(
          Labelled<QGroupBox>(this, "分组框3", QT_TRANSLATE_NOOP("MainWindow", "文件重命名方式"), {688, 168, 176, 56})),
      单选框3(Option<QRadioButton>(分组框3, "单选框3", QT_TRANSLATE_NOOP("MainWindow", "日期+相机型号+CRC32值"),
                                   {16, 24, 152, 24}, Initially::CheckedEnabled)),
      分组框2(
          Labelled<QGroupBox>(this, "分组框2", QT_TRANSLATE_NOOP("MainWindow", "文件处理方式"), {688, 104, 176, 56})),
      单选框_移动(Option<QRadioButton>(分组框2, "单选框_移动", QT_TRANSLATE_NOOP("MainWindow", "移动"),
                                       {80, 24, 48, 24}, Initially::UncheckedDisabled)),
      单选框_复制(Option<QRadioButton>(分组框2, "单选框_复制", QT_TRANSLATE_NOOP("MainWindow", "复制"),
                                       {16, 24, 48, 24}, Initially::CheckedEnabled)),
      分组框1(Labelled<QGroupBox>(this, "分组框1", QT_TRANSLATE_NOOP("MainWindow", "分类方式"), {688, 8, 176, 80})),
      单选框7(Option<QRadioButton>(分组框1, "单选框7", QT_TRANSLATE_NOOP("MainWindow", "按年创建文件夹分类"),
                                   {16, 24, 128, 24}, Initially::CheckedEnabled)),
      选择框_按月创建文件夹分类(Option<QCheckBox>(分组框1, "选择框_按月创建文件夹分类",
                                                  QT_TRANSLATE_NOOP("MainWindow", "按月创建文件夹分类"),
                                                  {16, 48, 128, 24}, Initially::CheckedEnabled)),
      代码编辑框1(Named(LogView(this), "代码编辑框1", {8, 16, 672, 312})),
      进度条1(Named(ProgressBar(this), "进度条1", {8, 336, 672, 32})),
      标签_运行摘要(SummaryLine(this))
{
    // The name and version in the window's language, then the web address.
    setWindowTitle(Text(QT_TRANSLATE_NOOP("MainWindow", "Quorrin照片整理工具V1.0")) +
                   QStringLiteral("     https://quorrin.example"));
    setWindowIcon(QIcon(MakeWindowIcon()));
    setFont(WindowFont());
    代码编辑框1->setFont(WindowFont());  // the editor keeps its own font for the text it shows
    WidenOptionsToTheirTexts();
    for (QWidget* control : std::initializer_list<QWidget*>{分组框1, 分组框2, 分组框3, 分组框4, 按钮_设置保存目录,
                                                            按钮_开始整理, 代码编辑框1, 进度条1}) {
        formPlaces_[control] = control->geometry();
    }
    setMinimumSize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);
    LayOut();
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

void MainWindow::WidenOptionsToTheirTexts()
{
    for (QGroupBox* box : {分组框1, 分组框2, 分组框3, 分组框4}) {
        for (QAbstractButton* option : box->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            QStyleOptionButton style;
            style.initFrom(option);
            style.text = option->text();
            const bool checkBox = qobject_cast<QCheckBox*>(option) != nullptr;
            const QRect contents = option->style()->subElementRect(
                checkBox ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &style, option);
            // As far as the text's ink reaches, at most to the box's inner edge on the right.
            const int needed = contents.left() + option->fontMetrics().tightBoundingRect(option->text()).right() + 1;
            const int room = box->contentsRect().right() + 1 - option->x();
            option->resize(std::max(option->width(), std::min(needed, room)), option->height());
        }
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void MainWindow::LayOut()
{
    const int wider = width() - kClientWidth;
    // The summary's lines beyond the two its place holds: the window's smallest height grows by them.
    const int summaryWidth = kSummaryPlace.width() + wider;
    const int summaryExtra = 标签_运行摘要->text().isEmpty()
                                 ? 0
                                 : std::max(0, 标签_运行摘要->heightForWidth(summaryWidth) - kSummaryPlace.height());
    if (minimumHeight() != kClientHeight + summaryExtra) {
        setMinimumHeight(kClientHeight + summaryExtra);  // a window that is lower grows, and comes back here
    }
    const int higher = std::max(0, height() - kClientHeight - summaryExtra);

    // Places on the form, moved or stretched by the extra room.
    for (QGroupBox* box : {分组框1, 分组框2, 分组框3, 分组框4}) {
        box->move(formPlaces_.at(box).translated(wider, 0).topLeft());
    }
    for (QPushButton* button : {按钮_设置保存目录, 按钮_开始整理}) {
        button->move(formPlaces_.at(button).translated(wider, higher).topLeft());
    }
    代码编辑框1->setGeometry(formPlaces_.at(代码编辑框1).adjusted(0, 0, wider, higher));
    进度条1->setGeometry(formPlaces_.at(进度条1).translated(0, higher).adjusted(0, 0, wider, 0));
    标签_运行摘要->setGeometry(kSummaryPlace.translated(0, higher).adjusted(0, 0, wider, summaryExtra));

    状态条1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
    int x = 0;
    for (int part = 0; part < kStatusParts; ++part) {
        const int partWidth = kStatusPartWidths[part] + (part == kGrowingStatusPart ? wider : 0);
        statusParts_[part]->setGeometry(x, 0, partWidth, kStatusBarHeight);
        x += partWidth;
    }
}

void MainWindow::ShowRunSummary(const std::string& summary)
{
    OnUiThread([this, summary = QString::fromStdString(summary)] {
        标签_运行摘要->setText(summary);
        标签_运行摘要->setToolTip(summary);
        LayOut();
    });
}

void MainWindow::ClearRunDisplay()
{
    progressMinimum_ = 0;
    progressMaximum_ = 0;
    progressPosition_ = 0;
    ShowProgress();
    statusParts_[kStatusPartProgress]->clear();
    statusParts_[kStatusPartProgress]->setToolTip({});
    ShowRunSummary({});
}

bool MainWindow::AskToStopRun()
{
    QMessageBox box(QMessageBox::Question, Text(QT_TRANSLATE_NOOP("MainWindow", "Quorrin照片整理工具")),
                    Text(QT_TRANSLATE_NOOP("MainWindow", "正在整理文件。要停止整理并关闭窗口吗？")),
                    QMessageBox::NoButton, this);
    box.setInformativeText(Text(QT_TRANSLATE_NOOP("MainWindow", "正在复制的文件会先完成，其余的文件不再整理。")));
    QPushButton* stop = box.addButton(Text(QT_TRANSLATE_NOOP("MainWindow", "停止并关闭")), QMessageBox::AcceptRole);
    QPushButton* keepOn = box.addButton(Text(QT_TRANSLATE_NOOP("MainWindow", "继续整理")), QMessageBox::RejectRole);
    // Going on is what a stray click or Enter should do.
    box.setDefaultButton(keepOn);
    box.setEscapeButton(keepOn);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    return box.clickedButton() == stop;
}

QWidget* MainWindow::MakeStatusBar()
{
    auto* bar = new QWidget(this);
    bar->setFocusPolicy(Qt::NoFocus);
    const std::array<QString, kStatusParts> texts = {
        Text(QT_TRANSLATE_NOOP("MainWindow", "文件数量：")),     QString(),
        Text(QT_TRANSLATE_NOOP("MainWindow", "设置保存目录：")), QString(),
        Text(QT_TRANSLATE_NOOP("MainWindow", "进度：")),         QString()};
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
    OnUiThread([this, part, text] {
        const QString shown = QString::fromLocal8Bit(text);
        statusParts_[part]->setText(shown);
        // A long save folder is cut at the part's edge: the whole text shows when the pointer rests on it.
        statusParts_[part]->setToolTip(shown);
    });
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
    const auto* button = qobject_cast<const QAbstractButton*>(Widget(control));
    return button != nullptr && button->isChecked();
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
    OnUiThread([this, text, title] {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                        QMessageBox::Ok, this);
        // A folder's name is shown as it is, never read as markup.
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    });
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
