/*
 * Finds out which container a video file is and reduces its records to one recording date and
 * model. The container readers are tried in a fixed order, and the first that recognises the file
 * fills the records, even if it finds no date in them. Dates that cannot be parsed are kept as
 * invalid entries, so that choosing happens in one later step. That step ranks the dates by
 * source, takes the first usable one and reports the others along with it.
 */
#include "imaging/picture/video_records.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "imaging/picture/avi_records.h"
#include "imaging/picture/dv_records.h"
#include "imaging/picture/matroska_records.h"
#include "imaging/picture/transport_stream_records.h"
#include "platform/local_time.h"

namespace quorrin {

namespace {

// Seconds from the movie header's epoch, 1904-01-01 00:00 UTC, to 1970-01-01 00:00 UTC.
constexpr std::int64_t kMovieEpoch = 2082844800;

// Old QuickTime files start without a file-type box, with one of these.
bool StartsLikeQuickTime(const ReadOnlyFile& file)
{
    // A box starts with a 4-byte size, so its type is in bytes 4 to 7.
    std::vector<std::uint8_t> header;
    if (!file.Read(0, 8, header)) {
        return false;
    }
    for (const char* type : {"moov", "mdat", "wide", "free", "skip", "pnot"}) {
        if (std::memcmp(&header[4], type, 4) == 0) {
            return true;
        }
    }
    return false;
}

const char* KindOf(const BoxType& majorBrand)
{
    if (majorBrand == BoxType{'q', 't', ' ', ' '}) {
        return "MOV";
    }
    if (majorBrand[0] == '3' && majorBrand[1] == 'g') {
        return "3GP";  // 3gp4, 3gp5, 3g2a...
    }
    return "MP4";
}

// The reader's result is not needed: a text that is no date is added too, with `valid` false, so
// that RecordingOf can still list it. An empty text adds nothing.
void AddText(const std::string& text, VideoDateSource source, bool (*read)(std::string_view, RecordedDate&),
             std::vector<RecordedDate>& dates)
{
    if (text.empty()) {
        return;
    }
    RecordedDate date;
    read(text, date);
    date.source = source;
    date.stored = text;
    dates.push_back(std::move(date));
}

// These wrappers give the readers the two-parameter signature AddText takes, as a function pointer
// carries no default argument.
bool ReadIsoDateTime(std::string_view text, RecordedDate& date) { return ReadIsoDate(text, date); }
bool ReadXmpDate(std::string_view text, RecordedDate& date) { return ReadIsoDate(text, date, true); }
bool ReadMakerDate(std::string_view text, RecordedDate& date)
{
    return ReadExifDate(text, date) || ReadIsoDate(text, date);
}

// The dates and model of a movie box's records.
void AddMovieRecords(VideoRecords& records)
{
    const MovieRecords& movie = records.movie;
    AddText(movie.creationDate, VideoDateSource::CreationDate, ReadIsoDateTime, records.dates);
    AddText(movie.makerDate, VideoDateSource::MakerRecord, ReadMakerDate, records.dates);
    AddText(movie.xmpDate, VideoDateSource::XmpDate, ReadXmpDate, records.dates);
    AddText(movie.userDataDate, VideoDateSource::UserDataDate, ReadIsoDateTime, records.dates);
    if (movie.hasCreationTime) {
        RecordedDate date;
        // A count past what 64 bits of seconds from 1970 hold is no date.
        if (movie.creationTime <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - kMovieEpoch)) {
            // For example, 3709107005 - 2082844800 = 1626262205, which is 2021-07-14 11:30:05 UTC.
            // The check above keeps both the cast and the subtraction in range.
            SetUtcInstant(static_cast<std::int64_t>(movie.creationTime) - kMovieEpoch, date);
        } else {
            date.stored = std::to_string(movie.creationTime) + " s after 1904 (UTC)";
        }
        date.source = VideoDateSource::MovieHeader;
        if (movie.cameraMaker && date.valid) {
            // With `utc` off, RecordingOf takes the time as it stands instead of converting it to
            // local time.
            date.utc = false;  // the camera's wall time
            date.stored = TextOf(date.wall);
        }
        records.dates.push_back(std::move(date));
    }
    // The first model that is not empty wins; the maker's is taken last, even when empty.
    records.model = !movie.keyModel.empty()        ? movie.keyModel
                    : !movie.userDataModel.empty() ? movie.userDataModel
                                                   : movie.makerModel;
}

bool ReadMovieFile(const ReadOnlyFile& file, VideoRecords& records)
{
    const std::vector<BoxType> brands = ReadBrands(file);
    if (brands.empty()) {
        // Without a file-type box, only a movie box tells an old QuickTime file.
        if (!StartsLikeQuickTime(file) || !ReadMovieRecords(file, records.movie)) {
            return false;
        }
        records.kind = "MOV";
    } else {
        // A still picture can share this box format; returning false leaves the file to the other
        // readers.
        if (NamesStillPicture(brands)) {
            return false;
        }
        // A video cut off before its movie box (or within it) is still one, without records.
        records.kind = KindOf(brands.front());
        ReadMovieRecords(file, records.movie);
    }
    AddMovieRecords(records);
    return true;
}

bool ReadDvFile(const ReadOnlyFile& file, VideoRecords& records)
{
    // Its first blocks tell DV; only then is the rest of the frame read.
    std::vector<std::uint8_t> bytes;
    if (!file.Read(0, std::min<std::uint64_t>(file.Size(), 6 * 80), bytes) || !IsDvStream(bytes.data(), bytes.size()) ||
        !file.Read(0, std::min<std::uint64_t>(file.Size(), kMaxDvBytes), bytes)) {
        return false;
    }
    records.kind = "DV";
    RecordedDate date;
    // A DV stream without a readable date is still recognised, just with no date added.
    if (ReadDvDate(bytes.data(), bytes.size(), date)) {
        records.dates.push_back(std::move(date));
    }
    return true;
}

}  // namespace

