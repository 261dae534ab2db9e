// The guards around the window's events: one batch at a time, no drop or save-folder choice during a batch
// or a scan, and an exit clean-up that waits for a running batch before it frees the shared objects.
// moc cannot parse the enum of the form's control names, and needs none of these headers.
#ifndef Q_MOC_RUN
#include "app/main_window.h"
#include "app/shared_state.h"
#include "app/window_events.h"
#endif

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

using quorrin::BatchJob;
using quorrin::Control;

class WindowEventsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        quorrin::CreateSharedObjects();
        scans_ = 0;
        dialogs_ = 0;
        dialogOwner_ = nullptr;
        batches_ = 0;
        release_ = false;
        quorrin::EventRoutines routines;
        routines.scan = [this](const char* path, std::vector<std::string>& fileList, quorrin::WindowOperations&) {
            ++scans_;
            fileList = {std::string(path) + "/1.jpg", std::string(path) + "/2.jpg"};
            if (duringScan_) {
                duringScan_();
            }
        };
        routines.runFolderDialog = [this](QFileDialog& dialog) {
            ++dialogs_;
            dialogOwner_ = dialog.parentWidget();
            return false;
        };
        // Stands in for the batch: one "file" after another until told to stop (or released by the test).
        routines.runBatch = [this](BatchJob& job, const std::atomic<bool>& stopRequested) {
            {
                std::lock_guard lock(mutex_);
                ++batches_;
                jobFiles_ = job.files;
                jobSaveFolder_ = job.saveFolder;
            }
            while (!stopRequested.load() && !release_.load()) {
                job.window.IsChecked(Control::选择框_按月创建文件夹分类);  // waits for the UI thread
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the current file
            imageAliveAtEnd_ = quorrin::SharedImage.get() == &job.image;
            batchEnded_ = true;
        };
        window_ = std::make_unique<quorrin::MainWindow>();
        events_ = std::make_unique<quorrin::WindowEvents>(*window_, routines);
        events_->OnWindowCreated();
        duringScan_ = nullptr;
        imageAliveAtEnd_ = false;
        batchEnded_ = false;
    }

    void cleanup()
    {
        release_ = true;
        events_->ExitCleanUp();
        events_.reset();
        window_.reset();
    }

    void startButtonIsDisabledDuringARunAndDropsAndSaveFolderAreRefused()
    {
        events_->OnFolderDropped("/camera");
        QCOMPARE(scans_, 1);
        quorrin::SaveFolder = "/sorted";

        QTest::mouseClick(window_->按钮_开始整理, Qt::LeftButton);
        QVERIFY(events_->BatchActive());
        QVERIFY(!window_->按钮_开始整理->isEnabled());
        QTRY_COMPARE(batches_.load(), 1);
        {
            std::lock_guard lock(mutex_);
            QCOMPARE(jobFiles_, (std::vector<std::string>{"/camera/1.jpg", "/camera/2.jpg"}));
            QCOMPARE(jobSaveFolder_, std::string("/sorted"));
        }

        events_->OnFolderDropped("/other");
        window_->按钮_设置保存目录->click();
        events_->StartBatch();
        QTest::qWait(50);
        QCOMPARE(scans_, 1);
        QCOMPARE(dialogs_, 0);
        QCOMPARE(batches_.load(), 1);
        QCOMPARE(quorrin::FileList, (std::vector<std::string>{"/camera/1.jpg", "/camera/2.jpg"}));
        QCOMPARE(quorrin::SaveFolder, std::string("/sorted"));

        release_ = true;
        QTRY_VERIFY(window_->按钮_开始整理->isEnabled());
        QVERIFY(!events_->BatchActive());
        QVERIFY(batchEnded_.load());

        events_->OnFolderDropped("/other");
        window_->按钮_设置保存目录->click();
        QCOMPARE(scans_, 2);
        QCOMPARE(dialogs_, 1);
        QCOMPARE(quorrin::SaveFolder, std::string());
        window_->按钮_开始整理->click();
        QTRY_COMPARE(batches_.load(), 2);
    }

    // The scan keeps the window responsive: a drop that arrives inside it is refused and the start button is
    // disabled; a save folder may still be chosen, as the scan never reads it.
    void dropsAndTheStartButtonWaitForTheScanButASaveFolderMayBeChosen()
    {
        bool refusedDrag = false;
        bool startEnabled = true;
        bool saveFolderEnabled = false;
        duringScan_ = [&] {
            QVERIFY(events_->Scanning());
            refusedDrag = !DragEnterAccepted();
            startEnabled = window_->按钮_开始整理->isEnabled();
            saveFolderEnabled = window_->按钮_设置保存目录->isEnabled();
            events_->OnFolderDropped("/nested");
            window_->按钮_开始整理->click();
            window_->按钮_设置保存目录->click();
        };
        QVERIFY(DragEnterAccepted());
        events_->OnFolderDropped("/camera");
        QCOMPARE(scans_, 1);
        QCOMPARE(quorrin::FileList, (std::vector<std::string>{"/camera/1.jpg", "/camera/2.jpg"}));
        QVERIFY(refusedDrag);
        QVERIFY(!startEnabled);
        QVERIFY(saveFolderEnabled);
        QCOMPARE(dialogs_, 1);
        QVERIFY(!events_->BatchActive());
        QCOMPARE(batches_.load(), 0);
        QVERIFY(!events_->Scanning());

        QVERIFY(window_->按钮_开始整理->isEnabled());
        QVERIFY(window_->按钮_设置保存目录->isEnabled());
        QVERIFY(DragEnterAccepted());
    }

    // While a batch runs, a drag on the log view is refused as it enters, and both buttons are disabled; all of
    // it comes back when the run ends.
    void aRunRefusesDragsAndDisablesBothButtonsUntilItEnds()
    {
        events_->OnFolderDropped("/camera");
        quorrin::SaveFolder = "/sorted";
        QVERIFY(DragEnterAccepted());
        window_->按钮_开始整理->click();
        QTRY_COMPARE(batches_.load(), 1);

        QVERIFY(!DragEnterAccepted());
        QVERIFY(!window_->按钮_开始整理->isEnabled());
        QVERIFY(!window_->按钮_设置保存目录->isEnabled());

        release_ = true;
        QTRY_VERIFY(!events_->BatchActive());
        QVERIFY(window_->按钮_开始整理->isEnabled());
        QVERIFY(window_->按钮_设置保存目录->isEnabled());
        QVERIFY(DragEnterAccepted());
    }

    void theFolderDialogIsOwnedByTheMainWindow()
    {
        window_->按钮_设置保存目录->click();
        QCOMPARE(dialogs_, 1);
        QCOMPARE(dialogOwner_, static_cast<QWidget*>(window_.get()));
    }

    void exitCleanUpWaitsForTheRunningBatchThenReleasesTheSharedObjects()
    {
        events_->OnFolderDropped("/camera");
        events_->StartBatch();
        QTRY_COMPARE(batches_.load(), 1);

        events_->ExitCleanUp();

        QVERIFY(batchEnded_.load());
        QVERIFY(imageAliveAtEnd_.load());
        QVERIFY(quorrin::SharedImage == nullptr);
        QVERIFY(quorrin::SharedDropTarget == nullptr);
        QVERIFY(quorrin::FileList.empty() && quorrin::FileList.capacity() == 0);
        QVERIFY(quorrin::SaveFolder.empty());
        QVERIFY(quorrin::ChooserStartFolder.empty());
    }

    void exitCleanUpWithNothingDroppedOrChosenReleasesEmptyState()
    {
        events_->ExitCleanUp();
        QVERIFY(quorrin::SharedImage == nullptr);
        QVERIFY(quorrin::SharedDropTarget == nullptr);
        QVERIFY(quorrin::FileList.empty());
        QVERIFY(quorrin::SaveFolder.empty());
        QVERIFY(quorrin::StartGdiplus());
        QVERIFY(quorrin::GdiplusToken != 0);
    }

private:
    // Whether the log view takes a drag of a folder as it enters.
    bool DragEnterAccepted()
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/camera"))});
        QWidget* viewport = window_->代码编辑框1->viewport();
        QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        return enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    }

    std::unique_ptr<quorrin::MainWindow> window_;
    std::unique_ptr<quorrin::WindowEvents> events_;
    std::function<void()> duringScan_;
    int scans_ = 0;
    int dialogs_ = 0;
    QWidget* dialogOwner_ = nullptr;
    std::atomic<int> batches_{0};
    std::atomic<bool> release_{false};
    std::atomic<bool> batchEnded_{false};
    std::atomic<bool> imageAliveAtEnd_{false};
    std::mutex mutex_;
    std::vector<std::string> jobFiles_;
    std::string jobSaveFolder_;
};

QTEST_MAIN(WindowEventsTest)
#include "window_events_qtest.moc"
