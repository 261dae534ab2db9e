/*
 * Runs tasks on a worker and checks from the test's own thread that a second start is refused,
 * that the worker can be used again after Wait, and that destroying it stops and joins a running
 * task.
 */
#include "organiser/run_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>

namespace quorrin {
namespace {

TEST(RunThread, RefusesASecondTaskWhileOneRuns)
{
    RunThread worker;
    std::mutex mutex;
    std::condition_variable release;
    bool released = false;
    ASSERT_TRUE(worker.Start([&](const std::atomic<bool>&) {
        std::unique_lock lock(mutex);
        release.wait(lock, [&] { return released; });
    }));
    EXPECT_TRUE(worker.IsRunning());
    // Must return at once: the first task is released only further down, so a Start that waited
    // would hang here.
    EXPECT_FALSE(worker.Start([](const std::atomic<bool>&) {}));
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    release.notify_all();
    worker.Wait();
    EXPECT_FALSE(worker.IsRunning());
    int runs = 0;
    EXPECT_TRUE(worker.Start([&](const std::atomic<bool>&) { ++runs; }));
    worker.Wait();
    EXPECT_EQ(runs, 1);
}

TEST(RunThread, StopRequestEndsTheTaskAfterItsCurrentStepAndDestructionWaits)
{
    // Declared outside the block so that they outlive the worker that writes them.
    std::atomic<int> stepsDone{0};
    std::atomic<bool> finished{false};
    {
        RunThread worker;
        worker.Start(
            [&](const std::atomic<bool>& stop) {
                for (int step = 0; step < 1000 && !stop.load(); ++step) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    ++stepsDone;
                }
            },
            [&] { finished = true; });
        // Makes sure the stop request meets a task already under way.
        while (stepsDone.load() < 3) {
            std::this_thread::yield();
        }
    }  // the destructor asks the task to stop and waits for it
    EXPECT_TRUE(finished.load());
    EXPECT_LT(stepsDone.load(), 1000);
}

}  // namespace
}  // namespace quorrin