bool ReadVideoRecords(const ReadOnlyFile& file, VideoRecords& records)
{
    for (const auto read :
         {ReadMovieFile, ReadAviRecords, ReadMatroskaRecords, ReadTransportStreamRecords, ReadDvFile}) {
        // A reader that fails may have filled in part of the records, so each one starts from
        // empty records.
        records = {};
        if (read(file, records)) {
            return true;
        }
    }
    records = {};
    return false;
}

VideoRecording RecordingOf(const VideoRecords& records, std::int64_t now)
{
    VideoRecording recording;
    recording.kind = records.kind;
    recording.model = records.model;
    std::vector<RecordedDate> dates = records.dates;
    // The order of the VideoDateSource values is the order of preference; the stable sort keeps
    // dates of the same source in the order they were read.
    std::stable_sort(dates.begin(), dates.end(),
                     [](const RecordedDate& a, const RecordedDate& b) { return a.source < b.source; });
    for (const RecordedDate& date : dates) {
        FoundVideoDate found;
        found.source = date.source;
        found.stored = date.stored;
        found.localClock = date.utc;
        if (IsUsableDate(date, now)) {
            if (!date.utc) {
                found.date = TextOf(date.wall);
            } else if (!LocalTimeText(SecondsOf(date.wall), found.date)) {
                found.date.clear();
            }
        }
        // The first usable date is the answer and moves to the front; the others keep their order.
        // If the first of three is unusable and the second is chosen, the list reads second,
        // first, third. The date and source are copied before `found` is moved from.
        if (!found.date.empty() && recording.date.empty()) {
            recording.date = found.date;
            recording.dateSource = found.source;
            recording.found.insert(recording.found.begin(), std::move(found));
        } else {
            recording.found.push_back(std::move(found));
        }
    }
    return recording;
}

}  // namespace quorrin
