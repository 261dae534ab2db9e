/*
 * Walks size-prefixed boxes, either in bytes already loaded (BoxAt, FindChild) or straight from a
 * file by their headers (FileBoxAt, FindFileBox). The file side finds a box cheaply, ReadWholeBox
 * then loads it within a limit, and the byte side searches inside it; the CR3 reading takes this
 * path from the movie box down to its two TIFF blocks. File access goes through
 * ReadOnlyFile::Read, which checks the range, counts the bytes asked for and keeps the first
 * system error. Brands are read separately, from the start of the file, and matched against fixed
 * tables.
 */
#include "imaging/picture/bmff_boxes.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quorrin {

namespace {

// A file-type box lists a handful of brands; anything larger is not one.
constexpr std::uint64_t kMaxFileTypeBox = 4096;
// The movie box of a CR3 file holds metadata and sample tables only (some tens of KiB).
constexpr std::uint64_t kMaxCanonMovieBox = 16u << 20;
constexpr std::uint8_t kCanonUuid[16] = {0x85, 0xC0, 0xB6, 0x87, 0x82, 0x0F, 0x11, 0xE0,
                                         0x81, 0x11, 0xF4, 0xCE, 0x46, 0x2B, 0x6A, 0x48};

}  // namespace

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    // The bytes are widened before shifting, as a promoted int would have its sign bit hit by a
    // top byte of 0x80 or more.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint64_t BigEndian64(const std::uint8_t* p) { return (std::uint64_t{BigEndian32(p)} << 32) | BigEndian32(p + 4); }

bool IsType(const std::uint8_t* p, const char (&type)[5]) { return std::memcmp(p, type, 4) == 0; }

bool BoxAt(const std::vector<std::uint8_t>& bytes, std::size_t pos, std::size_t limit, Box& box)
{
    // The order matters: limit - pos is unsigned and would wrap if pos were beyond limit.
    if (limit > bytes.size() || pos > limit || limit - pos < 8) {
        return false;
    }
    std::uint64_t size = BigEndian32(&bytes[pos]);
    std::size_t header = 8;
    // A 32-bit size of 1 says that the real size follows the type as 64 bits, which makes the
    // header 16 bytes long.
    if (size == 1) {
        if (limit - pos < 16) {
            return false;
        }
        size = BigEndian64(&bytes[pos + 8]);
        header = 16;
    } else if (size == 0) {
        size = limit - pos;  // up to the end of its container
    }
    // A size below the header's would put the end before the contents. Refusing it also means that
    // end lies beyond pos, so loops that go on from box.end make progress.
    if (size < header || size > limit - pos) {
        return false;
    }
    // Points into bytes, so the box's type is usable only while that vector is neither changed nor
    // destroyed.
    box.type = &bytes[pos + 4];
    box.contentStart = pos + header;
    box.end = pos + static_cast<std::size_t>(size);
    return true;
}

bool FindChild(const std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t end, const char (&type)[5],
               Box& found)
{
    Box box;
    // Boxes lie end to end, so each one's end is the next one's start. The search stops at the
    // first box that does not fit, since nothing tells where a later one would begin.
    for (std::size_t pos = start; BoxAt(bytes, pos, end, box); pos = box.end) {
        if (IsType(box.type, type)) {
            found = box;
            return true;
        }
    }
    return false;
}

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
    // Copied, unlike in BoxAt, because the header buffer goes away on return.
    std::copy_n(header.begin() + 4, 4, box.type.begin());
    box.start = offset;
    box.contentStart = offset + headerSize;
    box.end = offset + size;
    return true;
}

bool FindFileBox(const ReadOnlyFile& file, std::uint64_t start, std::uint64_t end, const char (&type)[5], int maxBoxes,
                 FileBox& found)
{
    FileBox box;
    // maxBoxes bounds the number of headers read, so a file made of countless tiny boxes cannot
    // keep the search going.
    for (int boxes = 0; boxes < maxBoxes && FileBoxAt(file, start, end, box); ++boxes, start = box.end) {
        if (box.Is(type)) {
            found = box;
            return true;
        }
    }
    return false;
}

bool ReadWholeBox(const ReadOnlyFile& file, const FileBox& box, std::uint64_t maxSize, std::vector<std::uint8_t>& bytes)
{
    // The limit is checked before the read so that a huge declared size allocates nothing. The
    // bytes start with the box's own header, which is why callers parse them with BoxAt from
    // position 0.
    return box.end - box.start <= maxSize && file.Read(box.start, static_cast<std::size_t>(box.end - box.start), bytes);
}

ReadOnlyFile::ReadOnlyFile(const std::string& path)
{
    // Opening never waits for a writer of a pipe; only regular files are read.
    FileDescriptor file = OpenForReading(path);
    FileStatus status;
    if (!file.IsOpen() || !StatusOfOpenFile(file, status) || status.kind != FileStatus::Kind::Regular) {
        // Leaves file_ closed and size_ at 0, so IsOpen() is false; the constructor has no other
        // way to report failure.
        return;
    }
    file_ = std::move(file);
    size_ = static_cast<std::uint64_t>(status.size);
}

bool ReadOnlyFile::Read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& bytes) const
{
    // Written as a subtraction because offset + count could overflow and pass the test.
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
    // Only a negative result is a system error. A short read, as when the file has shrunk since
    // its size was taken, returns false but leaves readError_ alone; EIO stands in should errno be
    // 0, which would mean no error.
    if (got < 0 && readError_ == 0) {
        readError_ = errno != 0 ? errno : EIO;
    }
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
    // The 16 bytes are the header, the major brand and the minor version. The special sizes 0 and
    // 1 fall below that and are refused too.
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
    // A box of 28 bytes gives the brands at 8, 16, 20 and 24; leftover bytes too few for a brand
    // are ignored.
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
    // The table is the outer loop, so its order decides and not the file's: brands "mif1", "heic"
    // give "HEIC".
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
        // The length is tested first because IsCanonUuid compares 16 bytes at the start of the
        // contents.
        if (!IsType(box.type, "uuid") || box.end - box.contentStart < 16 || !IsCanonUuid(&movie[box.contentStart])) {
            continue;
        }
        CanonTiffBlocksIn(movie, box, blocks);
        // The first Canon box settles the result, and one of the two blocks is enough; later boxes
        // are not looked at.
        return !blocks.imageDirectory.empty() || !blocks.exifDirectory.empty();
    }
    return false;
}

bool IsCanonUuid(const std::uint8_t* identifier) { return std::memcmp(identifier, kCanonUuid, 16) == 0; }

void CanonTiffBlocksIn(const std::vector<std::uint8_t>& bytes, const Box& uuidBox, CanonRawTiffBlocks& blocks)
{
    // The child boxes begin after the 16-byte identifier, which the caller must have checked to be
    // there. A block that is not found leaves its vector as it was.
    const std::size_t start = uuidBox.contentStart + 16;
    Box cmt;
    if (FindChild(bytes, start, uuidBox.end, "CMT1", cmt)) {
        blocks.imageDirectory.assign(bytes.begin() + static_cast<std::ptrdiff_t>(cmt.contentStart),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(cmt.end));
    }
    if (FindChild(bytes, start, uuidBox.end, "CMT2", cmt)) {
        blocks.exifDirectory.assign(bytes.begin() + static_cast<std::ptrdiff_t>(cmt.contentStart),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(cmt.end));
    }
}

}  // namespace quorrin
