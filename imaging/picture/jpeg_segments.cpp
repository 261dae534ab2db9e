/*
 * Reads the header segments of a JPEG without decoding it, and derives values from them.
 * ReadJpegSegments walks from marker to marker up to the first scan, filling in the quantisation
 * tables, the frame's size and its components. The MCU functions use the components' sampling
 * factors, and EstimateJpegQuality compares the tables found with the standard ones scaled to each
 * quality. These functions rely on the segments having been read first.
 */
#include "imaging/picture/jpeg_segments.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace quorrin {

namespace {

// The example tables of the JPEG standard (Annex K), in zig-zag order, which the common quality scaling scales.
constexpr std::array<int, 64> kLuminance = {16, 11, 12,  14,  12,  10, 16, 14,  13,  14,  18,  17,  16, 19,  24,  40,
                                            26, 24, 22,  22,  24,  49, 35, 37,  29,  40,  58,  51,  61, 60,  57,  51,
                                            56, 55, 64,  72,  92,  78, 64, 68,  87,  69,  55,  56,  80, 109, 81,  87,
                                            95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
constexpr std::array<int, 64> kChrominance = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// JPEG stores 16-bit values high byte first: 0x01, 0xE0 is 480. The caller must make sure that two
// bytes are there.
int Big16(const std::uint8_t* at) { return at[0] << 8 | at[1]; }

// Reads one quantisation-table segment's tables (several may share a segment).
bool ReadTables(std::span<const std::uint8_t> body, JpegSegments& segments)
{
    std::size_t at = 0;
    while (at < body.size()) {
        const int precision = body[at] >> 4;
        const int id = body[at] & 0x0F;
        const std::size_t size = precision == 0 ? 64 : 128;
        // Each table is one byte of precision and id, then 64 values of one or two bytes, so it
        // takes 65 or 129 bytes. A body that ends inside a table fails.
        if (precision > 1 || id > 3 || body.size() - at - 1 < size) {
            return false;
        }
        std::vector<std::uint16_t> table(64);
        for (std::size_t i = 0; i < 64; ++i) {
            table[i] = static_cast<std::uint16_t>(precision == 0 ? body[at + 1 + i] : Big16(&body[at + 1 + 2 * i]));
        }
        // A later table with the same id replaces the earlier one.
        segments.tables[static_cast<std::size_t>(id)] = std::move(table);
        at += 1 + size;
    }
    return true;
}

// The body holds the sample precision (not used here), height, width and component count, then
// three bytes for each component: id, sampling factors and table number. frameFound is set only
// after every component has passed its checks, though the size and some components may already be
// stored when it fails.
bool ReadFrame(std::uint8_t marker, std::span<const std::uint8_t> body, JpegSegments& segments)
{
    if (body.size() < 6) {
        return false;
    }
    const std::size_t count = body[5];
    if (count == 0 || count > 4 || body.size() < 6 + 3 * count) {
        return false;
    }
    segments.height = Big16(&body[1]);
    segments.width = Big16(&body[3]);
    segments.components.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* component = &body[6 + 3 * i];
        // A sampling byte of 0x21 means 2 horizontally and 1 vertically.
        const JpegComponent read{component[1] >> 4, component[1] & 0x0F, component[2]};
        if (read.horizontalSampling < 1 || read.horizontalSampling > 4 || read.verticalSampling < 1 ||
            read.verticalSampling > 4 || read.table > 3) {
            return false;
        }
        segments.components.push_back(read);
    }
    segments.frameFound = true;
    // Extended sequential frames (0xC1) count as baseline here too; progressive ones (0xC2) do
    // not.
    segments.baseline = marker == 0xC0 || marker == 0xC1;
    return true;
}

// How far `table` lies from the standard one scaled to `quality`, as libjpeg scales it (8-bit tables).
long Distance(const std::vector<std::uint16_t>& table, const std::array<int, 64>& standard, int quality)
{
    // Quality 25 gives a scale of 200 percent, 50 gives 100 and 75 gives 50. Quality must be at
    // least 1 because of the division.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    long distance = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        // At quality 75 the standard value 16 becomes (16 * 50 + 50) / 100 = 8. At quality 100 the
        // scale is 0, and the clamp raises every value to 1.
        const int scaled = std::clamp((standard[i] * scale + 50) / 100, 1, 255);
        distance += std::labs(static_cast<long>(table[i]) - scaled);
    }
    return distance;
}

}  // namespace

