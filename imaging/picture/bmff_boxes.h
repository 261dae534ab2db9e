#pragma once
// Reading the boxes of ISO base media files (MP4, MOV, HEIF, AVIF, CR3, JPEG XL) without trusting them: every
// size is checked against the file and against a limit before anything is read. Boxes that are not needed are passed
// by their headers alone: the media data of a video, however large, costs one header read.

#include "platform/file_descriptor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorrin {

// A file opened for reading only (never blocking on open, closed with the object), a file the caller has open (read
// at its offsets only; it must stay open while the object lives), or bytes in memory read the same way (they must
// outlive the object). Only regular files are read.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path);
    ReadOnlyFile(const FileDescriptor& file, std::uint64_t size) : borrowed_(&file), size_(size) {}
    ReadOnlyFile(const std::uint8_t* data, std::size_t size) : memory_(data), size_(size) {}
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return Descriptor().IsOpen() || memory_ != nullptr; }
    std::uint64_t Size() const { return size_; }
    // The `count` bytes at `offset`; false when the file does not hold all of them.
    bool Read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& bytes) const;
    // How many bytes the reads asked for so far (what reading a file costs).
    std::uint64_t BytesRead() const { return bytesRead_; }
    // The errno of the first read that failed on the system's side (a bad sector, a card pulled out), 0 for none: a
    // read beyond the end is no such failure.
    int ReadError() const { return readError_; }

private:
    const FileDescriptor& Descriptor() const { return borrowed_ != nullptr ? *borrowed_ : file_; }

    FileDescriptor file_;
    const FileDescriptor* borrowed_ = nullptr;
    const std::uint8_t* memory_ = nullptr;
    std::uint64_t size_ = 0;
    mutable std::uint64_t bytesRead_ = 0;
    mutable int readError_ = 0;
};

using BoxType = std::array<char, 4>;

// The brands of the file-type box: the major brand first, then the compatible ones. Empty when the file does not
// start with a file-type box (after the JPEG XL signature box, if any) or the box is malformed.
std::vector<BoxType> ReadBrands(const ReadOnlyFile& file);

// Whether a brand list names a still-picture format: HEIF/HEIC ("heic", "heix", "heim", "heis", "mif1",
// "msf1"), AVIF ("avif"), Canon CR3 ("crx ") or JPEG XL ("jxl "). Video brands ("isom", "mp42", "qt  "...) do not.
bool NamesStillPicture(const std::vector<BoxType>& brands);
// The still-picture format a brand list names, for people: "CR3", "AVIF", "JPEG XL", "HEIC" (the HEVC brands) or
// "HEIF" (the generic ones), the first of these that any brand names; empty when none does.
const char* StillPictureName(const std::vector<BoxType>& brands);

// The two TIFF structures of a Canon CR3 file, inside the Canon box of its movie box: CMT1 holds the first image
// directory, CMT2 the EXIF sub-directory (as the first directory of its own TIFF structure). False when the file
// has neither.
struct CanonRawTiffBlocks {
    std::vector<std::uint8_t> imageDirectory;  // CMT1
    std::vector<std::uint8_t> exifDirectory;   // CMT2
};
bool ReadCanonRawTiffBlocks(const ReadOnlyFile& file, CanonRawTiffBlocks& blocks);

// Big-endian numbers and box types of the container's bytes.
std::uint32_t BigEndian32(const std::uint8_t* p);
std::uint64_t BigEndian64(const std::uint8_t* p);
bool IsType(const std::uint8_t* p, const char (&type)[5]);

// One box inside a span of bytes: where its contents start and end.
struct Box {
    const std::uint8_t* type = nullptr;
    std::size_t contentStart = 0;
    std::size_t end = 0;
};
// The box at `pos` within bytes[0, limit); false when its header or size does not fit.
bool BoxAt(const std::vector<std::uint8_t>& bytes, std::size_t pos, std::size_t limit, Box& box);
// The first box of the given type directly inside bytes[start, end); false when there is none.
bool FindChild(const std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t end, const char (&type)[5],
               Box& found);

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
bool FileBoxAt(const ReadOnlyFile& file, std::uint64_t offset, std::uint64_t limit, FileBox& box);
// The whole box, header included, when it holds at most `maxSize` bytes.
bool ReadWholeBox(const ReadOnlyFile& file, const FileBox& box, std::uint64_t maxSize,
                  std::vector<std::uint8_t>& bytes);

// The movie box comes second in a CR3 file, and among the first few in a video (after the file type, free space and the
// media data); a file that needs more boxes to reach it is neither.
constexpr int kMaxBoxesBeforeMovie = 64;
// The first box of the given type among at most `maxBoxes` boxes from `start` on, within file[start, end).
bool FindFileBox(const ReadOnlyFile& file, std::uint64_t start, std::uint64_t end, const char (&type)[5], int maxBoxes,
                 FileBox& found);

// Whether the contents of a uuid box (from its 16-byte identifier on) are Canon's, which holds CMT1 and CMT2, and
// those two blocks of it.
bool IsCanonUuid(const std::uint8_t* identifier);
void CanonTiffBlocksIn(const std::vector<std::uint8_t>& bytes, const Box& uuidBox, CanonRawTiffBlocks& blocks);

}  // namespace quorrin
