// The program's own start-up and quit path: the image library is started once, and closing the main window during a
// run asks whether to stop it; once the user says so, the message loop ends through the exit clean-up, which waits
// for the running batch before it releases the shared objects.
// moc cannot parse the enum of the form's control names, and needs none of these headers.
#ifndef Q_MOC_RUN
#include "app/application.h"
#include "app/main_window.h"
#include "app/shared_state.h"
#include "imaging/library/image_library.h"
#endif

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void closingTheWindowAsksThenWaitsForTheRunningBatchThenReleasesTheSharedObjects()
    {
        // The token the next start of the image library gives: the program must keep it, though it starts the
        // library twice (at start-up and when the window has been created).
        quorrin::GdiplusToken = 0;
        std::uintptr_t probe = 0;
        const quorrin::GdiplusStartupInput input;
        QCOMPARE(quorrin::GdiplusStartup(&probe, &input, nullptr), quorrin::kGpOk);
        const std::uintptr_t firstToken = probe + 1;

        std::atomic<bool> started{false};
        std::atomic<bool> ended{false};
        std::atomic<bool> imageAliveAtEnd{false};
        quorrin::EventRoutines routines = quorrin::EventRoutines::Default();
        routines.runBatch = [&](quorrin::WindowRun& run, const std::atomic<bool>& stopRequested) {
            started = true;
            while (!stopRequested.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the current file
            imageAliveAtEnd = quorrin::SharedImage.get() == &run.image;
            ended = true;
            return quorrin::RunTally{};
        };
        // The first close is answered "keep sorting": the window stays and the run goes on; the second "stop".
        int questions = 0;
        bool runningWhenKept = false;
        routines.confirmStop = [&](quorrin::MainWindow& window) {
            ++questions;
            if (questions == 1) {
                QTimer::singleShot(50, &window, [&, target = &window] {
                    runningWhenKept = target->isVisible() && !ended.load();
                    target->close();
                });
                return false;
            }
            return true;
        };

        bool endedWhenQuitting = false;
        bool releasedWhenQuitting = false;
        std::uintptr_t tokenWhenShown = 0;
        QTimer poll;
        // Once the window shows: start a run, and close the window while it is under way.
        QTimer::singleShot(0, this, [&] {
            quorrin::MainWindow* window = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* main = dynamic_cast<quorrin::MainWindow*>(widget); main != nullptr && main->isVisible()) {
                    window = main;
                }
            }
            QVERIFY(window != nullptr);
            tokenWhenShown = quorrin::GdiplusToken;
            // Connected after the program's own exit clean-up, so it sees what that left.
            connect(qApp, &QCoreApplication::aboutToQuit, this, [&] {
                endedWhenQuitting = ended.load();
                releasedWhenQuitting = quorrin::SharedImage == nullptr && quorrin::SharedDropTarget == nullptr;
            });
            quorrin::FileList = {"/camera/1.jpg"};
            quorrin::SaveFolder = "/sorted";
            window->按钮_开始整理->click();
            connect(&poll, &QTimer::timeout, this, [&, window] {
                if (started.load()) {
                    poll.stop();
                    window->close();
                }
            });
            poll.start(5);
        });

        QCOMPARE(quorrin::RunMainWindow(routines), 0);

        QVERIFY(started.load());
        QCOMPARE(questions, 2);
        QVERIFY(runningWhenKept);
        QVERIFY(endedWhenQuitting);
        QVERIFY(imageAliveAtEnd.load());
        QVERIFY(releasedWhenQuitting);
        QCOMPARE(tokenWhenShown, firstToken);
        QCOMPARE(quorrin::GdiplusToken, firstToken);
    }
};

QTEST_MAIN(ApplicationTest)
#include "application_qtest.moc"
