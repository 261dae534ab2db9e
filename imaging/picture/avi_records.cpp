#include "imaging/picture/avi_records.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/picture/dv_records.h"
#include "imaging/picture/video_records.h"

namespace quorrin {

namespace {

// A file is walked by its top-level chunks' headers; a movie list by the headers of its first chunks.
constexpr int kMaxTopLevelChunks = 64;
constexpr int kMaxChunksInMovieList = 8;
// The header list holds the stream headers and a few texts, the INFO list a few texts; larger ones are not read.
constexpr std::uint64_t kMaxTextList = 1u << 20;
// What tells a DV frame: its header block and those up to the video auxiliary ones.
constexpr std::size_t kDvHeadBytes = 6 * 80;

std::uint32_t LittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

bool IsChunk(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

// One chunk: its id, where its contents start and how long they are (without the padding to an even size).
struct Chunk {
    std::uint8_t id[4] = {};
    std::uint8_t listType[4] = {};  // of a LIST: its type; else zero
    std::uint64_t contentStart = 0;
    std::uint64_t size = 0;
    std::uint64_t Next() const { return contentStart + size + (size & 1); }
};

bool ChunkAt(const ReadOnlyFile& file, std::uint64_t pos, std::uint64_t end, Chunk& chunk)
{
    std::vector<std::uint8_t> header;
    if (pos > end || end - pos < 8 || !file.Read(pos, std::min<std::uint64_t>(12, end - pos), header)) {
        return false;
    }
    chunk.size = LittleEndian32(&header[4]);
    if (chunk.size > end - pos - 8) {
        return false;
    }
    std::memcpy(chunk.id, header.data(), 4);
    std::memset(chunk.listType, 0, 4);
    if (IsChunk(header.data(), "LIST") && header.size() == 12 && chunk.size >= 4) {
        std::memcpy(chunk.listType, &header[8], 4);
    }
    chunk.contentStart = pos + 8;
    return true;
}

// The texts of a list's chunks (all its bytes after its type): the first IDIT and ICRD, up to their first NUL; of a
// header list, those of an INFO list in it too.
void ReadTexts(const std::vector<std::uint8_t>& bytes, std::string& idit, std::string& icrd, bool headerList)
{
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const std::uint32_t length = LittleEndian32(&bytes[at + 4]);
        if (length > bytes.size() - at - 8) {
            break;
        }
        const auto text = bytes.begin() + static_cast<std::ptrdiff_t>(at + 8);
        std::string* kept = IsChunk(&bytes[at], "IDIT") ? &idit : IsChunk(&bytes[at], "ICRD") ? &icrd : nullptr;
        if (kept != nullptr && kept->empty()) {
            kept->assign(text, std::find(text, text + length, std::uint8_t{0}));
        }
        if (headerList && IsChunk(&bytes[at], "LIST") && length >= 4 && IsChunk(&bytes[at + 8], "INFO")) {
            ReadTexts(std::vector<std::uint8_t>(text + 4, text + length), idit, icrd, false);
        }
        at += 8 + length + (length & 1);
    }
}

void AddDate(std::string_view text, VideoDateSource source, VideoRecords& records)
{
    RecordedDate date;
    if (!text.empty()) {
        ReadAviDate(text, date);
        date.source = source;
        records.dates.push_back(std::move(date));
    }
}

// The recording packs of the first frame of the movie list, when it is DV.
void ReadDvInMovieList(const ReadOnlyFile& file, const Chunk& movie, VideoRecords& records)
{
    const std::uint64_t end = movie.contentStart + movie.size;
    Chunk chunk;
    std::uint64_t pos = movie.contentStart + 4;
    for (int chunks = 0; chunks < kMaxChunksInMovieList && ChunkAt(file, pos, end, chunk);
         ++chunks, pos = chunk.Next()) {
        // A stream's data chunk: two digits of the stream's number, then its kind ("dc", "db", "__").
        if (chunk.id[0] < '0' || chunk.id[0] > '9' || chunk.id[1] < '0' || chunk.id[1] > '9') {
            continue;
        }
        // Its first blocks tell DV; only then is the rest of the frame read.
        std::vector<std::uint8_t> frame;
        RecordedDate date;
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size, kMaxDvBytes));
        if (file.Read(chunk.contentStart, std::min(size, kDvHeadBytes), frame) &&
            IsDvStream(frame.data(), frame.size()) && file.Read(chunk.contentStart, size, frame) &&
            ReadDvDate(frame.data(), frame.size(), date)) {
            records.dates.push_back(std::move(date));
        }
        return;
    }
}

}  // namespace

bool ReadAviRecords(const ReadOnlyFile& file, VideoRecords& records)
{
    std::vector<std::uint8_t> head;
    if (!file.Read(0, 12, head) || !IsChunk(&head[0], "RIFF") || !IsChunk(&head[8], "AVI ")) {
        return false;
    }
    records.kind = "AVI";
    std::string idit;
    std::string icrd;
    // The RIFF chunk's contents, as far as the file holds them.
    const std::uint64_t end = std::min<std::uint64_t>(file.Size(), 8 + std::uint64_t{LittleEndian32(&head[4])});
    Chunk chunk;
    std::vector<std::uint8_t> bytes;
    std::uint64_t pos = 12;
    for (int chunks = 0; chunks < kMaxTopLevelChunks && ChunkAt(file, pos, end, chunk); ++chunks, pos = chunk.Next()) {
        if (IsChunk(chunk.listType, "movi")) {
            ReadDvInMovieList(file, chunk, records);
        } else if ((IsChunk(chunk.listType, "hdrl") || IsChunk(chunk.listType, "INFO")) && chunk.size <= kMaxTextList &&
                   file.Read(chunk.contentStart + 4, static_cast<std::size_t>(chunk.size - 4), bytes)) {
            ReadTexts(bytes, idit, icrd, IsChunk(chunk.listType, "hdrl"));
        }
    }
    AddDate(idit, VideoDateSource::AviDate, records);
    AddDate(icrd, VideoDateSource::AviInfoDate, records);
    return true;
}

}  // namespace quorrin
