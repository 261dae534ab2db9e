#include "app/window_events.h"

#include "app/main_window.h"
#include "app/run_texts.h"
#include "app/shared_state.h"
#include "intake/folder_scan.h"
#include "organiser/thread_count.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

namespace quorrin {

EventRoutines EventRoutines::Default()
{
    return {ScanDroppedItems, RunBatch, ShowFolderDialog, [](MainWindow& window) { return window.AskToStopRun(); }};
}

WindowEvents::WindowEvents(MainWindow& window, EventRoutines routines) : window_(window), routines_(std::move(routines))
{
    connect(window_.按钮_设置保存目录, &QPushButton::clicked, this, [this] { ChooseSaveFolder(); });
    connect(window_.按钮_开始整理, &QPushButton::clicked, this, [this] { StartBatch(); });
    window_.installEventFilter(this);
}

WindowEvents::~WindowEvents() { StopBatchAndWait(); }

void WindowEvents::OnWindowCreated()
{
    LogViewHandle = window_.GetControlHandle(Control::代码编辑框1);
    window_.SetLogText(
        QCoreApplication::translate("WindowEvents", "把需要处理的文件夹拖放到这里来！Come on！").toStdString());
    SharedDropTarget->Register(
        LogViewHandle, [this](const char* path) { OnItemDropped(path); }, [this] { OnDropEnded(); });
    // Installed after the drop target's routing, so that it sees the drags first.
    window_.代码编辑框1->viewport()->installEventFilter(this);
    StartGdiplus();
    window_.SetLogLineNumbers(50);
}

bool WindowEvents::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == &window_ && type == QEvent::Close && batchActive_) {
        // A second request to close while the question is open waits for its answer.
        if (askingToStop_) {
            event->ignore();
            return true;
        }
        askingToStop_ = true;
        const bool stop = routines_.confirmStop(window_);
        askingToStop_ = false;
        if (!stop && batchActive_) {
            event->ignore();
            return true;
        }
        // Closing ends the message loop; the exit clean-up stops the batch after the files in flight.
        return QObject::eventFilter(watched, event);
    }
    if ((scanning_ || batchActive_) && watched == window_.代码编辑框1->viewport() &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        // Neither the drop target nor the editor's own text drop takes it.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WindowEvents::OnItemDropped(const char* path)
{
    if (scanning_ || batchActive_) {
        return;
    }
    droppedItems_.emplace_back(path != nullptr ? path : "");
}

void WindowEvents::OnDropEnded()
{
    std::vector<std::string> items;
    items.swap(droppedItems_);
    if (!items.empty()) {
        OnItemsDropped(items);
    }
}

void WindowEvents::OnItemsDropped(const std::vector<std::string>& items)
{
    if (scanning_ || batchActive_) {
        return;
    }
    scanning_ = true;
    ShowBusyState();
    // The new list is no longer the one the last run showed its progress and summary for.
    window_.ClearRunDisplay();
    foldersNotRead_ = routines_.scan(items, FileList, window_).unreadableFolders;
    // Above the list, where they are seen first: the files they hold are missing from it.
    if (!foldersNotRead_.empty()) {
        window_.AppendLogText(UnreadableFolderLines(foldersNotRead_));
    }
    scannedItems_ = items;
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
    // Shown before the run's own calls, which the worker makes after this.
    window_.ClearRunDisplay();
    // The new run's texts come first in the log view, above those of earlier runs.
    window_.代码编辑框1->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    // The options as the controls show them now; the run works on them and on copies of the list and the save folder.
    RunOptions options = ReadRunOptions(window_, HandlingMode, MonthFolders);
    options.layout.saveFolder = SaveFolder;
    options.scannedFrom = scannedItems_;
    const bool started = worker_.Start(
        [&window, &image, run = routines_.runBatch, files = FileList, options = std::move(options),
         foldersNotRead = foldersNotRead_](const std::atomic<bool>& stopRequested) mutable {
            WindowRun batch{window, std::move(files), std::move(options), image, std::move(foldersNotRead)};
            batch.options.threads = DefaultThreadCount(
                {batch.files.empty() ? std::string() : batch.files.front(), batch.options.layout.saveFolder});
            run(batch, stopRequested);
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
    // The batch hands its window calls to the UI thread and never waits for it: it ends after the files in flight.
    worker_.RequestStop();
    worker_.Wait();
}

void WindowEvents::ExitCleanUp()
{
    StopBatchAndWait();
    ReleaseSharedObjects();
}

}  // namespace quorrin
