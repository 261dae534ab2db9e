#pragma once
// The formats the library writes, as the records of its format table describe them: what people call each one, the
// file-name extensions its encoder lists, whether a file of it holds several frames and whether it keeps a picture's
// properties. The tools name formats and choose one by a file's name from these alone, so a new writer shows
// everywhere once its record is in the table.

#include <cstddef>
#include <string>
#include <vector>

#include "imaging/codes/image_codes.h"

namespace quorrin {

struct WrittenFormat {
    Guid format;                          // the format id
    std::string name;                     // "JPEG"
    std::vector<std::string> extensions;  // lower case, without the dot, in the encoder's order: "jpg", "jpeg", ...
    bool severalFrames = false;           // GIF's frames in time, TIFF's pages
    bool holdsProperties = false;         // EXIF properties, in whatever place the format has for them
    std::size_t mostFramesWithProperties = 0;  // a file of more frames is written without them; 0 for no such bound
};

// In the order of the encoder list.
const std::vector<WrittenFormat>& WrittenFormats();

}  // namespace quorrin
