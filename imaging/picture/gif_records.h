#pragma once
// The images of a GIF file as its records describe them, read with giflib without decoding any pixels: each image's
// colour table, transparent entry and delay.

#include <cstdint>
#include <span>
#include <vector>

namespace quorrin {

struct GifImageRecord {
    // The image's colour table (its own, else the file's) in the file's order, as opaque ARGB colours.
    std::vector<std::uint32_t> colours;
    int transparent = -1;  // the transparent entry its graphic control block names; -1 for none (or past the table)
    // How long the image shows, in milliseconds: that of the last graphic control block before it (an image without
    // one keeps the delay of the image before; 100 ms before any). Delays under 2 hundredths of a second read as a
    // tenth, as browsers show them.
    int delayMilliseconds = 100;
    bool whole = true;  // false: the file ends inside its compressed pixels
};

struct GifRecords {
    // Every image up to the first record that cannot be read. An image whose compressed pixels the end of the file
    // cuts short is the last one, kept when some of its pixels are there (the decoder shows those).
    std::vector<GifImageRecord> images;
    bool complete = false;  // every record was read, up to the file's trailer
    // How often an animation plays again, from its looping application extension (NETSCAPE2.0 or ANIMEXTS1.0):
    // 0 for ever; -1 without one (browsers play it once).
    int loopCount = -1;
};

GifRecords ReadGifRecords(std::span<const std::uint8_t> bytes);

}  // namespace quorrin
