#pragma once
// The image library layer: the calls the image object makes to load pictures and read their property items.
// Every call returns a status, 0 for success; no call lets an exception out.

#include <cstdint>

namespace quorrin {

using GpStatus = std::int32_t;
constexpr GpStatus kGpOk = 0;

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    bool SuppressBackgroundThread = false;
    bool SuppressExternalCodecs = false;
};

// Starts the library; *token becomes non-zero on success. `output` must be null.
GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, void* output);

}  // namespace quorrin
