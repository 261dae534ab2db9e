#include "imaging/picture/bmff_boxes.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorrin {

namespace {

// A file-type box lists a handful of brands; anything larger is not one.
constexpr std::uint64_t kMaxFileTypeBox = 4096;
// The movie box of a CR3 file holds metadata and sample tables only (some tens of KiB).
constexpr std::uint64_t kMaxCanonMovieBox = 16u << 20;
// The movie box comes second in a CR3 file, and among the first few in a video (after the file type, free space and the
// media data); a file that needs more boxes to reach it is neither.
constexpr int kMaxBoxesBeforeMovie = 64;
// A movie box holds its header, a track per stream, user data and metadata: a few dozen boxes, whose headers are read
// (those inside its user data too) up to this many.
constexpr int kMaxBoxesInMovie = 4096;
// A metadata box holds texts and some small pictures; the user data's model item is a short text. All of the boxes of
// one movie box that are read whole hold at most kMaxRecordBytes.
constexpr std::uint64_t kMaxMetadataBox = 1u << 20;
constexpr std::uint64_t kMaxModelItem = 64u << 10;
constexpr std::uint64_t kMaxRecordBytes = 4u << 20;
// What the movie header's creation time needs: version, flags and a 64-bit time.
constexpr std::size_t kMovieHeaderStart = 12;
constexpr std::uint8_t kCanonUuid[16] = {0x85, 0xC0, 0xB6, 0x87, 0x82, 0x0F, 0x11, 0xE0,
                                         0x81, 0x11, 0xF4, 0xCE, 0x46, 0x2B, 0x6A, 0x48};

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint64_t BigEndian64(const std::uint8_t* p) { return (std::uint64_t{BigEndian32(p)} << 32) | BigEndian32(p + 4); }

bool IsType(const std::uint8_t* p, const char (&type)[5]) { return std::memcmp(p, type, 4) == 0; }

// One box inside a span of bytes: where its contents start and end.
struct Box {
    const std::uint8_t* type = nullptr;
    std::size_t contentStart = 0;
    std::size_t end = 0;
};

// The box at `pos` within bytes[0, limit); false when its header or size does not fit.
bool BoxAt(const std::vector<std::uint8_t>& bytes, std::size_t pos, std::size_t limit, Box& box)
{
    if (limit > bytes.size() || pos > limit || limit - pos < 8) {
        return false;
    }
    std::uint64_t size = BigEndian32(&bytes[pos]);
    std::size_t header = 8;
    if (size == 1) {
        if (limit - pos < 16) {
            return false;
        }
        size = BigEndian64(&bytes[pos + 8]);
        header = 16;
    } else if (size == 0) {
        size = limit - pos;  // up to the end of its container
    }
    if (size < header || size > limit - pos) {
        return false;
    }
    box.type = &bytes[pos + 4];
    box.contentStart = pos + header;
    box.end = pos + static_cast<std::size_t>(size);
    return true;
}

// The first box of the given type directly inside bytes[start, end); false when there is none.
bool FindChild(const std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t end, const char (&type)[5],
               Box& found)
{
    Box box;
    for (std::size_t pos = start; BoxAt(bytes, pos, end, box); pos = box.end) {
        if (IsType(box.type, type)) {
            found = box;
            return true;
        }
    }
    return false;
}

// One box of a file, found by its header alone.
struct FileBox {
    std::array<std::uint8_t, 4> type{};
    std::uint64_t start = 0;
    std::uint64_t contentStart = 0;
    std::uint64_t end = 0;

