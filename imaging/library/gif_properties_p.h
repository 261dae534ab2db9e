#pragma once
// A loaded GIF's frame delays (property 0x5100, one long per frame in hundredths of a second) and loop count
// (0x5101, a short, only when the file has a looping extension), made once from its file's records, the first time
// they are asked for or a save needs them. Its pixels need not be decoded for them. Without memory or a readable
// file the picture simply has no such properties.

#include "imaging/picture/picture.h"

namespace quorrin {

void AddGifProperties(GpImage& image);

}  // namespace quorrin
