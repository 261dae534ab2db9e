// Any bytes as a picture file: loading never crashes, hangs or leaks, and every property item the load reports
// reads back whole, through the image object exactly as the organiser reads it.

#include "fuzz/fuzz_bodies.h"
#include "fuzz/memory_file.h"
#include "imaging/gdip_image.h"
#include "imaging/library/image_library.h"
#include "imaging/picture/picture.h"

#include <vector>

namespace quorrin::fuzz {

void PictureBytes(const std::uint8_t* data, std::size_t size)
{
    // Kept across calls: one descriptor serves all inputs, since Fill replaces the content each
    // time.
    static MemoryFile file;
    file.Fill(data, size);
    {
        // This scope ends before the live count is taken below; an image still alive there would
        // be counted as a leak.
        GdipImage image;
        const bool loaded = image.LoadFile(file.Path());
        Check(loaded == (image.NativeImage() != nullptr), "a load leaves a picture exactly when it succeeds");
        // Fixed ids are asked for even when the load failed, so the path of a missing item runs
        // too. An id that the picture also has comes twice and is simply read twice.
        std::vector<std::uint32_t> ids = {36867, 272, 0, 0xFFFF};
        if (loaded) {
            for (const PictureProperty& property : image.NativeImage()->properties) {
                ids.push_back(property.id);
            }
        }
        for (const std::uint32_t id : ids) {
            // Fresh for each id, so a missing item is compared with an untouched record and not
            // with the last one found.
            PropertyItemRecord record;
            const bool found = image.GetPropertyItem(static_cast<std::int32_t>(id), record);
            // After a failed load there is no native image to search, so every read must report
            // the item missing.
            const PictureProperty* stored = loaded ? image.NativeImage()->Find(id) : nullptr;
            Check(found == (stored != nullptr), "an item reads back exactly when the picture has it");
            if (!found) {
                Check(record.id == 0 && record.length == 0 && record.value.empty(), "a missing item changes nothing");
                continue;
            }
            Check(record.id == id, "the item carries its id");
            Check(record.length == record.value.size(), "the item's length counts its value bytes");
            Check(record.value == stored->value, "the item's value is the stored bytes");
            Check(record.type == stored->type, "the item carries its type");
        }
    }
    Check(LiveImageCount() == 0, "every loaded picture is freed with its object");
}

}  // namespace quorrin::fuzz
