/*
 * Recognises a Matroska or WebM file by its EBML header and takes the creation date from its
 * segment information. ReadMatroskaRecords walks element headers in the file with ElementAt, loads
 * small elements whole with ReadData, and goes through their contents in memory with ElementIn.
 * The information is taken where the walk meets it; if a cluster, the element limit or an
 * unreadable header ends the walk first, the position noted from a seek head is tried. Both header
 * readers rest on VariableInteger, which decodes ids and sizes.
 */
#include "imaging/picture/matroska_records.h"

#include <algorithm>
#include <vector>

#include "imaging/picture/video_records.h"

namespace quorrin {

namespace {

// The ids keep their length marker, so they compare directly with what VariableInteger returns for
// ids: 0x1A starts with three zero bits and has four bytes, 0x42 starts with one and has two.
constexpr std::uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint32_t kDocType = 0x4282;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kSeekHead = 0x114D9B74;
constexpr std::uint32_t kSeek = 0x4DBB;
constexpr std::uint32_t kSeekId = 0x53AB;
constexpr std::uint32_t kSeekPosition = 0x53AC;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kDateUtc = 0x4461;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint64_t kMaxElementRead = 64u << 10;
constexpr int kMaxSegmentElements = 64;
// DateUTC counts nanoseconds from 2001-01-01 00:00 UTC.
constexpr std::int64_t kMatroskaEpoch = 978307200;
// No stored size can equal this, since an eight-byte size carries only 56 bits of value.
constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};

// One element: its id (with its length marker, as the format writes ids), where its data starts and how long it is.
struct Element {
    std::uint32_t id = 0;
    // An offset in the file when ElementAt filled the element, but in the byte block when
    // ElementIn did; the two must not be mixed.
    std::uint64_t dataStart = 0;
    std::uint64_t size = 0;  // kUnknownSize: up to the end of what holds it
};

// A variable-length integer at bytes[pos]: its length from the leading zeros of its first byte (1 to `maxLength`);
// `keepMarker` keeps the length marker (ids), else it is taken off (sizes, where all ones mean unknown).
bool VariableInteger(const std::uint8_t* bytes, std::size_t available, std::size_t maxLength, bool keepMarker,
                     std::uint64_t& value, std::size_t& length)
{
    // A first byte of zero has no length marker within it; the loop below relies on finding one.
    if (available == 0 || bytes[0] == 0) {
        return false;
    }
    length = 1;
    while ((bytes[0] & (0x80 >> (length - 1))) == 0) {
        ++length;
    }
    if (length > maxLength || length > available) {
        return false;
    }
    // The size byte 0x88 has length 1 and gives 8; the id bytes 0x42 0x82 have length 2 and give
    // 0x4282 with the marker kept. At length 8 the mask is 0, and the value comes from the
    // following bytes alone.
    value = keepMarker ? bytes[0] : bytes[0] & (0xFF >> length);
    // Compares the first byte's value bits with all ones: a size byte of 0xFF gives 0x7F and so
    // means unknown. For ids the result is not used.
    bool allOnes = value == (0xFFu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        value = (value << 8) | bytes[i];
        allOnes = allOnes && bytes[i] == 0xFF;
    }
    if (!keepMarker && allOnes) {
        value = kUnknownSize;
    }
    return true;
}

// The element at bytes[pos, end); false when its header does not fit or its size runs past `end`.
bool ElementIn(const std::vector<std::uint8_t>& bytes, std::size_t pos, std::size_t end, Element& element)
{
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    std::size_t idLength = 0;
    std::size_t sizeLength = 0;
    // The id is decoded first, as its length says where the size starts. An id that fills the
    // remaining bytes leaves none for the size, which then fails.
    if (pos >= end || !VariableInteger(&bytes[pos], end - pos, 4, true, id, idLength) ||
        !VariableInteger(bytes.data() + pos + idLength, end - pos - idLength, 8, false, size, sizeLength)) {
        return false;
    }
    element.id = static_cast<std::uint32_t>(id);
    element.dataStart = pos + idLength + sizeLength;
    element.size = size;
    // Inside a loaded block an unknown size is refused. The subtraction can't wrap, because the
    // header was found to fit before `end`.
    return size != kUnknownSize && size <= end - element.dataStart;
}

// The element whose header is at file[pos, end); an element of unknown size reaches to `end`.
bool ElementAt(const ReadOnlyFile& file, std::uint64_t pos, std::uint64_t end, Element& element)
{
    std::vector<std::uint8_t> header;
    // 12 bytes are the longest header accepted: 4 for the id and 8 for the size. Near the end
    // fewer are asked for.
    if (pos >= end || !file.Read(pos, static_cast<std::size_t>(std::min<std::uint64_t>(12, end - pos)), header)) {
        return false;
    }
    std::uint64_t id = 0;
    std::size_t idLength = 0;
    std::size_t sizeLength = 0;
    if (!VariableInteger(header.data(), header.size(), 4, true, id, idLength) ||
        !VariableInteger(header.data() + idLength, header.size() - idLength, 8, false, element.size, sizeLength)) {
        return false;
    }
    element.id = static_cast<std::uint32_t>(id);
    element.dataStart = pos + idLength + sizeLength;
    if (element.size == kUnknownSize) {
        // Makes the size a real number, so callers can add it to dataStart without testing for
        // kUnknownSize.
        element.size = end - element.dataStart;
    }
    return element.size <= end - element.dataStart;
}

// Fails for an element above 64 KiB instead of reading part of it.
bool ReadData(const ReadOnlyFile& file, const Element& element, std::vector<std::uint8_t>& bytes)
{
    return element.size <= kMaxElementRead &&
           file.Read(element.dataStart, static_cast<std::size_t>(element.size), bytes);
}

// Big-endian: the bytes 0x01 0x02 give 258. An empty element gives 0, and bytes after the eighth
// are ignored. The element must lie within `bytes`, as ElementIn makes sure.
std::uint64_t UnsignedOf(const std::vector<std::uint8_t>& bytes, const Element& element)
{
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < element.size && i < 8; ++i) {
        value = (value << 8) | bytes[element.dataStart + i];
    }
    return value;
}

