#pragma once
// What the marker segments of a JPEG file say before its compressed data: its size, its components and how they are
// sampled, and its quantisation tables, read without decoding anything; and the quality an encoder of the common
// scaling (libjpeg's and most cameras' firmware) would have been given to make those tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorrin {

struct JpegComponent {
    int horizontalSampling = 1;  // 1-4
    int verticalSampling = 1;
    int table = 0;  // the quantisation table it uses, 0-3
};

struct JpegSegments {
    bool frameFound = false;  // a start-of-frame segment was read
    bool baseline = false;    // baseline or extended sequential Huffman (SOF0, SOF1), not progressive or arithmetic
    int width = 0;
    int height = 0;
    std::vector<JpegComponent> components;
    // Each defined table's 64 entries in zig-zag order as stored; an empty table when it was not defined.
    std::array<std::vector<std::uint16_t>, 4> tables;
};

// Reads the segments up to the first start of scan (or the end of the bytes), skipping stray bytes between them as
// decoders do. False for bytes that do not begin as a JPEG file or whose segments are cut short or malformed before the
// frame header; what was read stays in `segments`.
bool ReadJpegSegments(std::span<const std::uint8_t> bytes, JpegSegments& segments);

// The size of a minimum coded unit in pixels (8 times the largest sampling factors); 8 x 8 without a frame.
int McuWidth(const JpegSegments& segments);
int McuHeight(const JpegSegments& segments);

// The quality, 1 to 100, whose tables of the common scaling lie nearest the file's (the luminance table, and the
// chrominance one where a component uses it); -1 without a luminance table.
int EstimateJpegQuality(const JpegSegments& segments);

}  // namespace quorrin
