/*
 * Walks the chunks of a PNG picture held in memory, either to look for one or to rebuild the
 * picture with one put in. ChunkWalk checks the signature once and each chunk's length against the
 * bytes left, and both public functions read through it. The chunks it hands out are views into
 * the walked bytes, so those must stay unchanged while a walk is in use. PutPngChunk therefore
 * assembles a second buffer and swaps it in only when the walk has accounted for the whole input.
 */
#include "imaging/picture/png_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace quorrin {

namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kChunkOverhead = 12;  // length, type, and the checksum after the data
// A chunk's length is a 31-bit number.
constexpr std::uint32_t kMostChunkData = 0x7FFFFFFF;

std::uint32_t BigEndian32(const std::uint8_t* at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

void PutBigEndian32(std::uint32_t value, std::vector<std::uint8_t>& out)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

struct Chunk {
    std::size_t start = 0;  // of its length field
    std::string_view type;
    std::span<const std::uint8_t> data;

    // The first byte after the checksum: a header chunk at 8 with 13 data bytes ends at 8 + 12 +
    // 13 = 33.
    std::size_t End() const { return start + kChunkOverhead + data.size(); }
};

// Walks the chunks one by one; Next() is false at the end of the bytes or at a chunk that runs past them.
class ChunkWalk {
public:
    explicit ChunkWalk(std::span<const std::uint8_t> bytes) : bytes_(bytes)
    {
        valid_ = bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
        at_ = sizeof kSignature;
    }
    bool Next(Chunk& chunk)
    {
        // The subtraction cannot wrap: a valid walk starts with at least the 8 signature bytes,
        // and at_ only moves to the end of a chunk that fits.
        if (!valid_ || bytes_.size() - at_ < kChunkOverhead) {
            return false;
        }
        const std::uint32_t length = BigEndian32(bytes_.data() + at_);
        if (length > kMostChunkData || length > bytes_.size() - at_ - kChunkOverhead) {
            return false;
        }
        chunk.start = at_;
        chunk.type = std::string_view(reinterpret_cast<const char*>(bytes_.data() + at_ + 4), 4);
        chunk.data = bytes_.subspan(at_ + 8, length);
        // Moves on only past a chunk that fits, so after a failed Next() Position() is where the
        // walkable chunks stop.
        at_ = chunk.End();
        return true;
    }
    std::size_t Position() const { return at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool valid_ = false;
};

}  // namespace

bool HasSixteenBitTransparentColour(std::span<const std::uint8_t> bytes)
{
    ChunkWalk walk(bytes);
    Chunk chunk;
    if (!walk.Next(chunk) || chunk.type != "IHDR" || chunk.data.size() < 13) {
        return false;
    }
    const std::uint8_t depth = chunk.data[8];
    const std::uint8_t colourType = chunk.data[9];  // 0 grey, 2 RGB
    if (depth != 16 || (colourType != 0 && colourType != 2)) {
        return false;
    }
    while (walk.Next(chunk) && chunk.type != "IDAT") {
        if (chunk.type == "tRNS") {
            return true;
        }
    }
    return false;
}

bool PutPngChunk(std::string_view type, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& png)
{
    if (type.size() != 4 || data.size() > kMostChunkData) {
        return false;
    }
    ChunkWalk walk(png);
    Chunk header;
    if (!walk.Next(header) || header.type != "IHDR") {
        return false;
    }
    std::vector<std::uint8_t> out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(header.End()));
    out.reserve(png.size() + kChunkOverhead + data.size());
    PutBigEndian32(static_cast<std::uint32_t>(data.size()), out);
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, hence typeAt is taken after
    // the length is written.
    const auto crc = crc32(crc32(0L, Z_NULL, 0), out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    PutBigEndian32(static_cast<std::uint32_t>(crc), out);
    Chunk chunk;
    bool ended = false;
    while (walk.Next(chunk)) {
        if (chunk.type != type) {
            out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(chunk.start),
                       png.begin() + static_cast<std::ptrdiff_t>(chunk.End()));
        }
        // Describes the last chunk seen, so a further chunk after IEND makes this false again.
        ended = chunk.type == "IEND";
    }
    // Stray bytes after IEND are refused too: with 5 of them Next() stops and Position() stays 5
    // short of the size.
    if (!ended || walk.Position() != png.size()) {
        return false;  // damaged: better no chunk than a file cut short
    }
    png.swap(out);
    return true;
}

}  // namespace quorrin
