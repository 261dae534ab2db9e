#pragma once
// The dates a video keeps of its own recording, in the many ways containers write them, read into one shape: a wall
// time (with the zone where it says so) or a UTC instant. Every container's reader gives its dates in this shape, and
// RecordingOf (video_records.h) chooses among them.

#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/codes/video_recording.h"

namespace quorrin {

constexpr std::int64_t kSecondsPerDay = 86400;

// A date and time of the calendar, without a time zone.
struct WallTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

bool IsCalendarTime(const WallTime& t);
// Seconds since 1970-01-01 00:00 of the wall time read as UTC (proleptic Gregorian calendar).
std::int64_t SecondsOf(const WallTime& t);
// The UTC wall time of an instant (seconds since 1970-01-01 00:00 UTC); any 64-bit count.
WallTime WallTimeOf(std::int64_t seconds);
// "yyyy-MM-dd HH:mm:ss".
std::string TextOf(const WallTime& t);
// Two binary-coded decimal digits, as DV and AVCHD records write dates, in the bits `mask` leaves of `byte`; -1 when
// they are no digits.
int BcdValue(std::uint8_t byte, std::uint8_t mask = 0xFF);

// One date a record holds, as read.
struct RecordedDate {
    VideoDateSource source = VideoDateSource::None;
    std::string stored;  // the record as stored, for people: its text, or the instant a count stands for
    bool valid = false;  // the record holds a date of the calendar
    WallTime wall;       // the wall time as written; for a UTC record, its UTC time
    bool hasOffset = false;
    std::int64_t offsetSeconds = 0;  // the zone as written, east of UTC positive
    bool utc = false;                // the record holds a UTC instant rather than a wall time
};

// Each reads one way of writing a date into `date` (whose source the caller sets), `stored` keeping the text; false
// (date not valid) for a text of another shape or a time that is no time of the calendar. Surrounding blanks are
// allowed; anything else after the date is not.
//
// ISO 8601, as QuickTime keys, user data and XMP hold it: "2021-07-14T11:30:05+02:00", with or without seconds and
// fractions of a second, the zone as "Z", "+02", "+0200" or "+02:00", or none. With `dateOnly`, a date alone
// ("2021-07-14", as XMP allows) is one too, at 00:00:00.
bool ReadIsoDate(std::string_view text, RecordedDate& date, bool dateOnly = false);
// EXIF's "2021:07:14 11:30:05" (or with "-" or "/" in the date), as makers' records write it.
bool ReadExifDate(std::string_view text, RecordedDate& date);
// An AVI date: as C's asctime writes it, "Mon Jul 14 11:30:05 2021" (the day may be padded with a blank), else as
// EXIF or ISO 8601 ("2021-07-14T11:30:05+02:00", or a date alone, "2021-07-14", at 00:00:00, as AVI's ICRD often
// holds it).
bool ReadAviDate(std::string_view text, RecordedDate& date);
// A UTC instant, seconds since 1970-01-01 00:00 UTC: `stored` says "yyyy-MM-dd HH:mm:ss UTC".
void SetUtcInstant(std::int64_t seconds, RecordedDate& date);

// Whether a date is one a camera can have recorded by `now` (seconds since 1970 UTC): on 1970-01-02 or later (by
// its wall time, or its instant where the time is UTC), and at most a day after `now` (by its instant, where its zone
// is known or it is UTC; a wall time without a zone is within a day of its instant). A date that is not valid is not.
bool IsUsableDate(const RecordedDate& date, std::int64_t now);

}  // namespace quorrin
