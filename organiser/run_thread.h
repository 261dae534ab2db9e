#pragma once
// The one worker thread of a batch run.
//
// At most one task runs at a time. The task gets a stop flag that it checks between files; RequestStop sets
// it, Wait joins the thread. The exit clean-up uses both, so that shared objects are never freed under a
// running task. The finished callback runs on the worker thread as its last act (the owner hands it on to
// the UI thread as it sees fit).

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace quorrin {

class RunThread {
public:
    using Task = std::function<void(const std::atomic<bool>& stopRequested)>;
    using Finished = std::function<void()>;

    RunThread() = default;
    // Asks a running task to stop and waits for it.
    ~RunThread();
    RunThread(const RunThread&) = delete;
    RunThread& operator=(const RunThread&) = delete;

    // Starts task on a new thread; false (and nothing started) while a task is still running.
    bool Start(Task task, Finished finished = {});
    bool IsRunning() const { return running_.load(); }
    // Asks the running task to stop after its current step; returns at once.
    void RequestStop() { stopRequested_.store(true); }
    // Waits until the task has ended (returns at once when none runs). Not from the worker thread itself.
    void Wait();

private:
    std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
};

}  // namespace quorrin
