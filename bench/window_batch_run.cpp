// Times the window's run as a user starts it: the real main window with its event handlers, a folder dropped onto
// the log view (the window's own scan), the save folder set, then a press of "开始整理" and the event loop served
// until the run has ended. Run it under Xvfb (or with QT_QPA_PLATFORM=offscreen); bench/batch_bench.sh compares it with
// the batch tool on the same tree.
//
// usage: window_batch_run SOURCE SAVE
// With QUORRIN_HOLD_MS in the environment the window stays shown that long after the run, for a screenshot.
// Prints one line: "scan S run R cpu C" (seconds: the drop's scan, the press to the end of the run, and the processor
// time of the whole process over the run), then the status bar's part 5 and the run's summary line. Exits with 1 when
// the run did not end with "完成".

#include "app/main_window.h"
#include "app/shared_state.h"
#include "app/window_events.h"
#include "platform/qt/qt_message_pump.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Ends the loop when the start button comes back on after the run: no polling that would take the processor from
// the run.
class RunEndWatch : public QObject {
public:
    RunEndWatch(const quorrin::WindowEvents& events, QEventLoop& loop) : events_(events), loop_(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && !events_.BatchActive()) {
            loop_.quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const quorrin::WindowEvents& events_;
    QEventLoop& loop_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE SAVE\n", argv[0]);
        return 2;
    }
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    quorrin::CreateSharedObjects();
    quorrin::StartGdiplus();
    quorrin::InstallQtMessagePump();
    int status = 0;
    {
        quorrin::MainWindow window;
        quorrin::WindowEvents events(window);
        events.OnWindowCreated();
        window.show();
        QApplication::processEvents();

        using Clock = std::chrono::steady_clock;
        const auto scanStart = Clock::now();
        events.OnItemsDropped({argv[1]});
        QApplication::processEvents();
        const auto scanEnd = Clock::now();
        quorrin::SaveFolder = argv[2];
        // The window stands drawn with its list, as a user sees it before pressing the button.
        window.repaint();
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();

        const double cpuStart = ProcessorSeconds();
        const auto runStart = Clock::now();
        // The event loop runs as in the program until the run's end gives the start button back.
        QEventLoop loop;
        RunEndWatch watch(events, loop);
        window.按钮_开始整理->installEventFilter(&watch);
        window.按钮_开始整理->click();
        loop.exec();
        // What the run handed to the UI thread is shown by now.
        QApplication::processEvents();
        const auto runEnd = Clock::now();
        if (const char* hold = std::getenv("QUORRIN_HOLD_MS")) {
            QEventLoop shown;
            QTimer::singleShot(std::atoi(hold), &shown, &QEventLoop::quit);
            shown.exec();
        }
        const double cpu = ProcessorSeconds() - cpuStart;

        const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
        std::printf("scan %.3f run %.3f cpu %.3f\n", seconds(scanEnd - scanStart), seconds(runEnd - runStart), cpu);
        // The summary line is inserted at the caret, which a new log text puts at the start.
        const QString log = window.代码编辑框1->text().trimmed();
        std::printf("%s\n%s\n", window.StatusPart(quorrin::kStatusPartProgress)->text().toStdString().c_str(),
                    log.left(log.indexOf('\n')).trimmed().toStdString().c_str());
        // What the log view holds: its lines, the failure blocks in it and where the closing line stands.
        const QStringList lines = log.split('\n');
        int failures = 0;
        int closing = 0;
        for (int i = 0; i < lines.size(); ++i) {
            failures += lines[i].contains(QStringLiteral("复制失败提示")) ? 1 : 0;
            if (closing == 0 && lines[i].startsWith(QStringLiteral("整理"))) {
                closing = i + 1;
            }
        }
        std::printf("log: %d lines, %d copy-failure blocks, the closing line at line %d\n",
                    static_cast<int>(lines.size()), failures, closing);
        status = window.StatusPart(quorrin::kStatusPartProgress)->text() == QStringLiteral("完成") ? 0 : 1;
        events.ExitCleanUp();
    }
    return status;
}
