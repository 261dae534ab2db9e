#include "imaging/picture/video_records.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/local_time.h"

namespace quorrin {

namespace {

constexpr std::int64_t kDay = 86400;
// Seconds from the movie header's epoch, 1904-01-01 00:00 UTC, to 1970-01-01 00:00 UTC.
constexpr std::uint64_t kMovieEpoch = 2082844800;
// An AVI file begins with its header list; a file that needs more chunks to reach it is not one.
constexpr int kMaxChunksBeforeHeaderList = 64;
// The header list holds the stream headers and a few texts; a larger one is not read.
constexpr std::uint64_t kMaxHeaderList = 1u << 20;

std::uint32_t LittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

bool IsChunk(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

// A wall-clock date and time as written, without a time zone.
struct WallTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsCalendarTime(const WallTime& t)
{
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59) {
        return false;
    }
    const int days = kDaysInMonth[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
    return t.day <= days;
}

// Seconds since 1970-01-01 00:00 of the wall time read as UTC (days from the civil date, proleptic Gregorian).
std::int64_t SecondsOf(const WallTime& t)
{
    const std::int64_t year = t.month <= 2 ? t.year - 1 : t.year;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (t.month > 2 ? t.month - 3 : t.month + 9) + 2) / 5 + t.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * 146097 + dayOfEra - 719468;
    return days * kDay + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string TextOf(const WallTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// Reads exactly `count` decimal digits at `pos`.
bool Digits(std::string_view text, std::size_t& pos, std::size_t count, int& value)
{
    if (count > text.size() || pos > text.size() - count) {
        return false;
    }
    value = 0;
    for (std::size_t end = pos + count; pos < end; ++pos) {
        if (text[pos] < '0' || text[pos] > '9') {
            return false;
        }
        value = value * 10 + (text[pos] - '0');
    }
    return true;
}

bool Skip(std::string_view text, std::size_t& pos, std::string_view oneOf)
{
    if (pos < text.size() && oneOf.find(text[pos]) != std::string_view::npos) {
        ++pos;
        return true;
    }
    return false;
}

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// "yyyy-MM-dd HH:mm:ss" at `pos`, the date's pieces parted by any of `dateSeparators` and the time by a "T" or a blank.
bool DateAndTime(std::string_view text, std::size_t& pos, std::string_view dateSeparators, WallTime& t)
{
    return Digits(text, pos, 4, t.year) && Skip(text, pos, dateSeparators) && Digits(text, pos, 2, t.month) &&
           Skip(text, pos, dateSeparators) && Digits(text, pos, 2, t.day) && Skip(text, pos, "T ") &&
           Digits(text, pos, 2, t.hour) && Skip(text, pos, ":") && Digits(text, pos, 2, t.minute) &&
           Skip(text, pos, ":") && Digits(text, pos, 2, t.second) && IsCalendarTime(t);
}

// An ISO 8601 date and time with seconds, as QuickTime's creation date holds it: "2021-07-14T11:30:05+0200", with or
// without fractions of a second, the offset as "Z", "+02", "+0200" or "+02:00", or none (0 then).
bool ParseIsoDate(std::string_view text, WallTime& t, std::int64_t& offsetSeconds)
{
    text = Trimmed(text);
    std::size_t pos = 0;
    if (!DateAndTime(text, pos, "-", t)) {
        return false;
    }
    if (Skip(text, pos, ".,")) {
        const std::size_t digits = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            ++pos;
        }
        if (pos == digits) {
            return false;
        }
    }
    offsetSeconds = 0;
    if (pos == text.size() || (Skip(text, pos, "Z") && pos == text.size())) {
        return true;
    }
    const bool negative = pos < text.size() && text[pos] == '-';
    int hours = 0;
    int minutes = 0;
    if (!Skip(text, pos, "+-") || !Digits(text, pos, 2, hours) || hours > 23) {
        return false;
    }
    if (pos < text.size()) {
        Skip(text, pos, ":");
        if (!Digits(text, pos, 2, minutes) || minutes > 59 || pos != text.size()) {
            return false;
        }
    }
    offsetSeconds = (negative ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

int MonthNumber(std::string_view name)
{
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int m = 0; m < 12 && name.size() == 3; ++m) {
        if ((name[0] | 0x20) == kMonths[m][0] && (name[1] | 0x20) == kMonths[m][1] &&
            (name[2] | 0x20) == kMonths[m][2]) {
            return m + 1;
        }
    }
    return 0;
}

// An AVI date: as C's asctime writes it, "Mon Jul 14 11:30:05 2021" (the day may be padded with a blank), or as EXIF
// writes a date, "2021:07:14 11:30:05" (or with "-" or "/" in the date).
bool ParseAviDate(std::string_view text, WallTime& t)
{
    text = Trimmed(text);
    std::size_t pos = 0;
    if (DateAndTime(text, pos, ":-/", t)) {
        return pos == text.size();
    }
    // Weekday, month, day, time and year, parted by blanks.
    std::array<std::string_view, 5> words;
    std::size_t count = 0;
    for (pos = 0; pos < text.size();) {
        const std::size_t end = std::min(text.find_first_of(" \t", pos), text.size());
        if (end > pos) {
            if (count == words.size()) {
                return false;
            }
            words[count++] = text.substr(pos, end - pos);
        }
        pos = end + 1;
    }
    const std::string_view day = words[2];
    const std::string_view time = words[3];
    std::size_t atDay = 0;
    std::size_t atTime = 0;
    std::size_t atYear = 0;
    t.month = MonthNumber(words[1]);
    return count == words.size() && day.size() <= 2 && Digits(day, atDay, day.size(), t.day) && time.size() == 8 &&
           Digits(time, atTime, 2, t.hour) && Skip(time, atTime, ":") && Digits(time, atTime, 2, t.minute) &&
           Skip(time, atTime, ":") && Digits(time, atTime, 2, t.second) && words[4].size() == 4 &&
           Digits(words[4], atYear, 4, t.year) && IsCalendarTime(t);
}

// Whether a date is one a camera can have recorded by `now`: on 1970-01-02 or later (by its wall time, or its instant
// where the time is UTC), and at most a day after `now` (by its instant, where its offset is known; a wall time
// without one is within a day of its instant).
bool IsUsable(std::int64_t wallSeconds, std::int64_t instant, std::int64_t now)
{
    return wallSeconds >= kDay && instant <= now + kDay;
}

bool IsUsableMovieTime(std::uint64_t time, std::int64_t now)
{
    return now >= 0 && time >= kMovieEpoch + kDay && time - kMovieEpoch <= static_cast<std::uint64_t>(now + kDay);
}

bool IsAviFile(const std::vector<std::uint8_t>& head)
{
    return head.size() >= 12 && IsChunk(&head[0], "RIFF") && IsChunk(&head[8], "AVI ");
}

// The IDIT text of an AVI file's header list (the date it was recorded); empty when there is none.
std::string ReadAviDate(const ReadOnlyFile& file)
{
    std::vector<std::uint8_t> bytes;
    std::uint64_t pos = 12;
    for (int chunks = 0; chunks < kMaxChunksBeforeHeaderList && file.Size() - pos >= 12; ++chunks) {
        if (!file.Read(pos, 12, bytes)) {
            break;
        }
        // Chunk id, size (without these 8 bytes), contents padded to an even size; a list starts with its type.
        const std::uint64_t size = LittleEndian32(&bytes[4]);
        if (size > file.Size() - pos - 8) {
            break;
        }
        if (IsChunk(&bytes[0], "LIST") && IsChunk(&bytes[8], "hdrl")) {
            if (size < 4 || size > kMaxHeaderList || !file.Read(pos + 12, static_cast<std::size_t>(size - 4), bytes)) {
                break;
            }
            for (std::size_t at = 0; at + 8 <= bytes.size();) {
                const std::uint32_t length = LittleEndian32(&bytes[at + 4]);
                if (length > bytes.size() - at - 8) {
                    break;
                }
                if (IsChunk(&bytes[at], "IDIT")) {
                    const auto text = bytes.begin() + static_cast<std::ptrdiff_t>(at + 8);
                    return std::string(text, std::find(text, text + length, std::uint8_t{0}));
                }
                at += 8 + length + (length & 1);
            }
            break;
        }
        pos += 8 + size + (size & 1);
        if (pos > file.Size()) {
            break;
        }
    }
    return {};
}

// Old QuickTime files start without a file-type box, with one of these.
bool StartsLikeQuickTime(const ReadOnlyFile& file)
{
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

}  // namespace

bool ReadVideoRecords(const ReadOnlyFile& file, VideoRecords& records)
{
    records = {};
    std::vector<std::uint8_t> head;
    if (file.Read(0, 12, head) && IsAviFile(head)) {
        records.kind = "AVI";
        records.aviDate = ReadAviDate(file);
        return true;
    }
    const std::vector<BoxType> brands = ReadBrands(file);
    if (brands.empty()) {
        // Without a file-type box, only a movie box tells an old QuickTime file.
        if (!StartsLikeQuickTime(file) || !ReadMovieRecords(file, records.movie)) {
            return false;
        }
        records.kind = "MOV";
        return true;
    }
    if (NamesStillPicture(brands)) {
        return false;
    }
    // A video cut off before its movie box (or within it) is still one, without records.
    records.kind = KindOf(brands.front());
    ReadMovieRecords(file, records.movie);
    return true;
}

VideoRecording RecordingOf(const VideoRecords& records, std::int64_t now)
{
    VideoRecording recording;
    recording.kind = records.kind;
    const MovieRecords& movie = records.movie;
    recording.model = !movie.keyModel.empty() ? movie.keyModel : movie.userDataModel;
    WallTime wall;
    std::int64_t offset = 0;
    if (ParseIsoDate(movie.creationDate, wall, offset) && IsUsable(SecondsOf(wall), SecondsOf(wall) - offset, now)) {
        recording.date = TextOf(wall);
        recording.dateSource = VideoDateSource::CreationDate;
    } else if (movie.hasCreationTime && IsUsableMovieTime(movie.creationTime, now) &&
               LocalTimeText(static_cast<std::int64_t>(movie.creationTime - kMovieEpoch), recording.date)) {
        recording.dateSource = VideoDateSource::MovieHeader;
    } else if (ParseAviDate(records.aviDate, wall) && IsUsable(SecondsOf(wall), SecondsOf(wall), now)) {
        recording.date = TextOf(wall);
        recording.dateSource = VideoDateSource::AviDate;
    }
    return recording;
}

}  // namespace quorrin
