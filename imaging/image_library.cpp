// Placeholder until the image library layer lands: start-up only.
#include "imaging/image_library.h"

namespace quorrin {

GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, void* output)
{
    if (token == nullptr || input == nullptr || output != nullptr) {
        return 2;
    }
    *token = 1;
    return kGpOk;
}

}  // namespace quorrin
