/*
 * Thins out progress positions by time, remembering the latest one held back.
 */
#include "organiser/progress_pacer.h"

namespace quorrin {

ProgressPacer::ProgressPacer(int last, std::chrono::milliseconds interval, Clock::time_point start)
    : last_(last), interval_(interval), shownAt_(start)
{
}

bool ProgressPacer::Due(int position, Clock::time_point now)
{
    if (position < last_ && now - shownAt_ < interval_) {
        unshown_ = position;
        return false;
    }
    // Only a shown position restarts the interval, so frequent calls cannot keep postponing the
    // next.
    shownAt_ = now;
    unshown_ = 0;
    return true;
}

}  // namespace quorrin
