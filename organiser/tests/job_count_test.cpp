/*
 * Checks that the default job count is the thread count held between one and the cap, and one on a
 * rotating disk: 0 threads give 1, 64 give 8, or 1 when rotating.
 */
#include "organiser/job_count.h"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

TEST(ChooseJobCount, TakesTheProcessorsThreadsUpToTheCapAndOneOnARotatingDisk)
{
    struct Case {
        unsigned hardwareThreads;
        bool rotating;
        std::size_t jobs;
    };
    const Case cases[] = {
        {0, false, 1},  {1, false, 1}, {2, false, 2}, {8, false, 8}, {9, false, kMostDefaultJobs},
        {64, false, 8}, {64, true, 1}, {2, true, 1},  {0, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseJobCount(c.hardwareThreads, c.rotating), c.jobs)
            << c.hardwareThreads << " threads, " << (c.rotating ? "rotating" : "not rotating");
    }
}

}  // namespace
}  // namespace quorrin
