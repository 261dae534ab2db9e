#pragma once
// The handlers of the main window's events, and the guards that keep the shared state safe around them:
//   - one batch run at a time; the start button is disabled while a batch runs or a scan is under way (the scan
//     keeps the window responsive, so a click can arrive inside it);
//   - no drop while a batch runs or a scan is under way: the log view refuses the drag as it enters (no copy
//     cursor), and a drop that still arrives is ignored;
//   - no save-folder choice while a batch runs: its button is disabled (during a scan, which never reads the
//     save folder, a folder may be chosen);
//   - a batch works on copies of FileList and SaveFolder taken when it starts;
//   - closing the window while a batch runs asks whether to stop it; the window stays open unless the user says so;
//   - the exit clean-up stops a running batch after the files in flight and waits for it before it releases the
//     shared objects.
// The items of one drop (several files and folders) are scanned together into one list; the folders it could not read
// are listed above it in the log view, and each run of the list tells and counts them again. A drop and a run each
// clear what the last run showed (its progress, "完成", its summary); a run that began filing shows its summary.
// A run's options are read from the controls when the start button is pressed (app/window_run.h); the run never waits
// for the UI thread. UI thread only.

#include "app/save_folder_chooser.h"
#include "app/window_run.h"
#include "intake/folder_scan.h"
#include "organiser/run_thread.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace quorrin {

class MainWindow;

// The routines the handlers hand their work to. Tests put stand-ins in their place.
struct EventRoutines {
    std::function<FolderScanResult(const std::vector<std::string>& items, std::vector<std::string>& fileList,
                                   WindowOperations& window)>
        scan;
    std::function<RunTally(WindowRun& run, const std::atomic<bool>& stopRequested)> runBatch;
    FolderDialogRunner runFolderDialog;
    // Whether to stop the running batch when the window is being closed.
    std::function<bool(MainWindow& window)> confirmStop;

    // The program's own: the scan of dropped items, the batch run, the modal folder dialog and the window's question.
    static EventRoutines Default();
};

class WindowEvents : public QObject {
public:
    // Connects the window's two buttons to ChooseSaveFolder and StartBatch.
    explicit WindowEvents(MainWindow& window, EventRoutines routines = EventRoutines::Default());
    // Stops a running batch and waits for it (the shared objects are left alone).
    ~WindowEvents() override;
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;

    // The window has been created: drop prompt, drop registration, image library, line numbers.
    void OnWindowCreated();
    // One item of a drop on the log view: kept for OnDropEnded, unless a scan or a batch is under way.
    void OnItemDropped(const char* path);
    // The drop is over: scans the items it brought.
    void OnDropEnded();
    // Items dropped together: scans them into FileList, unless a scan or a batch is under way.
    void OnItemsDropped(const std::vector<std::string>& items);
    // The save-folder button: runs the chooser, unless a scan or a batch is under way.
    void ChooseSaveFolder();
    // The start button: reads the run's options from the controls (ReadRunOptions) and starts a batch on the worker
    // thread, unless a scan or a batch is under way. The batch files on DefaultThreadCount threads (the worker among
    // them) and paces its progress.
    void StartBatch();
    // Asks a running batch to stop after the files in flight and waits for it. Returns at once when none runs.
    void StopBatchAndWait();
    // The exit clean-up: StopBatchAndWait, then ReleaseSharedObjects.
    void ExitCleanUp();

    bool BatchActive() const { return batchActive_; }
    bool Scanning() const { return scanning_; }

protected:
    // Refuses drags on the log view while a batch runs or a scan is under way; asks before the window closes during a
    // batch.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnBatchEnded();
    // Enables exactly the buttons that would do something now.
    void ShowBusyState();

    MainWindow& window_;
    EventRoutines routines_;
    RunThread worker_;
    std::vector<std::string> droppedItems_;
    // The folders the last drop could not read, for the runs of its list.
    std::vector<UnreadableFolder> foldersNotRead_;
    // The items FileList was scanned from: below them, the files only a system keeps are listed but not filed.
    std::vector<std::string> scannedItems_;
    bool scanning_ = false;
    bool batchActive_ = false;
    bool askingToStop_ = false;
};

}  // namespace quorrin
