// Every text of the window, its message boxes, its question on closing and its folder dialog, in the language the
// locale asks for: Chinese (the form's texts) under zh_* and when no locale is set, English under any other. The
// test follows the locale of its environment; CTest runs it under several (app/tests/CMakeLists.txt). Every text also
// fits its control at the window's smallest size.
// moc cannot parse the enum of the form's control names, and needs none of these headers.
#ifndef Q_MOC_RUN
#include "app/main_window.h"
#include "app/save_folder_chooser.h"
#include "app/shared_state.h"
#include "app/tests/shown_window.h"
#include "app/tests/text_fit.h"
#include "app/window_events.h"
#include "app/window_language.h"
#include "app/window_run.h"
#include "tests/support/recording_window.h"
#endif

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

using quorrin::Control;
using quorrin::MainWindow;
using quorrin::WindowLanguage;

// Checks the texts of the real window and of its message boxes and dialogs against expected texts
// written out in both languages. main works out the expected language from the environment alone;
// initTestCase then lets the program's own functions choose and install theirs, requires the same
// answer, and opens one window that several tests share. The tests of the log lines and the folder
// dialog use a recording window instead. Where a call blocks in a message box, a ModalAnswer made
// beforehand reads and closes it from a timer.
Q_DECLARE_METATYPE(Control)
Q_DECLARE_METATYPE(quorrin::RunRefusal)

namespace {

// The language the window must speak here, from the locale variables as the C library orders them (LANGUAGE only
// beside a locale that is set), read without the toolkit.
WindowLanguage ExpectedLanguage()
{
    // The first variable that is set and not empty decides, so LC_ALL="" beside LANG=de_DE.UTF-8
    // gives de_DE.UTF-8. If none is, the string stays empty and counts as no locale.
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    // The "C." prefix covers forms with an encoding, such as C.UTF-8, which name no language
    // either.
    const bool noLocale = locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
    // LANGUAGE is a list in order of preference and only its first entry counts here:
    // "en_GB:zh_CN" gives en_GB. Without a colon, find returns npos and substr keeps the whole
    // value. Under LANG=C the variable is ignored, however it is set.
    if (const char* language = std::getenv("LANGUAGE"); !noLocale && language != nullptr && *language != '\0') {
        locale = std::string(language).substr(0, std::string(language).find(':'));
    }
    // The conditional binds last, so this reads (no locale or zh...) ? Chinese : English.
    // zh_TW.UTF-8 gives Chinese, de_DE gives English.
    return noLocale || locale.rfind("zh", 0) == 0 ? WindowLanguage::Chinese : WindowLanguage::English;
}

// How far a text's ink reaches from where it starts: a text fits when that much room is left for it (the room after
// the last glyph, as after a full-width colon, may be cut).
int InkWidth(const QFontMetrics& metrics, const QString& text) { return metrics.tightBoundingRect(text).right() + 1; }

// Answers the next modal box with the button `choose` picks, once `read` has seen it.
class ModalAnswer : public QObject {
public:
    // Must be constructed before the call that opens the box: that call does not return until the
    // box is closed, and the timer started here fires in the event loop the box runs meanwhile.
    // The callbacks may capture locals by reference as long as those outlive this object.
    ModalAnswer(std::function<void(QMessageBox&)> read, std::function<QAbstractButton*(QMessageBox&)> choose)
        : read_(std::move(read)), choose_(std::move(choose))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer is never stopped, so ticks go on before the box appears and after it is
            // answered. Both kinds end here, which limits each object to one box.
            if (box == nullptr || answered_) {
                return;
            }
            // Set before the callbacks, so that a tick arriving while they run cannot answer a
            // second time.
            answered_ = true;
            read_(*box);
            choose_(*box)->click();
        });
        timer_.start(10);
    }
    // Tells a box that was read from a call that returned without showing one, when the strings to
    // compare would merely be empty.
    bool Answered() const { return answered_; }

private:
    std::function<void(QMessageBox&)> read_;
    std::function<QAbstractButton*(QMessageBox&)> choose_;
    QTimer timer_;
    bool answered_ = false;
};

}  // namespace

