#include "app/window_events.h"

#include "app/main_window.h"
#include "app/shared_state.h"
#include "intake/folder_scan.h"
#include "organiser/job_count.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include <chrono>
#include <thread>

namespace quorrin {

EventRoutines EventRoutines::Default() { return {ScanDroppedFolder, RunBatch, ShowFolderDialog}; }

WindowEvents::WindowEvents(MainWindow& window, EventRoutines routines) : window_(window), routines_(std::move(routines))
{
    connect(window_.按钮_设置保存目录, &QPushButton::clicked, this, [this] { ChooseSaveFolder(); });
    connect(window_.按钮_开始整理, &QPushButton::clicked, this, [this] { StartBatch(); });
}

WindowEvents::~WindowEvents() { StopBatchAndWait(); }

void WindowEvents::OnWindowCreated()
{
    LogViewHandle = window_.GetControlHandle(Control::代码编辑框1);
    window_.SetLogText("把需要处理的文件夹拖放到这里来！Come on！");
    SharedDropTarget->Register(LogViewHandle, [this](const char* path) { OnFolderDropped(path); });
    // Installed after the drop target's routing, so that it sees the drags first.
    window_.代码编辑框1->viewport()->installEventFilter(this);
    StartGdiplus();
    window_.SetLogLineNumbers(50);
}

bool WindowEvents::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((scanning_ || batchActive_) && watched == window_.代码编辑框1->viewport() &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        // Neither the drop target nor the editor's own text drop takes it.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WindowEvents::OnFolderDropped(const char* path)
{
    if (scanning_ || batchActive_) {
        return;
    }
    scanning_ = true;
    ShowBusyState();
    routines_.scan(path, FileList, window_);
    scanning_ = false;
    ShowBusyState();
}

void WindowEvents::ChooseSaveFolder()
{
    // A scan never reads the save folder: a folder may be chosen while one is under way.
    if (batchActive_) {
        return;
    }
    OnChooseSaveFolderClicked(window_, routines_.runFolderDialog);
}

void WindowEvents::ShowBusyState()
{
    window_.按钮_开始整理->setEnabled(!scanning_ && !batchActive_);
    window_.按钮_设置保存目录->setEnabled(!batchActive_);
}

void WindowEvents::StartBatch()
{
    if (scanning_ || batchActive_) {
        return;
    }
    WindowOperations& window = window_;
    GdipImage& image = *SharedImage;
    const bool started = worker_.Start(
        [&window, &image, run = routines_.runBatch, files = FileList,
         saveFolder = SaveFolder](const std::atomic<bool>& stopRequested) mutable {
            BatchJob job{window, std::move(files), std::move(saveFolder), HandlingMode, MonthFolders, image};
            job.jobs = DefaultJobCount({job.files.empty() ? std::string() : job.files.front(), job.saveFolder});
            run(job, stopRequested);
        },
        // The worker's last act; the button comes back on the UI thread, after the batch's own window calls.
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { OnBatchEnded(); }, Qt::QueuedConnection);
        });
    if (!started) {
        return;
    }
    batchActive_ = true;
    ShowBusyState();
}

void WindowEvents::OnBatchEnded()
{
    worker_.Wait();
    batchActive_ = false;
    ShowBusyState();
}

void WindowEvents::StopBatchAndWait()
{
    if (worker_.IsRunning()) {
        worker_.RequestStop();
        // The batch may be waiting for the UI thread (IsChecked, ShowMessage): keep serving it while it ends.
        while (worker_.IsRunning()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    worker_.Wait();
}

void WindowEvents::ExitCleanUp()
{
    StopBatchAndWait();
    ReleaseSharedObjects();
}

}  // namespace quorrin