// Where the seek head says the segment information starts (from the segment's data), or 0.
std::uint64_t InfoPosition(const std::vector<std::uint8_t>& seekHead)
{
    Element seek;
    // An accepted element takes at least two header bytes, so the position moves on even past
    // empty elements and the walk ends.
    for (std::size_t pos = 0; ElementIn(seekHead, pos, seekHead.size(), seek);
         pos = static_cast<std::size_t>(seek.dataStart + seek.size)) {
        if (seek.id != kSeek) {
            continue;
        }
        const auto end = static_cast<std::size_t>(seek.dataStart + seek.size);
        std::uint64_t id = 0;
        std::uint64_t position = 0;
        Element field;
        for (auto at = static_cast<std::size_t>(seek.dataStart); ElementIn(seekHead, at, end, field);
             at = static_cast<std::size_t>(field.dataStart + field.size)) {
            if (field.id == kSeekId) {
                id = UnsignedOf(seekHead, field);
            } else if (field.id == kSeekPosition) {
                position = UnsignedOf(seekHead, field);
            }
        }
        // Tested after all fields of the entry, so the id and the position may come in either
        // order. The id's raw bytes, read as a number, are the constant itself.
        if (id == kInfo) {
            return position;
        }
    }
    return 0;
}

void ReadInfo(const std::vector<std::uint8_t>& info, VideoRecords& records)
{
    Element field;
    for (std::size_t pos = 0; ElementIn(info, pos, info.size(), field);
         pos = static_cast<std::size_t>(field.dataStart + field.size)) {
        if (field.id == kDateUtc && field.size == 8) {
            // The stored number is signed, so dates before 2001 are negative: -1 nanosecond
            // divides to 0 and is lowered to -1, the last second of 2000.
            const auto nanoseconds = static_cast<std::int64_t>(UnsignedOf(info, field));
            // Whole seconds, rounded down also before the epoch.
            const std::int64_t seconds = nanoseconds / 1000000000 - (nanoseconds % 1000000000 < 0 ? 1 : 0);
            RecordedDate date;
            SetUtcInstant(kMatroskaEpoch + seconds, date);
            date.source = VideoDateSource::MatroskaDate;
            records.dates.push_back(std::move(date));
            // The first date of the proper size is the one kept.
            return;
        }
    }
}

}  // namespace

bool ReadMatroskaRecords(const ReadOnlyFile& file, VideoRecords& records)
{
    Element header;
    std::vector<std::uint8_t> bytes;
    // False means that the file was not recognised and `records` is unchanged.
    if (!ElementAt(file, 0, file.Size(), header) || header.id != kEbmlHeader || !ReadData(file, header, bytes)) {
        return false;
    }
    std::string docType;
    Element field;
    for (std::size_t pos = 0; ElementIn(bytes, pos, bytes.size(), field);
         pos = static_cast<std::size_t>(field.dataStart + field.size)) {
        if (field.id == kDocType) {
            const auto text = bytes.begin() + static_cast<std::ptrdiff_t>(field.dataStart);
            // The text ends at the first NUL or at the end of the element. Copying it out matters,
            // since `bytes` is reused below.
            docType.assign(text, std::find(text, text + static_cast<std::ptrdiff_t>(field.size), std::uint8_t{0}));
        }
    }
    if (docType != "matroska" && docType != "webm") {
        return false;
    }
    records.kind = docType == "webm" ? "WebM" : "MKV";
    Element segment;
    if (!ElementAt(file, header.dataStart + header.size, file.Size(), segment) || segment.id != kSegment) {
        // The kind is already known, so a missing segment is no failure: true does not promise
        // that a date was added.
        return true;
    }
    const std::uint64_t end = segment.dataStart + segment.size;
    std::uint64_t infoPosition = 0;
    Element element;
    std::uint64_t pos = segment.dataStart;
    // Steps from header to header without reading the data between them, until the segment ends, a
    // header can't be read or 64 elements have been passed.
    for (int elements = 0; elements < kMaxSegmentElements && ElementAt(file, pos, end, element);
         ++elements, pos = element.dataStart + element.size) {
        if (element.id == kInfo) {
            if (ReadData(file, element, bytes)) {
                ReadInfo(bytes, records);
            }
            // Ends the search even when the information was too large to read or held no date.
            return true;
        }
        // A later seek head is consulted only while the earlier ones gave no position.
        if (element.id == kSeekHead && infoPosition == 0 && ReadData(file, element, bytes)) {
            infoPosition = InfoPosition(bytes);
        }
        if (element.id == kCluster) {
            break;  // the media: the information comes before it, or where the seek head says
        }
    }
    // The position counts from the start of the segment's data: 4000 with data starting at 52
    // means offset 4052 in the file. The bound keeps the sum inside the segment, and the id found
    // there is checked before its data is used.
    if (infoPosition != 0 && infoPosition < end - segment.dataStart &&
        ElementAt(file, segment.dataStart + infoPosition, end, element) && element.id == kInfo &&
        ReadData(file, element, bytes)) {
        ReadInfo(bytes, records);
    }
    return true;
}

}  // namespace quorrin
