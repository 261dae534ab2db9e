// Times showing a scan's list in a real log view: the folder scan of a tree, then the whole list set into a
// QsciScintilla the way the window sets its log text (SCI_SETTEXT), with the 50-pixel line-number margin the
// window shows. Runs offscreen.
//
// usage: scan_bench_log_view FOLDER [REPEATS]

#include "intake/folder_scan.h"
#include "platform/qt/qt_message_pump.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Keeps the log text the scan shows.
class LogTextCatcher : public quorrin::WindowOperations {
public:
    void SetLogText(const std::string& text) override { text_ = text; }
    void AppendLogText(const std::string&) override {}
    void SetStatusText(int, const std::string&) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPosition(int) override {}
    bool IsChecked(quorrin::Control control) override { return control == quorrin::Control::单选框_处理所有文件; }
    quorrin::NativeWindowHandle GetControlHandle(quorrin::Control) override { return nullptr; }
    void SetLogLineNumbers(int) override {}
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowRunSummary(const std::string&) override {}

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_bench_log_view FOLDER [REPEATS]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    quorrin::InstallQtMessagePump();  // as the window does
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QsciScintilla editor;
    editor.resize(672, 312);
    editor.SendScintilla(QsciScintillaBase::SCI_SETMARGINTYPEN, 0UL, 1L);
    editor.SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, 0UL, 50L);
    editor.show();
    QApplication::processEvents();

    for (int round = 0; round < repeats; ++round) {
        LogTextCatcher window;
        std::vector<std::string> fileList;
        // The longest stretch in which the window's events waited during the scan, seen by a timer that wants
        // to run every millisecond.
        QElapsedTimer clock;
        qint64 lastServed = 0;
        qint64 longestWait = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestWait = std::max(longestWait, clock.elapsed() - lastServed);
            lastServed = clock.elapsed();
        });
        ticker.start();
        clock.start();
        const auto scanStart = std::chrono::steady_clock::now();
        quorrin::ScanDroppedFolder(argv[1], fileList, window);
        const double scanMs = MillisecondsSince(scanStart);
        longestWait = std::max(longestWait, clock.elapsed() - lastServed);
        ticker.stop();

        const auto setStart = std::chrono::steady_clock::now();
        editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, window.Text().c_str());
        const double setMs = MillisecondsSince(setStart);
        // What the user waits for: the text set and the view painted with it.
        const auto paintStart = std::chrono::steady_clock::now();
        editor.viewport()->repaint();
        QApplication::processEvents();
        const double paintMs = MillisecondsSince(paintStart);

        std::printf(
            "round %d: %zu files, %zu bytes of log text; scan %.1f ms (events waited at most %lld ms), "
            "SetLogText %.1f ms, first paint %.1f ms, %ld lines in the view\n",
            round + 1, fileList.size(), window.Text().size(), scanMs, static_cast<long long>(longestWait), setMs,
            paintMs, static_cast<long>(editor.lines()));
        editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, "");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