// Returns true only when a frame header was read. On false the segments may be partly filled, so
// their content should not be used.
bool ReadJpegSegments(std::span<const std::uint8_t> bytes, JpegSegments& segments)
{
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return false;
    }
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) {
            ++at;  // stray bytes before a marker: decoders skip them (with a warning), and so does this
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0x00) {
            at += 2;  // a stuffed zero is no marker: stray bytes again
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;  // markers without a segment
            continue;
        }
        if (marker == 0xD9) {
            break;
        }
        // The length counts its own two bytes but not the marker's two. A segment with one 8-bit
        // table has length 67, a body of 65 bytes, and moves the position on by 69.
        const std::size_t length = static_cast<std::size_t>(Big16(&bytes[at + 2]));
        const bool read = marker == 0xDB || marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF);
        if (length < 2 && !read) {
            at += 4;  // a segment too short to hold its own length: decoders step over the length alone
            continue;
        }
        // A segment cut off by the end of the data stops the walk, yet the result still counts if
        // the frame header came before it. The loop's condition keeps the subtraction from
        // wrapping.
        if (length < 2 || bytes.size() - at - 2 < length) {
            return segments.frameFound;
        }
        const std::span<const std::uint8_t> body = bytes.subspan(at + 4, length - 2);
        if (marker == 0xDB && !ReadTables(body, segments)) {
            return false;
        }
        // 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC (arithmetic coding conditioning) lie
        // among the frame markers but carry no frame header.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !ReadFrame(marker, body, segments)) {
            return false;
        }
        if (marker == 0xDA) {
            break;  // the compressed data follows
        }
        at += 2 + length;
    }
    return segments.frameFound;
}

// With several components, the unit spans 8 pixels times the largest sampling factor: factors 2, 1
// and 1 give 16. A single component is not interleaved, so its unit is 8 whatever its factor says.
int McuWidth(const JpegSegments& segments)
{
    int most = 1;
    for (const JpegComponent& component : segments.components) {
        most = std::max(most, component.horizontalSampling);
    }
    return segments.components.size() > 1 ? 8 * most : 8;
}

int McuHeight(const JpegSegments& segments)
{
    int most = 1;
    for (const JpegComponent& component : segments.components) {
        most = std::max(most, component.verticalSampling);
    }
    return segments.components.size() > 1 ? 8 * most : 8;
}

// Takes the first component's table as the luminance one and returns -1 if the file did not define
// it. Otherwise the result lies between 1 and 100, however far the tables are from the standard
// ones.
int EstimateJpegQuality(const JpegSegments& segments)
{
    const int luminanceTable = segments.components.empty() ? 0 : segments.components.front().table;
    const std::vector<std::uint16_t>& luminance = segments.tables[static_cast<std::size_t>(luminanceTable)];
    if (luminance.size() != 64) {
        return -1;
    }
    const std::vector<std::uint16_t>* chrominance = nullptr;
    for (const JpegComponent& component : segments.components) {
        const std::vector<std::uint16_t>& table = segments.tables[static_cast<std::size_t>(component.table)];
        // A component that shares the luminance table adds no second comparison. If several other
        // tables are in use, that of the last component counts.
        if (component.table != luminanceTable && table.size() == 64) {
            chrominance = &table;
        }
    }
    int best = -1;
    long bestDistance = std::numeric_limits<long>::max();
    for (int quality = 1; quality <= 100; ++quality) {
        // The distances of both tables are added, so one quality has to suit them together.
        long distance = Distance(luminance, kLuminance, quality);
        if (chrominance != nullptr) {
            distance += Distance(*chrominance, kChrominance, quality);
        }
        if (distance <= bestDistance) {  // ties go to the higher quality: no worse than the source
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}

}  // namespace quorrin