class WindowTextsTest : public QObject {
    Q_OBJECT

public:
    explicit WindowTextsTest(WindowLanguage expected) : expected_(expected) {}

private slots:
    void initTestCase()
    {
        qInfo("LANG=%s LC_ALL=%s LC_MESSAGES=%s: expecting %s", std::getenv("LANG"), std::getenv("LC_ALL"),
              std::getenv("LC_MESSAGES"), English() ? "English" : "Chinese");
        // As the program chooses at start-up, with the catalogues of this build.
        const WindowLanguage chosen = quorrin::ChooseWindowLanguage(QLocale::system());
        // A failed check in initTestCase keeps QTest from running the tests, which would otherwise
        // all report the same wrong language.
        QCOMPARE(chosen, expected_);
        // The return value is the language really in use: when English is asked for without its
        // catalogue, it is Chinese. Comparing it catches a catalogue that was not built. This
        // comes before the window is opened, so that texts set while it is built can already be
        // translated.
        QCOMPARE(
            quorrin::InstallTranslations(chosen, QLocale::system(), QStringLiteral(QUORRIN_TRANSLATIONS_BUILD_DIR)),
            expected_);
        QVERIFY(shown_.Open());
        window_ = shown_.Window();
    }

    void cleanupTestCase() { shown_.Close(); }

    void controlTextFitsAndSpeaksTheLanguage_data()
    {
        QTest::addColumn<Control>("control");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        // Each row carries both languages and the test picks one, so the same table serves every
        // locale CTest sets. The name is only the row's label in the test output.
        const auto row = [](const char* name, Control control, const char* chinese, const char* english) {
            QTest::newRow(name) << control << QString::fromUtf8(chinese) << QString::fromUtf8(english);
        };
        // The English text ends in the single character "…", not in three dots, and the comparison
        // is exact.
        row("按钮_设置保存目录", Control::按钮_设置保存目录, "设置保存目录", "Save Folder…");
        row("分组框4", Control::分组框4, "处理格式", "File Types");
        row("单选框_处理所有文件", Control::单选框_处理所有文件, "处理所有文件", "All files");
        row("单选框_只处理视频", Control::单选框_只处理视频, "只处理视频", "Videos only");
        row("单选框_只处理图片", Control::单选框_只处理图片, "只处理图片", "Photos only");
        row("按钮_开始整理", Control::按钮_开始整理, "开始整理", "Start");
        row("分组框3", Control::分组框3, "文件重命名方式", "Renaming");
        row("单选框3", Control::单选框3, "日期+相机型号+CRC32值", "Date+model+CRC32");
        row("分组框2", Control::分组框2, "文件处理方式", "Handling");
        row("单选框_移动", Control::单选框_移动, "移动", "Move");
        row("单选框_复制", Control::单选框_复制, "复制", "Copy");
        row("分组框1", Control::分组框1, "分类方式", "Folders");
        row("单选框7", Control::单选框7, "按年创建文件夹分类", "Year folders");
        row("选择框_按月创建文件夹分类", Control::选择框_按月创建文件夹分类, "按月创建文件夹分类", "Month folders");
    }

