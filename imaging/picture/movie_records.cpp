#include "imaging/picture/movie_records.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/picture/picture_metadata.h"

namespace quorrin {

namespace {

// A movie box holds its header, a track per stream, user data and metadata: a few dozen boxes, whose headers are read
// (those inside its user data too) up to this many.
constexpr int kMaxBoxesInMovie = 4096;
// A metadata box holds texts and some small pictures, and so do XMP packets and the makers' boxes; a text item is a
// short text. All of the boxes of one video that are read whole hold at most kMaxRecordBytes.
constexpr std::uint64_t kMaxMetadataBox = 1u << 20;
constexpr std::uint64_t kMaxTextItem = 64u << 10;
constexpr std::uint64_t kMaxRecordBytes = 4u << 20;
// Where in Panasonic's box its JPEG-like block starts, at most.
constexpr std::size_t kMaxJpegOffset = 256;
// What the movie header's creation time needs: version, flags and a 64-bit time.
constexpr std::size_t kMovieHeaderStart = 12;
constexpr std::uint8_t kXmpUuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                       0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};
// User data boxes by which a camera maker marks its videos (GoPro's firmware, type and telemetry; DJI's records; the
// Nikon, Panasonic, Leica and Canon boxes read below).
constexpr const char* kCameraMakerBoxes[] = {"FIRM",
                                             "GPMF",
                                             "GoPr",
                                             "\xA9"
                                             "dji",
                                             "\xA9"
                                             "mdl",
                                             "NCDT",
                                             "PANA",
                                             "LEIC",
                                             "CNCV",
                                             "CNTH",
                                             "CNMN",
                                             "CNFV"};

// Bytes as a text, up to the first NUL.
std::string TextUpToNul(const std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t end)
{
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = bytes.begin() + static_cast<std::ptrdiff_t>(end);
    return std::string(first, std::find(first, last, std::uint8_t{0}));
}

// The UTF-8 text of the first data box inside bytes[start, end) (type set 0, type 1: UTF-8, then a locale); false
// when there is none.
bool DataBoxText(const std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t end, std::string& text)
{
    Box data;
    if (!FindChild(bytes, start, end, "data", data) || data.end - data.contentStart < 8 ||
        BigEndian32(&bytes[data.contentStart]) != 1) {
        return false;
    }
    text = TextUpToNul(bytes, data.contentStart + 8, data.end);
    return true;
}

// The text of a user data item (©mod, ©day): QuickTime's (16-bit length, 16-bit language, text) or a data box.
bool ItemText(const std::vector<std::uint8_t>& bytes, const Box& item, std::string& text)
{
    const std::size_t length = item.end - item.contentStart;
    if (length >= 8 && IsType(&bytes[item.contentStart + 4], "data")) {
        return DataBoxText(bytes, item.contentStart, item.end, text);
    }
    if (length < 4) {
        return false;
    }
    const std::size_t textLength = (std::size_t{bytes[item.contentStart]} << 8) | bytes[item.contentStart + 1];
    if (textLength > length - 4) {
        return false;
    }
    text = TextUpToNul(bytes, item.contentStart + 4, item.contentStart + 4 + textLength);
    return true;
}

void KeepFirst(std::string& kept, std::string&& found)
{
    if (kept.empty()) {
        kept = std::move(found);
    }
}

std::string_view TextView(const std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t end)
{
    return {reinterpret_cast<const char*>(bytes.data()) + start, end - start};
}

// The value of a property in an XML text, as an attribute (name="value") or an element (<name>value</name>); empty
// when there is none.
std::string XmlValue(std::string_view xml, std::string_view name)
{
    for (std::size_t at = xml.find(name); at != std::string_view::npos; at = xml.find(name, at + 1)) {
        // The whole name: not the end of a longer one.
        if (at > 0 && xml[at - 1] != '<' && xml[at - 1] != ' ' && xml[at - 1] != '\t' && xml[at - 1] != '\n' &&
            xml[at - 1] != '\r') {
            continue;
        }
        std::size_t pos = at + name.size();
        while (pos < xml.size() && (xml[pos] == ' ' || xml[pos] == '\t' || xml[pos] == '\n' || xml[pos] == '\r')) {
            ++pos;
        }
        if (pos + 1 < xml.size() && xml[pos] == '=' && (xml[pos + 1] == '"' || xml[pos + 1] == '\'')) {
            const std::size_t end = xml.find(xml[pos + 1], pos + 2);
            if (end != std::string_view::npos) {
                return std::string(xml.substr(pos + 2, end - pos - 2));
            }
        } else if (pos < xml.size() && xml[pos] == '>') {
            const std::size_t end = xml.find('<', pos + 1);
            if (end != std::string_view::npos) {
                return std::string(xml.substr(pos + 1, end - pos - 1));
            }
        }
    }
    return {};
}

// An XMP packet's date of the recording: DateTimeOriginal, else CreateDate.
void ReadXmpPacket(std::string_view packet, MovieRecords& records)
{
    std::string date = XmlValue(packet, "exif:DateTimeOriginal");
    if (date.empty()) {
        date = XmlValue(packet, "xmp:CreateDate");
    }
    KeepFirst(records.xmpDate, std::move(date));
}

// Sony's real-time metadata: <CreationDate value="2019-06-01T15:04:02+01:00"/>, <Device ... modelName="ILCE-7M3"/>.
void ReadSonyXml(std::string_view xml, MovieRecords& records)
{
    const std::size_t creation = xml.find("<CreationDate");
    const std::size_t device = xml.find("<Device");
    if (creation != std::string_view::npos) {
        KeepFirst(records.makerDate, XmlValue(xml.substr(creation, xml.find('>', creation) - creation), "value"));
        records.cameraMaker = true;
    }
    if (device != std::string_view::npos) {
        KeepFirst(records.makerModel, XmlValue(xml.substr(device, xml.find('>', device) - device), "modelName"));
    }
}

// The date and model of an EXIF-style TIFF structure (or of the EXIF block of a JPEG picture) a maker keeps.
void ReadMakerExif(const std::uint8_t* data, std::size_t size, MovieRecords& records)
{
    std::string date;
    std::string model;
    ReadExifDateAndModel(data, size, date, model);
    KeepFirst(records.makerDate, std::move(date));
    KeepFirst(records.makerModel, std::move(model));
    records.cameraMaker = true;
}

// The records of a metadata box (all its bytes): the QuickTime keys' item list, ©mod and ©day items of an item list,
// and Sony's XML.
void ReadMetadataRecords(const std::vector<std::uint8_t>& bytes, MovieRecords& records)
{
    Box meta;
    if (!BoxAt(bytes, 0, bytes.size(), meta)) {
        return;
    }
    // QuickTime's metadata box holds its boxes directly; the ISO one is a full box, whose version and flags (all zero)
    // come first. A QuickTime box begins with the size of its first box, never zero.
    std::size_t start = meta.contentStart;
    if (meta.end - start >= 4 && BigEndian32(&bytes[start]) == 0) {
        start += 4;
    }
    Box xml;
    if (FindChild(bytes, start, meta.end, "xml ", xml) && xml.end - xml.contentStart >= 4) {
        ReadSonyXml(TextView(bytes, xml.contentStart + 4, xml.end), records);
    }
    // The keys' numbers (from 1) of the two keys wanted; 0 for a key that is not there.
    std::uint64_t creationKey = 0;
    std::uint64_t modelKey = 0;
    Box keys;
    if (FindChild(bytes, start, meta.end, "keys", keys) && keys.end - keys.contentStart >= 8) {
        const std::uint32_t count = BigEndian32(&bytes[keys.contentStart + 4]);
        std::size_t pos = keys.contentStart + 8;
        for (std::uint64_t number = 1; number <= count && keys.end - pos >= 8; ++number) {
            // Each key: its size (these 4 bytes included), its namespace ("mdta") and its name.
            const std::uint32_t size = BigEndian32(&bytes[pos]);
            if (size < 8 || size > keys.end - pos) {
                break;
            }
            const std::string_view name(reinterpret_cast<const char*>(&bytes[pos + 8]), size - 8);
            if (name == "com.apple.quicktime.creationdate" && creationKey == 0) {
                creationKey = number;
            } else if (name == "com.apple.quicktime.model" && modelKey == 0) {
                modelKey = number;
            }
            pos += size;
        }
    }
    Box list;
    if (!FindChild(bytes, start, meta.end, "ilst", list)) {
        return;
    }
    Box item;
    for (std::size_t pos = list.contentStart; BoxAt(bytes, pos, list.end, item); pos = item.end) {
        std::string text;
        // An item of a list with keys is named by its key's number; an item of an iTunes-style list by its own type.
        const std::uint32_t number = BigEndian32(item.type);
        if (number != 0 && number == creationKey && DataBoxText(bytes, item.contentStart, item.end, text)) {
            KeepFirst(records.creationDate, std::move(text));
        } else if (number != 0 && number == modelKey && DataBoxText(bytes, item.contentStart, item.end, text)) {
            KeepFirst(records.keyModel, std::move(text));
        } else if (IsType(item.type, "\xA9mod") && DataBoxText(bytes, item.contentStart, item.end, text)) {
            KeepFirst(records.userDataModel, std::move(text));
        } else if (IsType(item.type,
                          "\xA9"
                          "day") &&
                   DataBoxText(bytes, item.contentStart, item.end, text)) {
            KeepFirst(records.userDataDate, std::move(text));
        }
    }
}

void ReadMovieHeader(const ReadOnlyFile& file, const FileBox& header, MovieRecords& records)
{
    std::vector<std::uint8_t> start;
    const std::uint64_t length = header.end - header.contentStart;
    if (records.hasCreationTime || length < 8 ||
        !file.Read(header.contentStart, static_cast<std::size_t>(std::min<std::uint64_t>(length, kMovieHeaderStart)),
                   start)) {
        return;
    }
    // Version and flags, then the creation time and the modification time, 32 or 64 bits each.
    if (start[0] == 0) {
        records.creationTime = BigEndian32(&start[4]);
        records.hasCreationTime = true;
    } else if (start[0] == 1 && start.size() >= 12) {
        records.creationTime = BigEndian64(&start[4]);
        records.hasCreationTime = true;
    }
}

// Nikon's tags: records of a 32-bit tag, a 16-bit EXIF field type, a 16-bit count and the values, big-endian. Tag 2
// is the model, tag 0x12 the date and time of the recording ("2011:09:09 13:31:08").
void ReadNikonTags(const std::vector<std::uint8_t>& bytes, const Box& tags, MovieRecords& records)
{
    static constexpr std::size_t kFieldSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    for (std::size_t pos = tags.contentStart; tags.end - pos >= 8;) {
        const std::uint32_t tag = BigEndian32(&bytes[pos]);
        const std::size_t type = (std::size_t{bytes[pos + 4]} << 8) | bytes[pos + 5];
        const std::size_t count = (std::size_t{bytes[pos + 6]} << 8) | bytes[pos + 7];
        pos += 8;
        if (type == 0 || type >= std::size(kFieldSizes) || count * kFieldSizes[type] > tags.end - pos) {
            break;
        }
        const std::size_t size = count * kFieldSizes[type];
        if (type == 2 && tag == 0x02) {
            KeepFirst(records.makerModel, TextUpToNul(bytes, pos, pos + size));
        } else if (type == 2 && tag == 0x12) {
            KeepFirst(records.makerDate, TextUpToNul(bytes, pos, pos + size));
        }
        pos += size;
    }
}

// The EXIF block of a JPEG picture a maker's box holds: its first APP1 segment, "Exif\0\0" and a TIFF structure.
void ReadJpegExif(const std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t end, MovieRecords& records)
{
    static constexpr std::uint8_t kStart[] = {0xFF, 0xD8, 0xFF, 0xE1};
    if (end - start < 12 || std::memcmp(&bytes[start], kStart, 4) != 0 ||
        std::memcmp(&bytes[start + 6], "Exif\0\0", 6) != 0) {
        return;
    }
    const std::size_t length = (std::size_t{bytes[start + 4]} << 8) | bytes[start + 5];
    if (length < 8 || length > end - start - 4) {
        return;
    }
    ReadMakerExif(&bytes[start + 12], length - 8, records);
}

// What walking one video's boxes may still cost: a crafted file can hold any number of boxes.
struct MovieWalk {
    int boxes = kMaxBoxesInMovie;           // headers to read
    std::uint64_t bytes = kMaxRecordBytes;  // bytes to read in whole boxes

