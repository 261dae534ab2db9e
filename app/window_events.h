#pragma once
// The handlers of the main window's events, and the guards that keep the shared state safe around them:
//   - one batch run at a time; the start button is disabled while a batch runs or a scan is under way (the scan
//     keeps the window responsive, so a click can arrive inside it);
//   - no drop while a batch runs or a scan is under way: the log view refuses the drag as it enters (no copy
//     cursor), and a drop that still arrives is ignored;
//   - no save-folder choice while a batch runs: its button is disabled (during a scan, which never reads the
//     save folder, a folder may be chosen);
//   - a batch works on copies of FileList and SaveFolder taken when it starts;
//   - the exit clean-up stops a running batch after the files in flight and waits for it before it releases the
//     shared objects.
// UI thread only.

#include "app/save_folder_chooser.h"
#include "organiser/batch_run.h"
#include "organiser/batch_worker.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace quorrin {

class MainWindow;

// The routines the handlers hand their work to. Tests put stand-ins in their place.
struct EventRoutines {
    std::function<void(const char* path, std::vector<std::string>& fileList, WindowOperations& window)> scan;
    std::function<void(BatchJob& job, const std::atomic<bool>& stopRequested)> runBatch;
    FolderDialogRunner runFolderDialog;

    // The program's own: the folder scan, the batch run and the modal folder dialog.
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
    // One path dropped on the log view: scans it into FileList, unless a scan or a batch is under way.
    void OnFolderDropped(const char* path);
    // The save-folder button: runs the chooser, unless a scan or a batch is under way.
    void ChooseSaveFolder();
    // The start button: starts a batch on the worker thread, unless a scan or a batch is under way. The batch files on
    // DefaultJobCount threads (the worker among them) and paces its progress.
    void StartBatch();
    // Asks a running batch to stop after the files in flight and waits for it, keeping the UI thread serving the
    // batch's calls meanwhile. Returns at once when none runs.
    void StopBatchAndWait();
    // The exit clean-up: StopBatchAndWait, then ReleaseSharedObjects.
    void ExitCleanUp();

    bool BatchActive() const { return batchActive_; }
    bool Scanning() const { return scanning_; }

protected:
    // Refuses drags on the log view while a batch runs or a scan is under way.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnBatchEnded();
    // Enables exactly the buttons that would do something now.
    void ShowBusyState();

    MainWindow& window_;
    EventRoutines routines_;
    BatchWorker worker_;
    bool scanning_ = false;
    bool batchActive_ = false;
};

}  // namespace quorrin