    bool Is(const char (&name)[5]) const { return IsType(type.data(), name); }
};

// The box whose header is at `offset`, within file[offset, limit) (limit <= the file's size); false when its header
// cannot be read or its size does not fit.
bool FileBoxAt(const ReadOnlyFile& file, std::uint64_t offset, std::uint64_t limit, FileBox& box)
{
    if (offset > limit || limit - offset < 8) {
        return false;
    }
    std::vector<std::uint8_t> header;
    if (!file.Read(offset, 8, header)) {
        return false;
    }
    std::uint64_t size = BigEndian32(header.data());
    std::uint64_t headerSize = 8;
    if (size == 1) {
        std::vector<std::uint8_t> large;
        if (limit - offset < 16 || !file.Read(offset + 8, 8, large)) {
            return false;
        }
        size = BigEndian64(large.data());
        headerSize = 16;
    } else if (size == 0) {
        size = limit - offset;  // up to the end of its container
    }
    if (size < headerSize || size > limit - offset) {
        return false;
    }
    std::copy_n(header.begin() + 4, 4, box.type.begin());
    box.start = offset;
    box.contentStart = offset + headerSize;
    box.end = offset + size;
    return true;
}

// The first box of the given type among at most `maxBoxes` boxes from `start` on, within file[start, end).
bool FindFileBox(const ReadOnlyFile& file, std::uint64_t start, std::uint64_t end, const char (&type)[5], int maxBoxes,
                 FileBox& found)
{
    FileBox box;
    for (int boxes = 0; boxes < maxBoxes && FileBoxAt(file, start, end, box); ++boxes, start = box.end) {
        if (box.Is(type)) {
            found = box;
            return true;
        }
    }
    return false;
}

// The whole box, header included, when it holds at most `maxSize` bytes.
bool ReadWholeBox(const ReadOnlyFile& file, const FileBox& box, std::uint64_t maxSize, std::vector<std::uint8_t>& bytes)
{
    return box.end - box.start <= maxSize && file.Read(box.start, static_cast<std::size_t>(box.end - box.start), bytes);
}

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

// The text of a ©mod item: QuickTime's (16-bit length, 16-bit language, text) or a data box.
bool ModelItemText(const std::vector<std::uint8_t>& bytes, const Box& item, std::string& text)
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

// The records of a metadata box (all its bytes): the QuickTime keys' item list, and a ©mod item of an item list.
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
    if (start[0] == 0) {
        records.creationTime = BigEndian32(&start[4]);
        records.hasCreationTime = true;
    } else if (start[0] == 1 && start.size() >= 12) {
        records.creationTime = BigEndian64(&start[4]);
        records.hasCreationTime = true;
    }
}

// What walking one movie box may still cost: a crafted file can hold any number of boxes.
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

void ReadUserData(const ReadOnlyFile& file, const FileBox& userData, MovieWalk& walk, MovieRecords& records)
{
    FileBox box;
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t pos = userData.contentStart; walk.Next(file, pos, userData.end, box); pos = box.end) {
        if (box.Is("meta") && walk.ReadWhole(file, box, kMaxMetadataBox, bytes)) {
            ReadMetadataRecords(bytes, records);
        } else if (box.Is("\xA9mod") && records.userDataModel.empty() &&
                   walk.ReadWhole(file, box, kMaxModelItem, bytes)) {
            Box item;
            std::string text;
            if (BoxAt(bytes, 0, bytes.size(), item) && ModelItemText(bytes, item, text)) {
                records.userDataModel = std::move(text);
            }
        }
    }
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path)
{
    // Opening never waits for a writer of a pipe; only regular files are read.
    FileDescriptor file = OpenForReading(path);
    FileStatus status;
    if (!file.IsOpen() || !StatusOfOpenFile(file, status) || status.kind != FileStatus::Kind::Regular) {
        return;
    }
    file_ = std::move(file);
    size_ = static_cast<std::uint64_t>(status.size);
}

bool ReadOnlyFile::Read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& bytes) const
{
    if (offset > size_ || count > size_ - offset) {
        return false;
    }
    bytesRead_ += count;
    if (memory_ != nullptr) {
        bytes.assign(memory_ + offset, memory_ + offset + count);
        return true;
    }
    if (!Descriptor().IsOpen()) {
        return false;
    }
    bytes.resize(count);
    const std::int64_t got = ReadUpToAt(Descriptor(), offset, reinterpret_cast<char*>(bytes.data()), count);
    return got >= 0 && static_cast<std::uint64_t>(got) == count;
}

std::vector<BoxType> ReadBrands(const ReadOnlyFile& file)
{
    std::vector<std::uint8_t> head;
    if (!file.Read(0, 8, head)) {
        return {};
    }
    std::uint64_t offset = 0;
    // JPEG XL in its container starts with a 12-byte signature box before the file-type box.
    if (BigEndian32(head.data()) == 12 && IsType(&head[4], "JXL ")) {
        offset = 12;
        if (!file.Read(offset, 8, head)) {
            return {};
        }
    }
    const std::uint64_t size = BigEndian32(head.data());
    if (!IsType(&head[4], "ftyp") || size < 16 || size > kMaxFileTypeBox) {
        return {};
    }
    std::vector<std::uint8_t> box;
    if (!file.Read(offset, static_cast<std::size_t>(size), box)) {
        return {};
    }
    std::vector<BoxType> brands;
    const auto add = [&](std::size_t at) {
        BoxType brand;
        std::memcpy(brand.data(), &box[at], 4);
        brands.push_back(brand);
    };
    add(8);  // major brand; the minor version follows it
    for (std::size_t at = 16; at + 4 <= box.size(); at += 4) {
        add(at);
    }
    return brands;
}