    bool Next(const ReadOnlyFile& file, std::uint64_t pos, std::uint64_t end, FileBox& box)
    {
        return boxes-- > 0 && FileBoxAt(file, pos, end, box);
    }
    bool ReadWhole(const ReadOnlyFile& file, const FileBox& box, std::uint64_t maxSize, std::vector<std::uint8_t>& read)
    {
        const std::uint64_t size = box.end - box.start;
        if (size > bytes || !ReadWholeBox(file, box, maxSize, read)) {
            return false;
        }
        bytes -= size;
        return true;
    }
};

// A maker's box read whole, and the box at its start in `bytes`.
bool ReadMakerBox(const ReadOnlyFile& file, const FileBox& box, MovieWalk& walk, std::vector<std::uint8_t>& bytes,
                  Box& whole)
{
    return walk.ReadWhole(file, box, kMaxMetadataBox, bytes) && BoxAt(bytes, 0, bytes.size(), whole);
}

void ReadUserData(const ReadOnlyFile& file, const FileBox& userData, MovieWalk& walk, MovieRecords& records)
{
    FileBox box;
    std::vector<std::uint8_t> bytes;
    Box whole;
    std::string text;
    for (std::uint64_t pos = userData.contentStart; walk.Next(file, pos, userData.end, box); pos = box.end) {
        for (const char* type : kCameraMakerBoxes) {
            records.cameraMaker = records.cameraMaker || std::memcmp(box.type.data(), type, 4) == 0;
        }
        if (box.Is("meta") && walk.ReadWhole(file, box, kMaxMetadataBox, bytes)) {
            ReadMetadataRecords(bytes, records);
        } else if ((box.Is("\xA9mod") || box.Is("\xA9"
                                                "day")) &&
                   walk.ReadWhole(file, box, kMaxTextItem, bytes) && BoxAt(bytes, 0, bytes.size(), whole) &&
                   ItemText(bytes, whole, text)) {
            KeepFirst(box.Is("\xA9mod") ? records.userDataModel : records.userDataDate, std::move(text));
        } else if (box.Is("XMP_") && ReadMakerBox(file, box, walk, bytes, whole)) {
            ReadXmpPacket(TextView(bytes, whole.contentStart, whole.end), records);
        } else if (box.Is("NCDT")) {
            // Nikon's container: its tags, beside thumbnails and previews that are passed.
            FileBox inner;
            for (std::uint64_t at = box.contentStart; walk.Next(file, at, box.end, inner); at = inner.end) {
                if (inner.Is("NCTG") && ReadMakerBox(file, inner, walk, bytes, whole)) {
                    ReadNikonTags(bytes, whole, records);
                }
            }
        } else if (box.Is("CNTH") && ReadMakerBox(file, box, walk, bytes, whole)) {
            // Canon's thumbnail, a JPEG picture with the EXIF block of the recording.
            Box thumbnail;
            if (FindChild(bytes, whole.contentStart, whole.end, "CNDA", thumbnail)) {
                ReadJpegExif(bytes, thumbnail.contentStart, thumbnail.end, records);
            }
        } else if ((box.Is("PANA") || box.Is("LEIC")) && ReadMakerBox(file, box, walk, bytes, whole)) {
            // Panasonic's: the model at 4 (16 bytes), and near the start a JPEG-like block whose EXIF holds the date.
            const std::size_t length = whole.end - whole.contentStart;
            if (length >= 20 && box.Is("PANA")) {
                KeepFirst(records.makerModel, TextUpToNul(bytes, whole.contentStart + 4, whole.contentStart + 20));
            }
            static constexpr std::uint8_t kJpegExif[] = {0xFF, 0xD8, 0xFF, 0xE1};
            const auto searchEnd =
                bytes.begin() +
                static_cast<std::ptrdiff_t>(whole.contentStart + std::min<std::size_t>(length, kMaxJpegOffset));
            const auto jpeg = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(whole.contentStart), searchEnd,
                                          std::begin(kJpegExif), std::end(kJpegExif));
            if (jpeg != searchEnd) {
                ReadJpegExif(bytes, static_cast<std::size_t>(jpeg - bytes.begin()), whole.end, records);
            }
        }
    }
}

}  // namespace

