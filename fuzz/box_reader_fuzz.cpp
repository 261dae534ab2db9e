// Any bytes as an ISO base media file (or a video of any other container: AVI, Matroska, a transport stream, DV), read
// by the box reader and the video readers alone: the brands, the two Canon raw blocks and a video's records of its
// recording. Nothing is read outside the file, a block or text found is a part of the file, and a video's date is one
// of the calendar or none.

#include "fuzz/fuzz_bodies.h"
#include "fuzz/memory_file.h"
#include "imaging/picture/bmff_boxes.h"
#include "imaging/picture/video_records.h"

#include <algorithm>
#include <string_view>

namespace quorrin::fuzz {

namespace {

bool IsPartOf(const std::vector<std::uint8_t>& block, const std::uint8_t* data, std::size_t size)
{
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const std::string_view part(reinterpret_cast<const char*>(block.data()), block.size());
    return block.size() <= size && whole.find(part) != std::string_view::npos;
}

bool IsPartOf(const std::string& text, const std::uint8_t* data, std::size_t size)
{
    return IsPartOf(std::vector<std::uint8_t>(text.begin(), text.end()), data, size);
}

// "yyyy-MM-dd HH:mm:ss" of a year from 1970 on, or empty.
bool IsDateText(const std::string& text)
{
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.empty()) {
        return true;
    }
    if (text.size() != kShape.size() || text < "1970") {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (kShape[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != kShape[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void BoxReader(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile memory;
    memory.Fill(data, size);
    const ReadOnlyFile file(memory.Path());
    Check(file.IsOpen() && file.Size() == size, "the file opens with its size");

    const std::vector<BoxType> brands = ReadBrands(file);
    NamesStillPicture(brands);
    Check(brands.size() * 4 <= size, "every brand comes from the file");

    CanonRawTiffBlocks blocks;
    const bool found = ReadCanonRawTiffBlocks(file, blocks);
    Check(found == (!blocks.imageDirectory.empty() || !blocks.exifDirectory.empty()),
          "the raw blocks are found exactly when one of them holds bytes");
    Check(IsPartOf(blocks.imageDirectory, data, size) && IsPartOf(blocks.exifDirectory, data, size),
          "a raw block is a part of the file");

    VideoRecords records;
    if (ReadVideoRecords(file, records)) {
        const MovieRecords& movie = records.movie;
        Check(IsPartOf(movie.creationDate, data, size) && IsPartOf(movie.keyModel, data, size) &&
                  IsPartOf(movie.userDataModel, data, size) && IsPartOf(movie.userDataDate, data, size),
              "every text of a video comes from the file");
        Check(std::any_of(std::begin(kVideoKinds), std::end(kVideoKinds),
                          [&](const VideoKind& kind) { return std::string_view(kind.name) == records.kind; }),
              "a video is of one of the kinds");
        // A present of 2024-06-01 12:00 UTC. A day after it is 2024-06-02 12:00 UTC, which a wall time with an offset
        // of up to 23:59 may put on the next day.
        const VideoRecording recording = RecordingOf(records, 1717243200);
        Check(IsDateText(recording.date) && recording.date < "2024-06-03 12",
              "a video's date is one of the calendar, from 1970 to a day after the present");
        Check(recording.date.empty() == (recording.dateSource == VideoDateSource::None),
              "a video has a date exactly when it names where the date comes from");
        Check(recording.model == records.model, "a video's model is the one its records give");
        for (const FoundVideoDate& found : recording.found) {
            Check(IsDateText(found.date) && found.date < "2024-06-03 12" && found.source != VideoDateSource::None,
                  "every date found is one of the calendar, or none, from a record");
        }
    }

    std::vector<std::uint8_t> bytes;
    const std::size_t half = size / 2;
    Check(file.Read(half, size - half, bytes) && bytes.size() == size - half, "the file's own bytes read back");
    Check(!file.Read(half, size - half + 1, bytes), "no read reaches past the end");
}

}  // namespace quorrin::fuzz
