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
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

using quorrin::WindowRun;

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
        routines.scan = [this](const std::vector<std::string>& items, std::vector<std::string>& fileList,
                               quorrin::WindowOperations&) {
            ++scans_;
            scannedItems_ = items;
            fileList.clear();
            // A folder named "locked" cannot be read.
            std::vector<quorrin::UnreadableFolder> notRead;
            for (const std::string& item : items) {
                if (item.ends_with("locked")) {
                    notRead.push_back({item, EACCES});
                    continue;
                }
                fileList.push_back(item + "/1.jpg");
                fileList.push_back(item + "/2.jpg");
            }
            if (duringScan_) {
                duringScan_();
            }
            return quorrin::FolderScanResult{fileList.size(), notRead};
        };
        routines.runFolderDialog = [this](QFileDialog& dialog) {
            ++dialogs_;
            dialogOwner_ = dialog.parentWidget();
            return false;
        };
        // Stands in for the batch: one "file" after another until told to stop (or released by the test).
        routines.runBatch = [this](WindowRun& run, const std::atomic<bool>& stopRequested) {
            {
                std::lock_guard lock(mutex_);
                ++batches_;
                jobFiles_ = run.files;
                jobSaveFolder_ = run.options.layout.saveFolder;
                jobFoldersNotRead_ = run.foldersNotRead;
                jobScannedFrom_ = run.options.scannedFrom;
            }
            while (!stopRequested.load() && !release_.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the current file
            imageAliveAtEnd_ = quorrin::SharedImage.get() == &run.image;
            batchEnded_ = true;
            quorrin::RunTally tally;
            tally.started = true;
            tally.total = tally.handled = tally.filed = run.files.size();
            tally.stopped = stopRequested.load();
            quorrin::WindowRunSink(run.window, run.options, run.foldersNotRead).RunEnded(tally);
            return tally;
        };
        routines.confirmStop = [this](quorrin::MainWindow&) {
            ++questions_;
            return stopWhenAsked_;
        };
        window_ = std::make_unique<quorrin::MainWindow>();
        events_ = std::make_unique<quorrin::WindowEvents>(*window_, routines);
        events_->OnWindowCreated();
        duringScan_ = nullptr;
        questions_ = 0;
        stopWhenAsked_ = false;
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
        events_->OnItemsDropped({"/camera"});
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

        events_->OnItemsDropped({"/other"});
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

        events_->OnItemsDropped({"/other"});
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
            events_->OnItemsDropped({"/nested"});
            window_->按钮_开始整理->click();
            window_->按钮_设置保存目录->click();
        };
        QVERIFY(DragEnterAccepted());
        events_->OnItemsDropped({"/camera"});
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
        events_->OnItemsDropped({"/camera"});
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

    // The items of one drop reach one scan together; a drop during a run reaches none.
    void theItemsOfOneDropAreScannedTogether()
    {
        QVERIFY(DropOnTheLogView({"/camera/DCIM", "/photos/a.jpg", "/photos/b.jpg"}));
        QCOMPARE(scans_, 1);
        QCOMPARE(scannedItems_, (std::vector<std::string>{"/camera/DCIM", "/photos/a.jpg", "/photos/b.jpg"}));

        quorrin::SaveFolder = "/sorted";
        window_->按钮_开始整理->click();
        QTRY_COMPARE(batches_.load(), 1);
        DropOnTheLogView({"/other"});
        QCOMPARE(scans_, 1);
        release_ = true;
        QTRY_VERIFY(!events_->BatchActive());
        QVERIFY(DropOnTheLogView({"/other"}));
        QCOMPARE(scannedItems_, std::vector<std::string>{"/other"});
    }

    // What a run showed (its progress, "完成", its summary) is cleared by the next drop and by the next run; a run
    // shows its summary when it ends, and its log lines come first, above the earlier ones.
    void dropsAndRunsClearTheLastRunsProgressAndSummary()
    {
        events_->OnItemsDropped({"/camera"});
        quorrin::SaveFolder = "/sorted";
        window_->代码编辑框1->setCursorPosition(1, 0);  // the user clicked into the list
        release_ = true;
        window_->按钮_开始整理->click();
        QVERIFY(window_->StatusPart(5)->text().isEmpty());
        QTRY_VERIFY(!events_->BatchActive());
        const QString summary = window_->标签_运行摘要->text();
        QVERIFY2(summary.startsWith(QStringLiteral("整理结束。共 2 个文件")), qPrintable(summary));
        // Written at the start, above the list the user clicked into.
        QVERIFY(window_->代码编辑框1->text().startsWith(QStringLiteral("\r\n") + summary + QStringLiteral("\r\n")));

        // As a run leaves them.
        const auto showFinishedRun = [this] {
            window_->SetProgressRange(0, 2);
            window_->SetProgressPosition(2);
            window_->SetStatusText(5, "完成");
            window_->ShowRunSummary("整理结束。");
        };
        const auto cleared = [this] {
            return window_->StatusPart(5)->text().isEmpty() && window_->标签_运行摘要->text().isEmpty() &&
                   window_->进度条1->value() == window_->进度条1->minimum();
        };
        showFinishedRun();
        events_->OnItemsDropped({"/camera"});
        QVERIFY(cleared());

        showFinishedRun();
        release_ = false;
        window_->按钮_开始整理->click();
        QVERIFY(cleared());
        release_ = true;
        QTRY_VERIFY(!events_->BatchActive());
    }

    // The folders a drop could not read are listed above its list at once, and its runs are given them (to tell and
    // count them) until the next drop.
    void foldersTheDropCouldNotReadAreListedAndGoToItsRuns()
    {
        events_->OnItemsDropped({"/camera", "/card/locked"});
        const std::string lines =
            "\r\n无法读取文件夹：/card/locked\r\n原因：" + std::generic_category().message(EACCES) + "\r\n";
        QVERIFY(window_->代码编辑框1->text().toStdString().starts_with(lines));
        quorrin::SaveFolder = "/sorted";
        release_ = true;
        window_->按钮_开始整理->click();
        QTRY_VERIFY(!events_->BatchActive());
        {
            std::lock_guard lock(mutex_);
            QCOMPARE(jobFoldersNotRead_, (std::vector<quorrin::UnreadableFolder>{{"/card/locked", EACCES}}));
            // The run knows what its list was scanned from: the files only a system keeps below it stay out.
            QCOMPARE(jobScannedFrom_, (std::vector<std::string>{"/camera", "/card/locked"}));
        }
        const QString summary = window_->标签_运行摘要->text();
        QVERIFY2(summary.startsWith(QStringLiteral("整理结束，但有 1 个文件夹无法读取。共 2 个文件")),
                 qPrintable(summary));

        events_->OnItemsDropped({"/camera"});
        window_->按钮_开始整理->click();
        QTRY_VERIFY(!events_->BatchActive());
        std::lock_guard lock(mutex_);
        QVERIFY(jobFoldersNotRead_.empty());
        QCOMPARE(jobScannedFrom_, std::vector<std::string>{"/camera"});
    }

    // Closing the window while a run goes on asks first: kept open, the run goes on; confirmed, the window closes
    // (and the exit clean-up stops the run). Without a run the window closes without a question.
    void closingDuringARunAsksWhetherToStop()
    {
        events_->OnItemsDropped({"/camera"});
        quorrin::SaveFolder = "/sorted";
        window_->按钮_开始整理->click();
        QTRY_COMPARE(batches_.load(), 1);

        QCloseEvent keep;
        QApplication::sendEvent(window_.get(), &keep);
        QCOMPARE(questions_, 1);
        QVERIFY(!keep.isAccepted());
        QVERIFY(events_->BatchActive());
        QVERIFY(!batchEnded_.load());

        stopWhenAsked_ = true;
        QCloseEvent stop;
        QApplication::sendEvent(window_.get(), &stop);
        QCOMPARE(questions_, 2);
        QVERIFY(stop.isAccepted());

        release_ = true;
        QTRY_VERIFY(!events_->BatchActive());
        QCloseEvent idle;
        QApplication::sendEvent(window_.get(), &idle);
        QCOMPARE(questions_, 2);
        QVERIFY(idle.isAccepted());
    }

    void theFolderDialogIsOwnedByTheMainWindow()
    {
        window_->按钮_设置保存目录->click();
        QCOMPARE(dialogs_, 1);
        QCOMPARE(dialogOwner_, static_cast<QWidget*>(window_.get()));
    }

    void exitCleanUpWaitsForTheRunningBatchThenReleasesTheSharedObjects()
    {
        events_->OnItemsDropped({"/camera"});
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
    // Items dropped on the log view at once, as the file manager delivers them; true once they have been scanned.
    bool DropOnTheLogView(const std::vector<std::string>& items)
    {
        const int scansBefore = scans_;
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& item : items) {
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(item)));
        }
        mime.setUrls(urls);
        QWidget* viewport = window_->代码编辑框1->viewport();
        QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return QTest::qWaitFor([&] { return scans_ > scansBefore; }, 500);
    }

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
    std::vector<std::string> scannedItems_;
    int questions_ = 0;
    bool stopWhenAsked_ = false;
    int dialogs_ = 0;
    QWidget* dialogOwner_ = nullptr;
    std::atomic<int> batches_{0};
    std::atomic<bool> release_{false};
    std::atomic<bool> batchEnded_{false};
    std::atomic<bool> imageAliveAtEnd_{false};
    std::mutex mutex_;
    std::vector<std::string> jobFiles_;
    std::string jobSaveFolder_;
    std::vector<quorrin::UnreadableFolder> jobFoldersNotRead_;
    std::vector<std::string> jobScannedFrom_;
};

QTEST_MAIN(WindowEventsTest)
#include "window_events_qtest.moc"
