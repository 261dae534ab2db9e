#pragma once
// The bodies of the fuzz targets: one function per target, fed one input at a time. libFuzzer calls them from
// the fuzz programs (built with QUORRIN_FUZZ); the ordinary tests replay the kept inputs through the same
// functions. A body aborts on a broken promise of the code under test; memory faults are left to the sanitizers.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorrin::fuzz {

// The input as a picture file: loaded through the image object, every property item read back.
void PictureBytes(const std::uint8_t* data, std::size_t size);

// The input as an encoded picture in memory: decoded within a memory limit of 512 x 512 pixels a frame (a larger
// frame is refused), written by every encoder, and each result loaded again.
void PictureRecode(const std::uint8_t* data, std::size_t size);

// The input as a program of operations on three image objects, ending with every object destroyed and no picture
// left: loads, clones, disposals and destructions in any order, queries, frames, saves into memory, edits.
void ImageObjectOperations(const std::uint8_t* data, std::size_t size);

// The input as a file and a program of reads, seeks and mappings, run on the reader through which exiv2 reads
// picture files and on exiv2's own file reader: both give the same bytes and states.
void FileReaderAgainstExiv2(const std::uint8_t* data, std::size_t size);

// The input as an ISO base media file (or an AVI file): its brands, the Canon raw blocks and a video's records of its
// recording, read by the box reader alone.
void BoxReader(const std::uint8_t* data, std::size_t size);

// The input as a JPEG file turned without loss (its first byte picks the turn and whether to trim): its segments and
// quality read, the turn's result a JPEG file of the size reported, and a turn that trimmed nothing, turned back,
// showing what the file written again unturned shows.
void JpegTransform(const std::uint8_t* data, std::size_t size);

// The input as a program of text accumulator operations, run once under each code page.
void TextAccumulatorOperations(const std::uint8_t* data, std::size_t size);

// The input as the texts a file gives filing (dates, models, its name), filed under each code page: the target and its
// placement key keep the naming rules' promises.
void FiledName(const std::uint8_t* data, std::size_t size);

// The input as a report that --undo is given, read by the batch tool's reader: a report it takes reads back the same
// once its rows are written again as the tool writes them; one it refuses says why.
void ReportReader(const std::uint8_t* data, std::size_t size);

// Aborts with a message naming the broken promise unless `holds`.
void Check(bool holds, std::string_view promise);

}  // namespace quorrin::fuzz
