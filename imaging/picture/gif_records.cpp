/*
 * Walks the records of a GIF in memory with giflib and collects colour tables, delays,
 * transparency and the loop count. Extensions come before the image they describe, so their values
 * wait in local variables until the next image descriptor takes them. Compressed pixels are
 * stepped over block by block, which also shows whether they are all there. The walk ends at the
 * trailer or at the first record that fails, and what was gathered until then is returned.
 */
#include "imaging/picture/gif_records.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace quorrin {

namespace {

struct GifSource {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;

    bool AtEnd() const { return offset >= bytes.size(); }
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    // The count is capped at the bytes left, so offset never passes the end; a short count tells
    // giflib that the data ran out.
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), source->bytes.size() - source->offset);
    std::memcpy(out, source->bytes.data() + source->offset, count);
    source->offset += count;
    return static_cast<int>(count);
}

std::uint32_t OpaqueColour(const GifColorType& colour)
{
    return 0xFF000000U | std::uint32_t{colour.Red} << 16 | std::uint32_t{colour.Green} << 8 | colour.Blue;
}

// Reads the sub-blocks after the first one of an extension; false when the file ends or breaks off among them.
bool SkipExtensionBlocks(GifFileType* gif, GifByteType* block)
{
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
            return false;
        }
    }
    return true;
}

}  // namespace

GifRecords ReadGifRecords(std::span<const std::uint8_t> bytes)
{
    GifRecords records;
    // giflib keeps a pointer to this source, so it has to live until DGifCloseFile.
    GifSource source{bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, &ReadGifBytes, &error);
    if (gif == nullptr) {
        return records;
    }
    int transparent = -1;  // from the graphic control block before the next image
    int delayMilliseconds = 100;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (DGifGetRecordType(gif, &record) == GIF_OK) {
        if (record == TERMINATE_RECORD_TYPE) {
            records.complete = true;
            break;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
                break;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                // giflib puts the block's size in block[0] and its data from block[1] on. Delay
                // bytes 5 and 0 give 5 hundredths, so 50 ms; a delay of 0 or 1, or a block too
                // short to hold one, becomes 10 hundredths, so 100 ms.
                const int hundredths = block[0] >= 3 ? block[2] | block[3] << 8 : 1;
                delayMilliseconds = (hundredths < 2 ? 10 : hundredths) * 10;
                if (block[0] >= 4) {
                    transparent = (block[1] & 0x01) != 0 ? block[4] : -1;
                }
            }
            if (code == APPLICATION_EXT_FUNC_CODE && block != nullptr && block[0] == 11 &&
                (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0)) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
                    break;
                }
                // The loop count sits in the sub-block after the name: an id whose low three bits
                // are 1, then the count, low byte first.
                if (block != nullptr && block[0] >= 3 && (block[1] & 0x07) == 1) {
                    records.loopCount = block[2] | block[3] << 8;
                }
            }
            if (!SkipExtensionBlocks(gif, block)) {
                break;
            }
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) {
                break;
            }
            const std::size_t pixelsStart = source.offset;  // at the size of the first block of compressed pixels
            const ColorMapObject* map = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
            GifImageRecord& image = records.images.emplace_back();
            for (int i = 0; map != nullptr && i < map->ColorCount; ++i) {
                image.colours.push_back(OpaqueColour(map->Colors[i]));
            }
            // An entry past the table counts as none: entry 7 with a table of 4 colours gives -1.
            // The transparent entry serves one image and is reset below, while the delay carries
            // over to later images.
            image.transparent = transparent < static_cast<int>(image.colours.size()) ? transparent : -1;
            image.delayMilliseconds = delayMilliseconds;
            transparent = -1;
            int codeSize = 0;
            GifByteType* block = nullptr;
            bool read = DGifGetCode(gif, &codeSize, &block) == GIF_OK;
            while (read && block != nullptr) {
                read = DGifGetCodeNext(gif, &block) == GIF_OK;
            }
            if (!read) {
                image.whole = false;
                // The first data byte follows the size byte at pixelsStart, so at least
                // pixelsStart + 2 bytes must have been consumed. With pixelsStart 100, a file of
                // 101 bytes loses the image and one of 102 bytes keeps it, marked as not whole.
                if (!source.AtEnd() || source.offset < pixelsStart + 2) {
                    records.images.pop_back();  // damaged, or not one of its pixels there
                }
                break;
            }
        } else {
            break;
        }
    }
    DGifCloseFile(gif, &error);
    return records;
}

}  // namespace quorrin
