#pragma once
// How often a run shows how far it has got. A window that is told of every file spends more on showing the progress
// (each change handed to the UI thread and drawn) than on filing small files, so the progress is shown at most once
// per interval, and the last position always.

#include <chrono>

namespace quorrin {

class ProgressPacer {
public:
    using Clock = std::chrono::steady_clock;

    // For positions up to `last`, shown at most once per `interval` from `start` on (an interval of 0 shows each).
    ProgressPacer(int last, std::chrono::milliseconds interval, Clock::time_point start);

    // Whether `position`, reached at `now`, is to be shown: the last position always, any other when the interval has
    // passed since the position shown before it (or since the start). Positions come in ascending order.
    bool Due(int position, Clock::time_point now);
    // The latest position given to Due that was not shown, 0 when there is none (for a run that ends early).
    int Unshown() const { return unshown_; }

private:
    int last_;
    std::chrono::milliseconds interval_;
    Clock::time_point shownAt_;
    int unshown_ = 0;
};

}  // namespace quorrin
