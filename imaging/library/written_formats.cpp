/*
 * Derives the list of formats that can be written from kPictureFormats, on the first call, and
 * returns that same list from then on. Collect skips the records whose encoder has an empty class
 * id and copies the others in table order, with Extensions splitting the encoder's pattern text.
 */
#include "imaging/library/written_formats.h"

#include <cctype>

#include "imaging/picture/picture_formats.h"

namespace quorrin {

namespace {

// "*.JPG;*.JPEG" as the encoder lists them, into "jpg", "jpeg".
std::vector<std::string> Extensions(const char16_t* listed)
{
    std::vector<std::string> extensions;
    std::string current;
    bool inExtension = false;
    // The closing NUL is handled like a semicolon, so the last extension is stored too. The "*"
    // before a dot is dropped because inExtension is still false there; listed must not be null.
    for (const char16_t* c = listed;; ++c) {
        if (*c == u';' || *c == 0) {
            if (!current.empty()) {
                extensions.push_back(current);
            }
            current.clear();
            inExtension = false;
            if (*c == 0) {
                break;
            }
        } else if (*c == u'.') {
            inExtension = true;
        } else if (inExtension && *c < 0x80) {
            current += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        }
    }
    return extensions;
}

std::vector<WrittenFormat> Collect()
{
    std::vector<WrittenFormat> formats;
    for (const PictureFormat& record : kPictureFormats) {
        if (record.encoder.clsid == Guid{}) {
            continue;
        }
        formats.push_back({record.facts.id, record.facts.name, Extensions(record.encoder.filenameExtension),
                           record.encoder.frames != nullptr, record.encoder.properties != PropertyPlace::None,
                           record.encoder.mostFramesWithProperties});
    }
    return formats;
}

}  // namespace

const std::vector<WrittenFormat>& WrittenFormats()
{
    static const std::vector<WrittenFormat> formats = Collect();
    return formats;
}

}  // namespace quorrin
