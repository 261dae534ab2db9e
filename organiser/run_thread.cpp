/*
 * Start and Wait share a mutex around the thread handle, while the running and stop flags are
 * atomics that are read and set without it.
 */
#include "organiser/run_thread.h"

namespace quorrin {

RunThread::~RunThread()
{
    RequestStop();
    Wait();
}

bool RunThread::Start(Task task, Finished finished)
{
    std::lock_guard lock(mutex_);
    if (running_.load()) {
        return false;
    }
    // A previous task has ended but its thread may not be joined yet.
    if (thread_.joinable()) {
        thread_.join();
    }
    // Cleared before the thread exists, so a stop asked of an earlier task cannot end this one.
    stopRequested_.store(false);
    running_.store(true);
    thread_ = std::thread([this, task = std::move(task), finished = std::move(finished)] {
        task(stopRequested_);
        running_.store(false);
        if (finished) {
            finished();
        }
    });
    return true;
}

void RunThread::Wait()
{
    std::lock_guard lock(mutex_);
    // A thread cannot join itself, so a call from the worker returns without waiting.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

}  // namespace quorrin
