#pragma once
// Identifiers as texts: the braced, upper-case, 38-character form "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}".

#include <string>
#include <string_view>

#include "imaging/codes/image_codes.h"

namespace quorrin {

std::string GuidToText(const Guid& guid);

// The identifier a braced text names (hex digits in either case); all zero for any text that is not one.
Guid TextToGuid(std::string_view text);

}  // namespace quorrin
