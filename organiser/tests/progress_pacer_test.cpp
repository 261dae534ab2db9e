/*
 * Plays scripted runs of positions through a pacer, gathers those for which Due returns true, and
 * then asks Unshown what the run left over. Times are passed in as arguments, so nothing sleeps or
 * depends on the machine's speed.
 */
#include "organiser/progress_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorrin {
namespace {

using std::chrono::milliseconds;

TEST(ProgressPacer, ShowsAPositionOncePerIntervalAndAlwaysTheLast)
{
    struct Case {
        const char* what;
        int last;
        int interval;
        std::vector<std::pair<int, int>> reached;  // position, milliseconds after the start
        std::vector<int> shown;
        // A position, not a count: the run that ends early skips 2 and 3 and expects 3.
        int unshown;
    };
    // In the second case 4 at 99 ms comes 49 ms after 2 was shown and is skipped, 5 at 100 is due,
    // and 6 follows 1 ms later as the last.
    const Case cases[] = {
        {"fast files: only the last", 5, 50, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {5}, 0},
        {"once per interval, counted from the one shown",
         6,
         50,
         {{1, 10}, {2, 50}, {3, 60}, {4, 99}, {5, 100}, {6, 101}},
         {2, 5, 6},
         0},
        {"a slow file is shown when it ends", 3, 50, {{1, 400}, {2, 401}, {3, 402}}, {1, 3}, 0},
        {"an interval of 0 shows each", 3, 0, {{1, 0}, {2, 0}, {3, 0}}, {1, 2, 3}, 0},
        {"a run that ends early leaves its latest unshown", 10, 50, {{1, 60}, {2, 61}, {3, 62}}, {1}, 3},
        {"past the last position", 2, 50, {{1, 1}, {2, 2}, {3, 3}}, {2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = ProgressPacer::Clock::time_point{} + std::chrono::hours(1);
        ProgressPacer pacer(c.last, milliseconds(c.interval), start);
        std::vector<int> shown;
        for (const auto& [position, at] : c.reached) {
            if (pacer.Due(position, start + milliseconds(at))) {
                shown.push_back(position);
            }
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(pacer.Unshown(), c.unshown);
    }
}

}  // namespace
}  // namespace quorrin
