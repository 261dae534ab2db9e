#pragma once
// Reading the boxes of ISO base media files (MP4, MOV, HEIF, AVIF, CR3, JPEG XL) without trusting them: every
// size is checked against the file and against a limit before anything is read.

#include "platform/file_descriptor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorrin {

// A file opened for reading only (never blocking on open, closed with the object), or bytes in memory read the
// same way (they must outlive the object).
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path);
    ReadOnlyFile(const std::uint8_t* data, std::size_t size) : memory_(data), size_(size) {}
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return file_.IsOpen() || memory_ != nullptr; }
    std::uint64_t Size() const { return size_; }
    // The `count` bytes at `offset`; false when the file does not hold all of them.
    bool Read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& bytes) const;

private:
    FileDescriptor file_;
    const std::uint8_t* memory_ = nullptr;
    std::uint64_t size_ = 0;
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

}  // namespace quorrin