    void controlTextFitsAndSpeaksTheLanguage()
    {
        QFETCH(Control, control);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        // The cast checks nothing; the qobject_casts below find out which kind of widget the
        // control is.
        auto* widget = static_cast<QWidget*>(window_->GetControlHandle(control));
        const QString expected = English() ? english : chinese;
        // A group box has a title and is no QAbstractButton, so it is checked here and leaves
        // early.
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            QCOMPARE(box->title(), expected);
            QVERIFY2(InkWidth(box->fontMetrics(), expected) <= box->width(), qPrintable(expected));
            return;
        }
        auto* button = qobject_cast<QAbstractButton*>(widget);
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), expected);
        // The smaller of two widths counts: what the button itself gives its text, and what is
        // left from the button's left edge to the parent's right edge. QRect::right() is the last
        // pixel inside, hence the + 1 below: contents 200 pixels wide from 0 and a button at x =
        // 20 leave 199 + 1 - 20 = 180.
        const quorrin::testing::TextFit fit = quorrin::testing::FitOf(*button);
        // Within the group box too.
        const int room = std::min(fit.given, button->parentWidget()->contentsRect().right() + 1 - button->x());
        QVERIFY2(fit.needed <= room,
                 qPrintable(QStringLiteral("%1 needs %2 pixels, has %3").arg(expected).arg(fit.needed).arg(room)));
    }

    // Options widened to their texts still stand apart.
    void optionsInAGroupBoxDoNotOverlap()
    {
        // geometry() is relative to a button's parent, so these comparisons hold for buttons
        // placed directly in the box. findChildren also descends into nested widgets, whose
        // buttons would need mapping first.
        for (QGroupBox* box : window_->findChildren<QGroupBox*>()) {
            const QList<QAbstractButton*> options = box->findChildren<QAbstractButton*>();
            for (qsizetype i = 0; i < options.size(); ++i) {
                QVERIFY2(box->rect().contains(options[i]->geometry()), qPrintable(options[i]->text()));
                // Starting at i + 1 takes each pair once and never compares a button with itself:
                // three options give 0-1, 0-2 and 1-2.
                for (qsizetype j = i + 1; j < options.size(); ++j) {
                    // Touching is allowed: a button 50 pixels wide at x = 0 does not intersect one
                    // at x = 50.
                    QVERIFY2(!options[i]->geometry().intersects(options[j]->geometry()),
                             qPrintable(options[i]->text() + " / " + options[j]->text()));
                }
            }
        }
    }

    void statusLabelsTitleAndPromptSpeakTheLanguage()
    {
        const QStringList labels = English() ? QStringList{"Files:", "Save folder:", "Run:"}
                                             : QStringList{"文件数量：", "设置保存目录：", "进度："};
        // The fixed captions are parts 0, 2 and 4. Part 5, after "Run:", is where a run writes its
        // count, such as 1/3.
        const int parts[] = {0, 2, 4};
        for (int i = 0; i < 3; ++i) {
            QLabel* label = window_->StatusPart(parts[i]);
            QCOMPARE(label->text(), labels[i]);
            // The indent uses up room before the text starts, so ink of 60 pixels with an indent
            // of 4 needs 64.
            QVERIFY2(InkWidth(label->fontMetrics(), label->text()) + label->indent() <= label->contentsRect().width(),
                     qPrintable(label->text()));
        }
        QCOMPARE(window_->windowTitle(),
                 English() ? QStringLiteral("Quorrin Photo Organiser V1.0     https://quorrin.example")
                           : QStringLiteral("Quorrin照片整理工具V1.0     https://quorrin.example"));
        // The editor's whole content is compared, so any test that writes into it must run after
        // this one; QTest runs the slots in the order they are declared.
        QCOMPARE(window_->代码编辑框1->text(), English() ? QStringLiteral("Drag the folders to sort here! Come on!")
                                                         : QStringLiteral("把需要处理的文件夹拖放到这里来！Come on！"));
    }

    // The run's messages, as the window's sink shows them when a run files nothing.
    void runMessagesSpeakTheLanguage_data()
    {
        QTest::addColumn<quorrin::RunRefusal>("why");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        // The system's wording is fetched from the same error code the test hands to the sink, not
        // written out, since it may differ between systems and locales.
        const QString reason = QString::fromStdString(std::make_error_code(std::errc::read_only_file_system).message());
        QTest::newRow("no files") << quorrin::RunRefusal::NoFiles
                                  << QStringLiteral("没有要处理的图片，请导入需要处理的图片！")
                                  << QStringLiteral(
                                         "There are no pictures to sort. Drop the folder that holds them onto the "
                                         "window first!");
        QTest::newRow("no save folder") << quorrin::RunRefusal::NoSaveFolder << QStringLiteral("请指定保存目录！")
                                        << QStringLiteral("Please choose a save folder!");
        // Only this refusal quotes the folder and the reason. The test passes both for every row,
        // and the other two messages must leave them out.
        QTest::newRow("save folder unusable")
            << quorrin::RunRefusal::SaveFolderUnusable
            << QStringLiteral("保存目录不能写入：/media/card/Sorted\r\n原因：") + reason
            << QStringLiteral("The save folder cannot be written to: /media/card/Sorted\r\nReason: ") + reason;
    }

    void runMessagesSpeakTheLanguage()
    {
        QFETCH(quorrin::RunRefusal, why);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        QString title, shown, ok;
        // The texts are copied out while the box is open and compared after it has closed: a
        // failing QCOMPARE inside the callback would return from the lambda only, not from the
        // test.
        ModalAnswer answer(
            [&](QMessageBox& box) {
                title = box.windowTitle();
                shown = box.text();
                // This label is the toolkit's own, so it also shows that Qt's translations are in
                // place.
                ok = box.button(QMessageBox::Ok)->text();
            },
            [](QMessageBox& box) { return box.button(QMessageBox::Ok); });
        quorrin::RunOptions options;
        options.layout.saveFolder = "/media/card/Sorted";
        quorrin::WindowRunSink(*window_, options)
            .RunRefused(why, std::make_error_code(std::errc::read_only_file_system));
        QVERIFY(answer.Answered());
        QCOMPARE(title, English() ? QStringLiteral("Information") : QStringLiteral("信息："));
        QCOMPARE(shown, English() ? english : chinese);
        QCOMPARE(ok, English() ? QStringLiteral("OK") : QStringLiteral("确定"));
    }

    // The run's log lines, "完成" and its summary, as the window's sink makes them from the run's events: a folder
    // the drop could not read, a failed copy, the counts in their singular and plural forms.
    void runLinesAndSummarySpeakTheLanguage()
    {
        // A fresh recording window starts with an empty log, which lets the test compare the
        // complete text.
        quorrin::testing::RecordingWindow window;
        quorrin::RunOptions options;
        options.layout.saveFolder = "/sorted";
        // The unreadable folder is handed over at construction because it was met during the drop,
        // before the run. Its line must still come first in the log.
        quorrin::WindowRunSink sink(window, options, {{"/card/locked", EACCES}});
        quorrin::FileResult file;
        file.position = 1;
        file.source = "/card/a.jpg";
        // A failure with a target is shown as "source ----> target"; one without a target, as when
        // the source cannot be read, has another wording.
        file.placement.outcome = quorrin::PlacementOutcome::Failed;
        file.placement.target = "/sorted/2019/a.jpg";
        file.placement.error = std::make_error_code(std::errc::no_such_file_or_directory);
        quorrin::RunTally tally;
        tally.started = true;
        // The counts add up: 2 filed + 1 failed = 3 handled. They also give English both forms, "3
        // files" beside "1 file failed" and "1 folder".
        tally.total = tally.handled = 3;
        tally.filed = 2;
        tally.failed = 1;

        // The order of a real run. Only the failed file is reported, although the tally counts
        // three: the summary takes its numbers from the tally, not from the FileDone calls.
        sink.RunStarted(3);
        sink.FileDone(file);
        sink.RunEnded(tally);

        // The folder carries a bare errno value, so its category has to be named here, while the
        // file's error brings its own.
        const std::string notRead = std::error_code(EACCES, std::system_category()).message();
        const std::string failed = file.placement.error.message();
        const std::string summary =
            English() ? "Sorting finished, but 1 folder could not be read and 1 file failed. 3 files: 2 filed, 0 filed "
                        "under a numbered name, 0 already there, 0 updated, 0 skipped as sorted before, 1 failed, 1 "
                        "folder not read."
                      : "整理结束，但有 1 个文件夹无法读取，1 个文件失败。共 3 个文件：已整理 2 个，编号命名 0 个，"
                        "已存在 0 个，已更新 0 个，跳过已整理的 0 个，失败 1 个，无法读取的文件夹 1 个。";
        const std::string lines =
            English() ? "\r\nFolder not read: /card/locked\r\nReason: " + notRead +
                            "\r\n\r\nCopy failed: /card/a.jpg ----> /sorted/2019/a.jpg\r\nReason: " + failed + "\r\n"
                      : "\r\n无法读取文件夹：/card/locked\r\n原因：" + notRead +
                            "\r\n\r\n复制失败提示：/card/a.jpg ----> /sorted/2019/a.jpg\r\n原因：" + failed + "\r\n";
        // Every block starts and ends with a line break, which leaves an empty line between
        // blocks.
        QCOMPARE(window.LogText(), lines + "\r\n" + summary + "\r\n");
        QCOMPARE(window.RunSummary(), summary);
        QCOMPARE(window.StatusText(quorrin::kStatusPartProgress),
                 English() ? std::string("Done") : std::string("完成"));
    }

    void closingQuestionSpeaksTheLanguageAndKeepsSortingByDefault()
    {
        QString title, text, informative, stop, keep, defaultButton;
        ModalAnswer keepOn(
            [&](QMessageBox& box) {
                title = box.windowTitle();
                text = box.text();
                informative = box.informativeText();
                // A failure here leaves only this lambda. The box is still answered, and the
                // strings not yet filled make the comparisons below fail.
                QVERIFY(box.buttons().size() == 2);
                stop = box.buttons().at(0)->text();
                keep = box.buttons().at(1)->text();
                defaultButton = box.defaultButton()->text();
            },
            [](QMessageBox& box) { return box.defaultButton(); });
        // Clicking the default button must return false, so that a careless Enter does not stop
        // the run.
        QVERIFY(!window_->AskToStopRun());
        QVERIFY(keepOn.Answered());
        QCOMPARE(title, English() ? QStringLiteral("Quorrin Photo Organiser") : QStringLiteral("Quorrin照片整理工具"));
        QCOMPARE(text, English() ? QStringLiteral("Files are still being sorted. Stop sorting and close the window?")
                                 : QStringLiteral("正在整理文件。要停止整理并关闭窗口吗？"));
        QCOMPARE(informative,
                 English()
                     ? QStringLiteral("The files being copied are finished first; the others are left as they are.")
                     : QStringLiteral("正在复制的文件会先完成，其余的文件不再整理。"));
        QCOMPARE(stop, English() ? QStringLiteral("Stop and Close") : QStringLiteral("停止并关闭"));
        QCOMPARE(keep, English() ? QStringLiteral("Keep Sorting") : QStringLiteral("继续整理"));
        QCOMPARE(defaultButton, keep);

        // keepOn is still alive and its timer ticks during this second box too. Only its answered
        // flag keeps it from clicking the default button before stopIt clicks the first one.
        ModalAnswer stopIt([](QMessageBox&) {}, [](QMessageBox& box) { return box.buttons().at(0); });
        QVERIFY(window_->AskToStopRun());
    }

    void folderDialogSpeaksTheLanguage()
    {
        quorrin::testing::RecordingWindow window;
        QString title, choose, cancel;
        // The callback reads the finished dialog and returns at once, so nothing waits for an
        // answer. ModalAnswer could not help here, as it only recognises a QMessageBox.
        quorrin::OnChooseSaveFolderClicked(window, [&](QFileDialog& dialog) {
            title = dialog.windowTitle();
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            // For choosing folders Qt relabels the standard Open button, so it is looked up as
            // Open though it reads "Choose". The & marks the shortcut letter.
            choose = buttons->button(QDialogButtonBox::Open)->text();
            cancel = buttons->button(QDialogButtonBox::Cancel)->text();
            return false;
        });
        QCOMPARE(title, English() ? QStringLiteral("Save Folder") : QStringLiteral("保存目录"));
        QCOMPARE(choose, English() ? QStringLiteral("&Choose") : QStringLiteral("选择(&C)"));
        QCOMPARE(cancel, English() ? QStringLiteral("Cancel") : QStringLiteral("取消"));
    }

private:
    bool English() const { return expected_ == WindowLanguage::English; }

    // Comes from the environment variables and not from the window's code, so a wrong choice by
    // the program cannot also change what is expected.
    WindowLanguage expected_;
    quorrin::testing::ShownWindow shown_;
    // Null until initTestCase has opened the window.
    MainWindow* window_ = nullptr;
};

int main(int argc, char** argv)
{
    // The application must exist before any widget and outlive the test object, which is declared
    // after it and therefore destroyed first. The main is written out because the test's
    // constructor takes an argument, which QTEST_MAIN cannot pass.
    QApplication application(argc, argv);
    WindowTextsTest test(ExpectedLanguage());
    return QTest::qExec(&test, argc, argv);
}

#include "window_texts_qtest.moc"