bool NamesStillPicture(const std::vector<BoxType>& brands)
{
    static constexpr const char* kStillBrands[] = {"heic", "heix", "heim", "heis", "mif1",
                                                   "msf1", "avif", "crx ", "jxl "};
    return std::any_of(brands.begin(), brands.end(), [](const BoxType& brand) {
        return std::any_of(std::begin(kStillBrands), std::end(kStillBrands),
                           [&](const char* still) { return std::memcmp(brand.data(), still, 4) == 0; });
    });
}

const char* StillPictureName(const std::vector<BoxType>& brands)
{
    // A HEIC file also names the generic HEIF brands, and a CR3 file "isom": the more particular names come first.
    static constexpr struct {
        const char* brand;
        const char* name;
    } kNames[] = {{"crx ", "CR3"},  {"avif", "AVIF"}, {"avis", "AVIF"}, {"jxl ", "JPEG XL"}, {"heic", "HEIC"},
                  {"heix", "HEIC"}, {"heim", "HEIC"}, {"heis", "HEIC"}, {"mif1", "HEIF"},    {"msf1", "HEIF"}};
    for (const auto& entry : kNames) {
        for (const BoxType& brand : brands) {
            if (std::memcmp(brand.data(), entry.brand, 4) == 0) {
                return entry.name;
            }
        }
    }
    return "";
}

bool ReadCanonRawTiffBlocks(const ReadOnlyFile& file, CanonRawTiffBlocks& blocks)
{
    FileBox movieBox;
    std::vector<std::uint8_t> movie;
    if (!FindFileBox(file, 0, file.Size(), "moov", kMaxBoxesBeforeMovie, movieBox) ||
        !ReadWholeBox(file, movieBox, kMaxCanonMovieBox, movie)) {
        return false;
    }
    Box moov;
    if (!BoxAt(movie, 0, movie.size(), moov)) {
        return false;
    }
    Box box;
    for (std::size_t pos = moov.contentStart; BoxAt(movie, pos, moov.end, box); pos = box.end) {
        if (!IsType(box.type, "uuid") || box.end - box.contentStart < 16 ||
            std::memcmp(&movie[box.contentStart], kCanonUuid, 16) != 0) {
            continue;
        }
        const std::size_t start = box.contentStart + 16;
        Box cmt;
        if (FindChild(movie, start, box.end, "CMT1", cmt)) {
            blocks.imageDirectory.assign(movie.begin() + static_cast<std::ptrdiff_t>(cmt.contentStart),
                                         movie.begin() + static_cast<std::ptrdiff_t>(cmt.end));
        }
        if (FindChild(movie, start, box.end, "CMT2", cmt)) {
            blocks.exifDirectory.assign(movie.begin() + static_cast<std::ptrdiff_t>(cmt.contentStart),
                                        movie.begin() + static_cast<std::ptrdiff_t>(cmt.end));
        }
        return !blocks.imageDirectory.empty() || !blocks.exifDirectory.empty();
    }
    return false;
}

bool ReadMovieRecords(const ReadOnlyFile& file, MovieRecords& records)
{
    FileBox movie;
    if (!FindFileBox(file, 0, file.Size(), "moov", kMaxBoxesBeforeMovie, movie)) {
        return false;
    }
    MovieWalk walk;
    FileBox box;
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t pos = movie.contentStart; walk.Next(file, pos, movie.end, box); pos = box.end) {
        if (box.Is("mvhd")) {
            ReadMovieHeader(file, box, records);
        } else if (box.Is("meta") && walk.ReadWhole(file, box, kMaxMetadataBox, bytes)) {
            ReadMetadataRecords(bytes, records);
        } else if (box.Is("udta")) {
            ReadUserData(file, box, walk, records);
        }
    }
    return true;
}

}  // namespace quorrin
