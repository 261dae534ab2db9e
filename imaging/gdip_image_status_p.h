#pragma once
// The status of the last image-library call, which every image object shares (GdipImage::LastStatus).

#include "imaging/codes/image_codes.h"

namespace quorrin {

// Stores a library call's status for GdipImage::LastStatus and tells whether it succeeded.
bool RecordStatus(GpStatus status);

}  // namespace quorrin
