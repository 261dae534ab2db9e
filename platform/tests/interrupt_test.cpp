// A command-line run asked to stop (Ctrl-C, SIGTERM, a closed terminal) ends its files in flight instead of dying, and
// may open as many files as the system lets it.

#include "platform/console.h"
#include "platform/open_file_limit.h"

#include "tests/support/time_limit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <chrono>
#include <csignal>

namespace quorrin {
namespace {

using std::chrono::seconds;

// Each case runs in a process of its own, whose signal handling it changes.
TEST(SetStopOnInterrupt, AsksForTheStopAndEndsOnlyOnASecondCtrlCOrTerm)
{
    static std::atomic<bool> stop{false};
    // Hang-ups as many as come: the kernel's and the shell's when a terminal closes.
    const auto hangUps = testing::ResultWithin(seconds(10), [] {
        SetStopOnInterrupt(stop);
        if (stop.load()) {
            return 1;
        }
        for (int i = 0; i < 3; ++i) {
            raise(SIGHUP);
        }
        return stop.load() ? 0 : 2;
    });
    EXPECT_EQ(hangUps, 0);
    for (const int signal : {SIGINT, SIGTERM}) {
        const auto once = testing::ResultWithin(seconds(10), [signal] {
            SetStopOnInterrupt(stop);
            raise(signal);
            return stop.load() ? 0 : 1;
        });
        EXPECT_EQ(once, 0) << signal;
        // The second one is not caught: the child ends abnormally, which gives no result.
        const auto twice = testing::ResultWithin(seconds(10), [signal] {
            SetStopOnInterrupt(stop);
            raise(signal);
            raise(signal);
            return 0;
        });
        EXPECT_FALSE(twice.has_value()) << signal;
    }
}

TEST(RaiseOpenFileLimit, RaisesTheSoftLimitToTheHardOne)
{
    const auto result = testing::ResultWithin(seconds(10), [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < 128) {
            return 1;
        }
        limit.rlim_cur = 64;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return 2;
        }
        const std::size_t allowed = RaiseOpenFileLimit();
        rlimit after{};
        getrlimit(RLIMIT_NOFILE, &after);
        if (after.rlim_cur <= 64 || (limit.rlim_max != RLIM_INFINITY && after.rlim_cur != limit.rlim_max)) {
            return 3;
        }
        return allowed == after.rlim_cur ? 0 : 4;
    });
    EXPECT_EQ(result, 0) << "1: no limit to read, 2: could not lower it, 3: not raised, 4: not the number returned";
}

}  // namespace
}  // namespace quorrin
