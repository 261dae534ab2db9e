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

private:
    const FileDescriptor& Descriptor() const { return borrowed_ != nullptr ? *borrowed_ : file_; }

    FileDescriptor file_;
    const FileDescriptor* borrowed_ = nullptr;
    const std::uint8_t* memory_ = nullptr;
    std::uint64_t size_ = 0;
    mutable std::uint64_t bytesRead_ = 0;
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

// What the movie box of a video (MP4, MOV, 3GP) records of its recording, as stored. Texts end before their first NUL.
struct MovieRecords {
    // The QuickTime keys com.apple.quicktime.creationdate and com.apple.quicktime.model, from the item list of a
    // metadata box with keys, directly in the movie box (as cameras write it) or in its user data (as some converters
    // do); the first found of each.
    std::string creationDate;
    std::string keyModel;
    // The model of the user data's ©mod item (QuickTime text, or a data box), or else of a metadata item list's.
    std::string userDataModel;
    // The movie header's creation time: seconds since 1904-01-01 00:00 UTC, of a version 0 (32-bit) or version 1
    // (64-bit) header.
    bool hasCreationTime = false;
    std::uint64_t creationTime = 0;
};
// Reads them from the movie box: found among the first top-level boxes by their headers alone (the media data before
// it is passed, never read), then walked by its boxes' headers, reading only the movie header, the user data's model
// and the metadata boxes (each up to a limit; a larger one is passed). False when the file has no movie box there.
bool ReadMovieRecords(const ReadOnlyFile& file, MovieRecords& records);

}  // namespace quorrin
