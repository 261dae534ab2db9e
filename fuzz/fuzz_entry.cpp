// The entry point that libFuzzer calls; QUORRIN_FUZZ_BODY names the body (fuzz_bodies.h) this program runs.

#include "fuzz/fuzz_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quorrin::fuzz::QUORRIN_FUZZ_BODY(data, size);
    return 0;
}
