/*
 * Gives the smallest power of ten above the loss (0 gives 1, 100 gives 1000), or whole seconds
 * from one second up.
 */
#include "platform/file_system.h"

namespace quorrin {

std::int64_t TimeStepAbove(std::int64_t lostNanoseconds)
{
    constexpr std::int64_t kSecond = 1'000'000'000;
    std::int64_t step = 1;
    while (step <= lostNanoseconds && step < kSecond) {
        step *= 10;
    }
    // A loss of exactly one second ends the loop with `step` equal to it, so the result is two
    // seconds.
    return step > lostNanoseconds ? step : (lostNanoseconds / kSecond + 1) * kSecond;
}

}  // namespace quorrin
