// The main window as the form lays it out, and its operations from the UI thread and from a worker.
// moc cannot parse the enum of the form's control names, and needs none of these headers.
#ifndef Q_MOC_RUN
#include "app/main_window.h"
#include "app/shared_state.h"
#include "app/tests/shown_window.h"
#include "app/tests/text_fit.h"
#include "app/window_events.h"
#include "tests/support/temp_dir.h"
#endif

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <thread>

using quorrin::Control;
using quorrin::MainWindow;

// Lets a Control travel in a QVariant, which addColumn<Control>() and QFETCH need. It has to stand
// at global scope, ahead of the first use.
Q_DECLARE_METATYPE(Control)

namespace {

// These enums take the place of bools in the table of controls: each is a type of its own, so
// swapped arguments in a row do not compile. Checked has a third value because a label or a push
// button has no check state to compare.
enum Checked { NotCheckable, Unchecked, IsChecked };
enum Enabling { Disabled, Enabled };
enum TabStopping { NoTabStop, TabStop };
enum Showing { Hidden, Shown };

}  // namespace

// All tests share one window and run in the order declared, so what one leaves behind is what the
// next one finds. The tests of the starting state come first; later ones set the texts and ranges
// they depend on, and those that resize the window bring it back to 885 by 424.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip all the other tests, so they can use window_ without
    // testing it for null.
    void initTestCase()
    {
        QVERIFY(shown_.Open());
        window_ = shown_.Window();
    }

    void cleanupTestCase() { shown_.Close(); }

    void controlStartsAsTheFormSays_data()
    {
        QTest::addColumn<Control>("control");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("groupBox");
        QTest::addColumn<int>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("tabStop");
        QTest::addColumn<bool>("visible");

        // The row's name does double duty: it is the label in the test output and the object name
        // the widget must have. The group box is given by its object name too, with an empty
        // string for a control that lies directly on the window.
        const auto row = [](const char* name, Control control, const char* className, const char* text, QRect place,
                            const char* groupBox, Checked checked, Enabling enabled, TabStopping tabStop,
                            Showing visible = Shown) {
            QTest::newRow(name) << control << QString::fromLatin1(className) << QString::fromUtf8(text) << place
                                << QString::fromUtf8(groupBox) << int(checked) << (enabled == Enabled)
                                << (tabStop == TabStop) << (visible == Shown);
        };
        // The status bar lies along the bottom edge of the window, not at its design place 8, 8.
        row("透明标签1", Control::透明标签1, "QLabel", "", {8, 16, 168, 64}, "", NotCheckable, Enabled, NoTabStop);
        // The top edge is the window's height less the bar's own, 424 - 20 = 404, and the width is
        // the whole 885.
        row("状态条1", Control::状态条1, "QWidget", "", {0, 404, 885, 20}, "", NotCheckable, Enabled, NoTabStop);
        // The one row that passes Hidden: the widget exists and has a handle, but must not be
        // seen.
        row("通用对话框1", Control::通用对话框1, "QWidget", "", {600, 256, 26, 26}, "", NotCheckable, Enabled,
            NoTabStop, Hidden);
        row("按钮_设置保存目录", Control::按钮_设置保存目录, "QPushButton", "设置保存目录", {688, 336, 80, 32}, "",
            NotCheckable, Enabled, TabStop);
        row("分组框4", Control::分组框4, "QGroupBox", "处理格式", {688, 232, 176, 96}, "", NotCheckable, Enabled,
            NoTabStop);
        // Places inside a group box count from the box's corner: 16, 64 in 分组框4, which stands at
        // 688, 232, is 704, 296 in the window.
        row("单选框_处理所有文件", Control::单选框_处理所有文件, "QRadioButton", "处理所有文件", {16, 64, 96, 24},
            "分组框4", IsChecked, Enabled, TabStop);
        row("单选框_只处理视频", Control::单选框_只处理视频, "QRadioButton", "只处理视频", {16, 40, 80, 24}, "分组框4",
            Unchecked, Disabled, TabStop);
        row("单选框_只处理图片", Control::单选框_只处理图片, "QRadioButton", "只处理图片", {16, 16, 80, 24}, "分组框4",
            Unchecked, Disabled, TabStop);
        row("按钮_开始整理", Control::按钮_开始整理, "QPushButton", "开始整理", {784, 336, 80, 32}, "", NotCheckable,
            Enabled, TabStop);
        row("分组框3", Control::分组框3, "QGroupBox", "文件重命名方式", {688, 168, 176, 56}, "", NotCheckable, Enabled,
            NoTabStop);
        row("单选框3", Control::单选框3, "QRadioButton", "日期+相机型号+CRC32值", {16, 24, 152, 24}, "分组框3",
            IsChecked, Enabled, TabStop);
        row("分组框2", Control::分组框2, "QGroupBox", "文件处理方式", {688, 104, 176, 56}, "", NotCheckable, Enabled,
            NoTabStop);
        row("单选框_移动", Control::单选框_移动, "QRadioButton", "移动", {80, 24, 48, 24}, "分组框2", Unchecked,
            Disabled, TabStop);
        row("单选框_复制", Control::单选框_复制, "QRadioButton", "复制", {16, 24, 48, 24}, "分组框2", IsChecked,
            Enabled, TabStop);
        row("分组框1", Control::分组框1, "QGroupBox", "分类方式", {688, 8, 176, 80}, "", NotCheckable, Enabled,
            NoTabStop);
        row("单选框7", Control::单选框7, "QRadioButton", "按年创建文件夹分类", {16, 24, 128, 24}, "分组框1", IsChecked,
            Enabled, TabStop);
        // A check box takes no part in the exclusive choice of radio buttons, so it can start
        // checked beside 单选框7 in the same group box.
        row("选择框_按月创建文件夹分类", Control::选择框_按月创建文件夹分类, "QCheckBox", "按月创建文件夹分类",
            {16, 48, 128, 24}, "分组框1", IsChecked, Enabled, TabStop);
        row("代码编辑框1", Control::代码编辑框1, "QsciScintilla", "", {8, 16, 672, 312}, "", NotCheckable, Enabled,
            TabStop);
        row("进度条1", Control::进度条1, "QProgressBar", "", {8, 336, 672, 32}, "", NotCheckable, Enabled, NoTabStop);
    }

    void controlStartsAsTheFormSays()
    {
        QFETCH(Control, control);
        QFETCH(QString, className);
        QFETCH(QString, text);
        QFETCH(QRect, place);
        QFETCH(QString, groupBox);
        QFETCH(int, checked);
        QFETCH(bool, enabled);
        QFETCH(bool, tabStop);
        QFETCH(bool, visible);

        // The handle comes as a void pointer, so the cast is right only if it was made from a
        // QWidget pointer. QWidget has two base classes, and a pointer to the second would have a
        // different address.
        auto* widget = static_cast<QWidget*>(window_->GetControlHandle(control));
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->objectName(), QString::fromUtf8(QTest::currentDataTag()));
        // Searching by name must lead back to the same widget, which also shows that it lies
        // somewhere beneath the window.
        QCOMPARE(window_->findChild<QWidget*>(widget->objectName()), widget);
        // The meta-object gives the exact class, so a subclass with its own Q_OBJECT would not
        // pass for its base.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
        // Fonts differ between machines, so a button may be wider than the form says. An option of
        // 80 by 24 at 16, 40 whose text needs 96 must measure exactly 96 by 24 at 16, 40. Widgets
        // that are not buttons get no such allowance.
        if (auto* option = qobject_cast<QAbstractButton*>(widget);
            option != nullptr && widget->width() != place.width()) {
            // Wider than the form only as far as its text needs (in this font), in its place.
            QVERIFY2(widget->width() > place.width(), qPrintable(option->text()));
            QCOMPARE(widget->width(), quorrin::testing::FitOf(*option).needed);
            QCOMPARE(widget->geometry(), QRect(place.topLeft(), QSize(widget->width(), place.height())));
        } else {
            QCOMPARE(widget->geometry(), place);
        }
        if (groupBox.isEmpty()) {
            QCOMPARE(widget->parentWidget(), window_);
        } else {
            QCOMPARE(widget->parentWidget()->objectName(), groupBox);
            QVERIFY(qobject_cast<QGroupBox*>(widget->parentWidget()) != nullptr);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), text);
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            QCOMPARE(box->title(), text);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
        }
        // Push buttons are QAbstractButtons as well, so the class alone does not decide;
        // isCheckable() separates them from radio buttons and check boxes.
        QCOMPARE(checked != NotCheckable, qobject_cast<QAbstractButton*>(widget) != nullptr &&
                                              qobject_cast<QAbstractButton*>(widget)->isCheckable());
        if (checked != NotCheckable) {
            QCOMPARE(window_->IsChecked(control), checked == IsChecked);
        } else {
            // Asking for the check state of a control that has none is allowed and answers false.
            QVERIFY(!window_->IsChecked(control));
        }
        QCOMPARE(widget->isEnabled(), enabled);
        // TabFocus is one bit of the policy. StrongFocus and WheelFocus contain it, so the bit is
        // tested rather than the whole value.
        QCOMPARE((widget->focusPolicy() & Qt::TabFocus) != 0, tabStop);
        // isVisible() is true only when every parent is shown too, so this needs the window to be
        // open already.
        QCOMPARE(widget->isVisible(), visible);
    }

    void disabledOptionsIgnoreClicksAndTheLoneYearOptionStaysChecked()
    {
        for (QRadioButton* option : {window_->单选框_只处理视频, window_->单选框_只处理图片, window_->单选框_移动}) {
            QTest::mouseClick(option, Qt::LeftButton);
            QVERIFY(!option->isChecked());
        }
        // Radio buttons in one box exclude each other: had a click above got through, the option
        // checked at the start would have lost its mark.
        QVERIFY(window_->单选框_处理所有文件->isChecked());
        QVERIFY(window_->单选框_复制->isChecked());
        // This option has no other radio button in its group box to hand the choice to, so a click
        // on it must not leave the group without one.
        QTest::mouseClick(window_->单选框7, Qt::LeftButton);
        QVERIFY(window_->单选框7->isChecked());
    }

    void windowHasItsTitleSizeAndIcon()
    {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Quorrin照片整理工具V1.0     https://quorrin.example"));
        QCOMPARE(window_->size(), QSize(885, 424));
        QCOMPARE(window_->pos(), QPoint(50, 50));
        // The window's own handle follows the same rule as those of the controls: it is converted
        // to QWidget first and only then to void.
        QCOMPARE(window_->GetControlHandle(Control::主窗口), static_cast<void*>(static_cast<QWidget*>(window_)));
        const QList<QSize> iconSizes = window_->windowIcon().availableSizes();
        QCOMPARE(iconSizes, QList<QSize>{QSize(128, 128)});
        // Drawn, not blank.
        const QImage icon = window_->windowIcon().pixmap(QSize(128, 128)).toImage();
        // A pixel with some opacity is enough to tell a drawn icon from a fully transparent one of
        // the right size.
        QVERIFY(icon.pixelColor(64, 90).alpha() > 0);
    }

    void statusBarHasSixPartsWithTheirWidthsAndTexts_data()
    {
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        // Each part begins where the one before it ends: 0 + 60 = 60, 60 + 60 = 120, 120 + 90 =
        // 210, 210 + 400 = 610, 610 + 50 = 660. The last ends at 760, short of the window's 885.
        QTest::newRow("0") << 0 << 0 << 60 << QStringLiteral("文件数量：");
        QTest::newRow("1") << 1 << 60 << 60 << QString();
        QTest::newRow("2") << 2 << 120 << 90 << QStringLiteral("设置保存目录：");
        QTest::newRow("3") << 3 << 210 << 400 << QString();
        QTest::newRow("4") << 4 << 610 << 50 << QStringLiteral("进度：");
        QTest::newRow("5") << 5 << 660 << 100 << QString();
    }

    void statusBarHasSixPartsWithTheirWidthsAndTexts()
    {
        QFETCH(int, part);
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(QString, text);
        QLabel* label = window_->StatusPart(part);
        QVERIFY(label != nullptr);
        QCOMPARE(label->parentWidget(), window_->状态条1);
        QCOMPARE(label->geometry(), QRect(left, 0, width, 20));
        QCOMPARE(label->text(), text);
        // findChildren() searches all levels, so this also rules out a stray extra label anywhere
        // in the bar.
        QCOMPARE(window_->状态条1->findChildren<QLabel*>().size(), MainWindow::kStatusParts);
    }

    void logViewShowsThePromptWithLineNumbersAndNoSymbolMargin()
    {
        QsciScintilla* view = window_->代码编辑框1;
        // True only until a test replaces the log text, so this slot must run before those that
        // do.
        QCOMPARE(view->text(), QStringLiteral("把需要处理的文件夹拖放到这里来！Come on！"));
        QCOMPARE(view->marginType(0), QsciScintilla::NumberMargin);
        QCOMPARE(view->marginWidth(0), 50);
        // Margin 1 is the one Scintilla gives a width by default for symbols; zero hides it.
        QCOMPARE(view->marginWidth(1), 0);
        QVERIFY(!view->isReadOnly());
        QVERIFY(view->isUtf8());
        QCOMPARE(view->SendScintilla(QsciScintillaBase::SCI_GETVSCROLLBAR), 1L);
        QVERIFY(!view->horizontalScrollBar()->isVisible());
        // The global handle and the window's answer must be one pointer, or code that uses the
        // global would address something else.
        QCOMPARE(quorrin::LogViewHandle, window_->GetControlHandle(Control::代码编辑框1));
    }

    // A line wider than the view (a copy failure names two full paths) can be scrolled to its end.
    void aLongLineScrollsSideways()
    {
        QsciScintilla* view = window_->代码编辑框1;
        window_->SetLogText("/photos/a.jpg\r\n");
        // With 300 letters in one word the line is far wider than the 672 pixels of the view in
        // any usual font.
        window_->AppendLogText("\r\n复制失败提示：/" + std::string(300, 'x') + ".jpg ----> /sorted/2019/05/x.jpg\r\n");
        // The view may settle its scroll bar only once it is laid out and painted, so the check is
        // repeated while events run.
        QTRY_VERIFY(view->horizontalScrollBar()->isVisible());
        QVERIFY(view->horizontalScrollBar()->maximum() > 0);
        window_->SetLogText("把需要处理的文件夹拖放到这里来！Come on！");
        QTRY_VERIFY(!view->horizontalScrollBar()->isVisible());
    }

    void appendedTextsGoBeforeTheListInTheOrderAdded()
    {
        // On the UI thread these calls take effect before they return: the text is read back below
        // without a turn of the event loop.
        window_->SetLogText("/photos/a.jpg\n/photos/b.jpg\n");
        window_->AppendLogText("A 复制失败\n");
        window_->AppendLogText("B\n");
        // The second text goes behind the first, not to the very top, so the place of insertion
        // moves on with each call. "A" goes in before the list, then "B" between "A" and the list.
        QCOMPARE(window_->代码编辑框1->text(), QStringLiteral("A 复制失败\nB\n/photos/a.jpg\n/photos/b.jpg\n"));
        window_->SetLogText("");
        QCOMPARE(window_->代码编辑框1->text(), QString());
    }

    void statusTextOutsideTheSixPartsChangesNothing_data()
    {
        QTest::addColumn<int>("part");
        // The two numbers just outside the valid range of 0 to 5, one on each side.
        QTest::newRow("-1") << -1;
        QTest::newRow("6") << 6;
    }

    void statusTextOutsideTheSixPartsChangesNothing()
    {
        QFETCH(int, part);
        // Gives one of the empty parts a text, so that clearing it by mistake would show as well
        // as writing to it.
        window_->SetStatusText(3, "/saved");
        QStringList before;
        for (int i = 0; i < MainWindow::kStatusParts; ++i) {
            before << window_->StatusPart(i)->text();
        }
        window_->SetStatusText(part, "x");
        // Had the call queued a change instead of dropping it, the change would arrive here,
        // before the comparison.
        QCoreApplication::processEvents();
        for (int i = 0; i < MainWindow::kStatusParts; ++i) {
            QCOMPARE(window_->StatusPart(i)->text(), before[i]);
        }
        QCOMPARE(window_->StatusPart(3)->text(), QStringLiteral("/saved"));
    }

    void progressRangeAndPositionAreSet()
    {
        window_->SetProgressRange(0, 7);
        window_->SetProgressPosition(3);
        QCOMPARE(window_->进度条1->minimum(), 0);
        QCOMPARE(window_->进度条1->maximum(), 7);
        QCOMPARE(window_->进度条1->value(), 3);
        // QProgressBar by itself ignores a value outside its range and would stay at 3; here the
        // position has to be brought to the nearest end, 7.
        window_->SetProgressPosition(9);
        QCOMPARE(window_->进度条1->value(), 7);
        // Left to itself, QProgressBar resets when its value falls outside a new range. The
        // position 7 must become 5, the new maximum, instead.
        window_->SetProgressRange(0, 5);  // the position moves into the new range
        QCOMPARE(window_->进度条1->value(), 5);
    }

    // A run with nothing to file sets the range 0 to 0: the bar stays empty, as a native one does, and never
    // turns into an endless busy indicator.
    void anEmptyRangeDrawsAnEmptyBar_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("full");
        QTest::newRow("0 to 0") << 0 << 0 << 0 << false;
        // A position beyond an empty range must not fill the bar: 5 in the range 0 to 0 still
        // draws as empty.
        QTest::newRow("0 to 0, position 5") << 0 << 0 << 5 << false;
        QTest::newRow("7 to 7") << 7 << 7 << 7 << false;
        // Minimum 5 and maximum 2 with position 0 must draw a full bar, unlike the three rows
        // above.
        QTest::newRow("reversed: the position stands at the maximum") << 5 << 2 << 0 << true;
    }

    void anEmptyRangeDrawsAnEmptyBar()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, position);
        QFETCH(bool, full);
        QProgressBar* bar = window_->进度条1;
        window_->SetProgressRange(0, 10);
        // The picture to match comes from the same widget with an ordinary range, 0 to 10, at one
        // end or the other. Size, font and style are then equal, and only the filling can differ.
        window_->SetProgressPosition(full ? 10 : 0);
        const QImage expected = bar->grab().toImage();

        window_->SetProgressRange(minimum, maximum);
        window_->SetProgressPosition(position);

        // The widget's own range therefore cannot be the one asked for when that is empty, which
        // is why the checks use bar->minimum() and bar->maximum() and not the row's numbers.
        QVERIFY2(bar->minimum() != bar->maximum(), "Qt draws an empty range as a busy indicator");
        QCOMPARE(bar->value(), full ? bar->maximum() : bar->minimum());
        QCOMPARE(bar->grab().toImage(), expected);
    }

    // A folder dropped on the log view of the real window, as the file manager delivers it: the drag is taken as
    // a copy, and the folder's files fill FileList, the log view and the count.
    void aFolderDroppedOnTheLogViewIsScanned()
    {
        const quorrin::testing::TempDir dir;
        const std::string a = dir.WriteFile("camera/a.jpg", "a");
        const std::string b = dir.WriteFile("camera/sub/b.mp4", "b");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.Text() + "/camera"))});
        // In a scroll area the viewport is the widget under the pointer and receives the drag
        // events, so they are sent there and not to the view itself.
        QWidget* viewport = window_->代码编辑框1->viewport();
        const QPoint middle = viewport->rect().center();

        // All three actions are offered, so the answer shows a choice made by the window and not
        // merely the one action possible.
        QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        // Accepting a move would tell the source of the drag that it may remove the original
        // files.
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(middle, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());

        // The list may fill after the drop event has returned, so the comparison is repeated while
        // events run. The parentheses keep the comma in the braces from splitting the macro's
        // arguments.
        QTRY_COMPARE(quorrin::FileList, (std::vector<std::string>{a, b}));
        QCOMPARE(window_->StatusPart(1)->text(), QStringLiteral("2"));
        // The names are joined by CR LF with none after the last.
        QCOMPARE(window_->代码编辑框1->text(), QString::fromStdString(a + "\r\n" + b));
    }

    // One drop of several files and folders, as the file manager delivers it: one sorted list of every file beneath
    // the folders and each file itself, every name whole in the log view; the last run's progress, "完成" and
    // summary go.
    void aDropOfFilesAndFoldersIsListedWholeAndClearsTheLastRun()
    {
        const quorrin::testing::TempDir dir;
        // The literal is split because a hex escape takes every hex digit that follows: unsplit,
        // the c of "c.jpg" would be read as part of it.
        const std::string inFolder = dir.WriteFile(
            "camera/b\x1A"
            "c.jpg",
            "b");
        const std::string file = dir.WriteFile("loose/a.mp4", "a");
        // Leaves the marks of a finished run, a full bar, a status text and a summary, so that the
        // checks at the end can see them go.
        window_->SetProgressRange(0, 4);
        window_->SetProgressPosition(4);
        window_->SetStatusText(5, "完成");
        window_->ShowRunSummary("整理结束。共 4 个文件");

        QMimeData mime;
        // The single file is dropped ahead of the folder, but the list expected below has the
        // folder's file first: the order is that of the sorted paths, camera before loose, not
        // that of the drop.
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.Text() + "/loose/a.mp4")),
                      QUrl::fromLocalFile(QString::fromStdString(dir.Text() + "/camera"))});
        QWidget* viewport = window_->代码编辑框1->viewport();
        QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);

        QTRY_COMPARE(quorrin::FileList, (std::vector<std::string>{inFolder, file}));
        QCOMPARE(window_->StatusPart(1)->text(), QStringLiteral("2"));
        // The log view shows the control character as the four visible characters \x1A, while
        // FileList keeps the raw byte, without which the name would no longer match the file on
        // disk.
        QCOMPARE(window_->代码编辑框1->text(), QString::fromStdString(dir.Text() + "/camera/b\\x1Ac.jpg\r\n" + file));
        QCOMPARE(window_->StatusPart(5)->text(), QString());
        QCOMPARE(window_->进度条1->value(), window_->进度条1->minimum());
        QCOMPARE(window_->标签_运行摘要->text(), QString());
    }

    // The form's size is the smallest; a larger window gives the room to the log view, and the controls keep their
    // distances to the right and bottom edges.
    void growsFromTheFormSizeAndGivesTheRoomToTheLogView()
    {
        QCOMPARE(window_->minimumSize(), QSize(885, 424));
        window_->resize(1400, 900);
        QTRY_COMPARE(window_->size(), QSize(1400, 900));
        // The window gains 1400 - 885 = 515 in width and 900 - 424 = 476 in height. The log view
        // takes both and becomes 1187 by 788.
        const int wider = 1400 - 885;
        const int higher = 900 - 424;
        QCOMPARE(window_->代码编辑框1->geometry(), QRect(8, 16, 672 + wider, 312 + higher));
        QCOMPARE(window_->进度条1->geometry(), QRect(8, 336 + higher, 672 + wider, 32));
        QCOMPARE(window_->按钮_设置保存目录->geometry(), QRect(688 + wider, 336 + higher, 80, 32));
        QCOMPARE(window_->按钮_开始整理->geometry(), QRect(784 + wider, 336 + higher, 80, 32));
        // The group boxes hang on the right edge only: they move sideways and keep their tops and
        // sizes.
        QCOMPARE(window_->分组框1->geometry(), QRect(688 + wider, 8, 176, 80));
        QCOMPARE(window_->分组框4->geometry(), QRect(688 + wider, 232, 176, 96));
        QCOMPARE(window_->状态条1->geometry(), QRect(0, 880, 1400, 20));
        // Part 3 takes all the extra width, 400 + 515 = 915, so part 5 behind it only moves, from
        // 660 to 1175.
        QCOMPARE(window_->StatusPart(3)->geometry(), QRect(210, 0, 400 + wider, 20));
        QCOMPARE(window_->StatusPart(5)->geometry(), QRect(660 + wider, 0, 100, 20));
        QCOMPARE(window_->标签_运行摘要->geometry(), QRect(8, 370 + higher, 869 + wider, 32));

        // Asks for less than the minimum and must get the minimum, which also puts the window back
        // to the form's size for the tests that follow.
        window_->resize(600, 300);
        QTRY_COMPARE(window_->size(), QSize(885, 424));
        QCOMPARE(window_->代码编辑框1->geometry(), QRect(8, 16, 672, 312));
        QCOMPARE(window_->状态条1->geometry(), QRect(0, 404, 885, 20));
        QCOMPARE(window_->标签_运行摘要->geometry(), QRect(8, 370, 869, 32));
    }

    // The summary wraps to the window's width; where it needs more lines than its place holds, the window grows no
    // lower than they need, and the log view gives up the room.
    void theSummaryWrapsAndTheWindowKeepsRoomForAllItsLines()
    {
        QLabel* summary = window_->标签_运行摘要;
        const QString line = QStringLiteral(
            "整理结束，但有 3 个文件失败。共 1234 个文件：已整理 1000 个，编号命名 0 个，已存在 231 个，"
            "已更新 0 个，跳过已整理的 0 个，失败 3 个。");
        window_->ShowRunSummary(line.toStdString());
        QCOMPARE(summary->text(), line);
        // This text fits in the 32 pixels the label already has, so the minimum height must not
        // rise.
        QCOMPARE(window_->minimumHeight(), 424);
        QVERIFY(summary->heightForWidth(summary->width()) <= summary->height());

        const QString longer = line + line + line;
        window_->ShowRunSummary(longer.toStdString());
        QTRY_VERIFY(window_->height() > 424);
        // How many lines the text takes depends on the font, so the growth is measured and the
        // other numbers are checked against it.
        const int extra = window_->height() - 424;
        QCOMPARE(window_->minimumHeight(), window_->height());
        // All of the growth goes to the label: it gets 32 + extra, while the log view keeps its
        // 312.
        QCOMPARE(summary->height(), 32 + extra);
        QVERIFY(summary->heightForWidth(summary->width()) <= summary->height());
        QVERIFY(summary->geometry().bottom() < window_->状态条1->geometry().top());
        QVERIFY(summary->geometry().top() > window_->进度条1->geometry().bottom());
        QCOMPARE(window_->代码编辑框1->height(), 312);

        // Wider, fewer lines: the window may be lower again.
        window_->resize(1400, window_->height());
        QTRY_COMPARE(window_->width(), 1400);
        // At 1400 the text wraps into fewer lines. The minimum has to be worked out again after a
        // change of width, not just when the text changes.
        QVERIFY(window_->minimumHeight() < 424 + extra);

        // An empty summary gives the room back. Without this the minimum would still be raised and
        // the resize to 424 could not succeed.
        window_->ShowRunSummary({});
        QCOMPARE(window_->minimumHeight(), 424);
        window_->resize(885, 424);
        QTRY_COMPARE(window_->size(), QSize(885, 424));
    }

    // A worker's calls reach the widgets in the order made (the worker never touches a widget, and never waits for
    // the UI thread).
    void callsFromAWorkerArriveInOrder()
    {
        constexpr int kCount = 300;
        // Written by the worker and read by the UI thread, hence atomic. It says that the calls
        // were made, not that their effects have arrived.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            window_->SetLogText("list\n");
            window_->SetProgressRange(0, kCount);
            for (int i = 1; i <= kCount; ++i) {
                window_->AppendLogText(std::to_string(i) + "\n");
                window_->SetProgressPosition(i);
                window_->SetStatusText(5, std::to_string(i) + "/" + std::to_string(kCount));
            }
            window_->SetStatusText(5, "完成");
            done = true;
        });
        // The wait runs the event loop, so queued calls are carried out while the worker is still
        // making more.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
        worker.join();
        // The last calls may still be queued when the worker ends; this delivers them before the
        // widgets are read.
        QCoreApplication::processEvents();

        QString expected;
        for (int i = 1; i <= kCount; ++i) {
            expected += QString::number(i) + '\n';
        }
        // The numbers stand in counting order, 1 to 300, with the list last, as if the calls had
        // been made on the UI thread.
        QCOMPARE(window_->代码编辑框1->text(), expected + "list\n");
        QCOMPARE(window_->进度条1->value(), kCount);
        // The final text was set after "300/300" and must win; a call overtaken by an earlier one
        // would leave the count here.
        QCOMPARE(window_->StatusPart(5)->text(), QStringLiteral("完成"));
    }

    // The box is shown on the UI thread: a caller there waits until it is closed, a worker goes on at once.
    void messageBoxHasOneOkButtonNoIconAndOnlyTheUiThreadWaitsForIt_data()
    {
        QTest::addColumn<bool>("fromWorker");
        QTest::newRow("from the UI thread") << false;
        QTest::newRow("from a worker") << true;
    }

    void messageBoxHasOneOkButtonNoIconAndOnlyTheUiThreadWaitsForIt()
    {
        QFETCH(bool, fromWorker);
        std::atomic<bool> returned{false};
        // After the click the box may be gone, so this pointer is only compared with null from
        // then on. What the test needs is copied while the box is open.
        QMessageBox* shown = nullptr;
        bool returnedWhileShown = true;
        QString title, text;
        // The icon and the modality start with values other than the expected ones, so a value
        // that was not recorded cannot pass.
        QMessageBox::Icon icon = QMessageBox::Warning;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality = Qt::NonModal;
        // The box runs its own event loop; this timer answers it from inside that loop.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer keeps firing: ticks before the box appears find nothing, and ticks after
            // the first recording are ignored.
            if (box == nullptr || shown != nullptr) {
                return;
            }
            shown = box;
            // Read before the click, while the box is certainly open. On the UI thread
            // ShowMessage() has not returned yet, so this is false; from a worker it must already
            // be true.
            returnedWhileShown = returned.load();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            modality = box->windowModality();
            // Closes the box and so ends its event loop, which lets a caller on the UI thread go
            // on.
            box->button(QMessageBox::Ok)->click();
        });
        // Must be running before ask() is called: on the UI thread nothing after that call runs
        // until the box is answered.
        answer.start(10);

        const auto ask = [&] {
            window_->ShowMessage("请先设置保存目录", "提示");
            returned = true;
        };
        std::thread worker;
        if (fromWorker) {
            worker = std::thread(ask);
        } else {
            ask();
        }
        // For the worker's case this wait also runs the event loop in which the UI thread opens
        // the box.
        QTRY_VERIFY(returned.load());
        if (worker.joinable()) {
            worker.join();
        }
        // The worker may have returned before the box was ever shown, so its appearance is waited
        // for separately.
        QTRY_VERIFY(shown != nullptr);

        QCOMPARE(returnedWhileShown, fromWorker);
        QCOMPARE(title, QStringLiteral("提示"));
        QCOMPARE(text, QStringLiteral("请先设置保存目录"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(modality, Qt::ApplicationModal);
    }

private:
    quorrin::testing::ShownWindow shown_;
    // Taken from shown_ once it is open, and not meant for use after cleanupTestCase() has closed
    // it.
    MainWindow* window_ = nullptr;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_qtest.moc"
