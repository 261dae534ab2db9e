// Any bytes as an ISO base media file, read by the box reader alone: the brands and the two Canon raw blocks.
// Nothing is read outside the file, and a block found is a part of the file.

#include "fuzz/fuzz_bodies.h"
#include "fuzz/memory_file.h"
#include "imaging/picture/bmff_boxes.h"

#include <algorithm>
#include <string_view>

namespace quorrin::fuzz {

namespace {

bool IsPartOf(const std::vector<std::uint8_t>& block, const std::uint8_t* data, std::size_t size)
{
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const std::string_view part(reinterpret_cast<const char*>(block.data()), block.size());
    return block.size() <= size && whole.find(part) != std::string_view::npos;
}

}  // namespace

void BoxReader(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile memory;
    memory.Fill(data, size);
    const ReadOnlyFile file(memory.Path());
    Check(file.IsOpen() && file.Size() == size, "the file opens with its size");

    const std::vector<BoxType> brands = ReadBrands(file);
    NamesStillPicture(brands);
    Check(brands.size() * 4 <= size, "every brand comes from the file");

    CanonRawTiffBlocks blocks;
    const bool found = ReadCanonRawTiffBlocks(file, blocks);
    Check(found == (!blocks.imageDirectory.empty() || !blocks.exifDirectory.empty()),
          "the raw blocks are found exactly when one of them holds bytes");
    Check(IsPartOf(blocks.imageDirectory, data, size) && IsPartOf(blocks.exifDirectory, data, size),
          "a raw block is a part of the file");

    std::vector<std::uint8_t> bytes;
    const std::size_t half = size / 2;
    Check(file.Read(half, size - half, bytes) && bytes.size() == size - half, "the file's own bytes read back");
    Check(!file.Read(half, size - half + 1, bytes), "no read reaches past the end");
}

}  // namespace quorrin::fuzz
