/*
 * Turns a condition that does not hold into a crash, which a fuzzer or test run notices.
 */
#include "fuzz/fuzz_bodies.h"

#include <cstdio>
#include <cstdlib>

namespace quorrin::fuzz {

void Check(bool holds, std::string_view promise)
{
    if (!holds) {
        // A string_view need not end in a NUL, so its length bounds the print.
        std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
        std::abort();
    }
}

}  // namespace quorrin::fuzz
