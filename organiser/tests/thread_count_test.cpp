/*
 * Checks ChooseThreadCount on given values alone, so the results do not depend on the processor or
 * disks of the machine running the test.
 */
#include "organiser/thread_count.h"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

// A rotating disk outweighs a share: 2 threads with both set give 1.
TEST(ChooseThreadCount, TakesTheProcessorsThreadsUpToTheCapMoreOnAShareAndOneOnARotatingDisk)
{
    struct Case {
        unsigned hardwareThreads;
        bool rotating;
        bool share;
        std::size_t threads;
    };
    // The row with 64 threads spells the cap as 8, so changing kMostDefaultThreads fails here.
    const Case cases[] = {
        {0, false, false, 1},
        {1, false, false, 1},
        {2, false, false, 2},
        {8, false, false, 8},
        {9, false, false, kMostDefaultThreads},
        {64, false, false, 8},
        {64, true, false, 1},
        {2, true, false, 1},
        {0, true, false, 1},
        {2, false, true, kThreadsOnAShare},
        {64, false, true, kThreadsOnAShare},
        {2, true, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseThreadCount(c.hardwareThreads, c.rotating, c.share), c.threads)
            << c.hardwareThreads << " threads, " << (c.rotating ? "rotating" : "not rotating")
            << (c.share ? ", a share" : "");
    }
}

}  // namespace
}  // namespace quorrin