bool ReadMovieRecords(const ReadOnlyFile& file, MovieRecords& records)
{
    MovieWalk walk;
    FileBox top;
    FileBox movie;
    bool found = false;
    std::vector<std::uint8_t> bytes;
    Box whole;
    // The top-level boxes, found by their headers alone: the movie box, and an XMP uuid box before or after it.
    std::uint64_t pos = 0;
    for (int boxes = 0; boxes < kMaxBoxesBeforeMovie && FileBoxAt(file, pos, file.Size(), top);
         ++boxes, pos = top.end) {
        if (top.Is("moov") && !found) {
            movie = top;
            found = true;
        } else if (top.Is("uuid") && top.end - top.contentStart >= 16) {
            std::vector<std::uint8_t> identifier;
            if (file.Read(top.contentStart, 16, identifier) && std::memcmp(identifier.data(), kXmpUuid, 16) == 0 &&
                ReadMakerBox(file, top, walk, bytes, whole) && whole.end - whole.contentStart >= 16) {
                ReadXmpPacket(TextView(bytes, whole.contentStart + 16, whole.end), records);
            }
        }
    }
    if (!found) {
        return false;
    }
    FileBox box;
    for (std::uint64_t at = movie.contentStart; walk.Next(file, at, movie.end, box); at = box.end) {
        if (box.Is("mvhd")) {
            ReadMovieHeader(file, box, records);
        } else if (box.Is("meta") && walk.ReadWhole(file, box, kMaxMetadataBox, bytes)) {
            ReadMetadataRecords(bytes, records);
        } else if (box.Is("udta")) {
            ReadUserData(file, box, walk, records);
        } else if (box.Is("uuid") && box.end - box.contentStart >= 16) {
            // Canon's, with the EXIF-style blocks CMT1 (the model) and CMT2 (the date).
            std::vector<std::uint8_t> identifier;
            CanonRawTiffBlocks blocks;
            if (file.Read(box.contentStart, 16, identifier) && IsCanonUuid(identifier.data()) &&
                ReadMakerBox(file, box, walk, bytes, whole)) {
                CanonTiffBlocksIn(bytes, whole, blocks);
                ReadMakerExif(blocks.exifDirectory.data(), blocks.exifDirectory.size(), records);
                ReadMakerExif(blocks.imageDirectory.data(), blocks.imageDirectory.size(), records);
            }
        }
    }
    return true;
}

}  // namespace quorrin
