/*
 * Turns the date texts and second counts of video records into one form, and converts between
 * calendar times and seconds since 1970. A text reader first resets the date, then parses the
 * trimmed text with small helpers that return false at the first mismatch, and lastly has the
 * result checked against the calendar. The helpers write straight into the wall time, so after a
 * failure its fields may be partly filled and only `valid` tells whether they count. The date's
 * source is left alone throughout.
 */
#include "imaging/picture/video_dates.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quorrin {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Reads exactly `count` decimal digits at `pos`.
bool Digits(std::string_view text, std::size_t& pos, std::size_t count, int& value)
{
    // The count is compared first because text.size() - count would wrap around for a shorter
    // text.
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

// Takes one character if it is among `oneOf`; otherwise the position stays, so callers can use
// this for optional characters as well as required ones.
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

bool CalendarDate(std::string_view text, std::size_t& pos, std::string_view separators, WallTime& t)
{
    return Digits(text, pos, 4, t.year) && Skip(text, pos, separators) && Digits(text, pos, 2, t.month) &&
           Skip(text, pos, separators) && Digits(text, pos, 2, t.day);
}

// "HH:mm:ss" at `pos`.
bool TimeOfDay(std::string_view text, std::size_t& pos, WallTime& t)
{
    return Digits(text, pos, 2, t.hour) && Skip(text, pos, ":") && Digits(text, pos, 2, t.minute) &&
           Skip(text, pos, ":") && Digits(text, pos, 2, t.second);
}

// "yyyy-MM-dd HH:mm:ss" at `pos`, the date's pieces parted by any of `separators` and the time by a "T" or a blank.
bool DateAndTime(std::string_view text, std::size_t& pos, std::string_view separators, WallTime& t)
{
    return CalendarDate(text, pos, separators, t) && Skip(text, pos, "T ") && TimeOfDay(text, pos, t);
}

// A zone at `pos` up to the end of the text: "Z", "+02", "+0200", "+02:00" (or none: no offset).
bool Zone(std::string_view text, std::size_t pos, RecordedDate& date)
{
    if (pos == text.size()) {
        return true;
    }
    if (Skip(text, pos, "Z")) {
        date.hasOffset = true;
        return pos == text.size();
    }
    // The sign is looked at before Skip moves past it; the end of the text was handled above, so
    // the index is in range.
    const bool negative = text[pos] == '-';
    int hours = 0;
    int minutes = 0;
    if (!Skip(text, pos, "+-") || !Digits(text, pos, 2, hours) || hours > 23) {
        return false;
    }
    // With or without the colon, two digits of minutes must end the text: "-0330" gives -(3 * 3600
    // + 30 * 60) = -12600 seconds, while "+02:" fails.
    if (pos < text.size()) {
        Skip(text, pos, ":");
        if (!Digits(text, pos, 2, minutes) || minutes > 59 || pos != text.size()) {
            return false;
        }
    }
    date.hasOffset = true;
    date.offsetSeconds = (negative ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

// The last step of the text readers: the shape must have been read and the numbers must form a
// calendar time, so 2021-02-30 fails here. A rejected date loses its zone but keeps its stored
// text.
bool Finish(RecordedDate& date, bool read)
{
    date.valid = read && IsCalendarTime(date.wall);
    if (!date.valid) {
        date.hasOffset = false;
        date.offsetSeconds = 0;
    }
    return date.valid;
}

// Clears what an earlier attempt left, since ReadAviDate tries several readers on one date. The
// zeroed time also supplies the parts a text may leave out, such as the seconds.
void Start(std::string_view text, RecordedDate& date)
{
    date.stored = std::string(text);
    date.valid = false;
    date.wall = {};
    date.hasOffset = false;
    date.offsetSeconds = 0;
    date.utc = false;
}

// Setting bit 0x20 makes an ASCII capital small, so case does not matter: 'J' (0x4A) becomes 'j'
// (0x6A). An unknown name gives 0, which IsCalendarTime later rejects.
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

// "Mon Jul 14 11:30:05 2021": weekday, month, day, time and year, parted by blanks.
bool AsctimeDate(std::string_view text, WallTime& t)
{
    std::array<std::string_view, 5> words;
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = std::min(text.find_first_of(" \t", pos), text.size());
        // Empty pieces between two blanks are skipped, so a day padded with a blank is still the
        // third word.
        if (end > pos) {
            if (count == words.size()) {
                return false;
            }
            words[count++] = text.substr(pos, end - pos);
        }
        pos = end + 1;
    }
    if (count != words.size()) {
        return false;
    }
    const std::string_view day = words[2];
    const std::string_view time = words[3];
    std::size_t atDay = 0;
    std::size_t atTime = 0;
    std::size_t atYear = 0;
    t.month = MonthNumber(words[1]);
    // The length checks make each number fill its whole word. The weekday is not compared with the
    // date.
    return !day.empty() && day.size() <= 2 && Digits(day, atDay, day.size(), t.day) && time.size() == 8 &&
           TimeOfDay(time, atTime, t) && words[4].size() == 4 && Digits(words[4], atYear, 4, t.year);
}

}  // namespace

bool IsCalendarTime(const WallTime& t)
{
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table. Year 0 is refused, so a default WallTime
    // is no calendar time.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 59) {
        return false;
    }
    const int days = kDaysInMonth[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
    return t.day <= days;
}

// Years are counted from March, which puts the leap day last, in eras of 400 years (146097 days).
// For 1970-01-01 the year is 1969, the era 4, the year of the era 369, the day of the year 306 and
// the day of the era 135080: 4 * 146097 + 135080 - 719468 = 0.
std::int64_t SecondsOf(const WallTime& t)
{
    const std::int64_t year = t.month <= 2 ? t.year - 1 : t.year;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (t.month > 2 ? t.month - 3 : t.month + 9) + 2) / 5 + t.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * 146097 + dayOfEra - 719468;
    return days * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
}

WallTime WallTimeOf(std::int64_t seconds)
{
    // Days from the civil date, run backwards; years far outside the calendar come out as no calendar time.
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t rest = seconds % kSecondsPerDay;
    // Before 1970 the remainder can be negative; borrowing a day brings it into 0 to 86399. So -1
    // becomes day -1 at 23:59:59, which is 1969-12-31.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    // The limit keeps the year, about 2.7 million at most, well within an int.
    if (days > 1000000000 || days < -1000000000) {
        return {};
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // The corrections take out leap days, so that the last day of a leap year does not start a new
    // one: day 1460 gives (1460 - 1) / 365 = 3, not 4.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    WallTime t;
    t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    // Index 0 is March; 10 and 11 are January and February, which belong to the next calendar
    // year.
    t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

std::string TextOf(const WallTime& t)
{
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// With mask 0x3F, 0xD9 becomes 0x19 and gives 19; 0x1A gives -1, as its low digit is 10.
int BcdValue(std::uint8_t byte, std::uint8_t mask)
{
    const int value = byte & mask;
    return (value >> 4) > 9 || (value & 0x0F) > 9 ? -1 : (value >> 4) * 10 + (value & 0x0F);
}

bool ReadIsoDate(std::string_view text, RecordedDate& date, bool dateOnly)
{
    Start(text, date);
    text = Trimmed(text);
    std::size_t pos = 0;
    if (!CalendarDate(text, pos, "-", date.wall)) {
        return Finish(date, false);
    }
    if (dateOnly && pos == text.size()) {
        return Finish(date, true);
    }
    // The seconds may be left out, as XMP allows.
    if (!Skip(text, pos, "T ") || !Digits(text, pos, 2, date.wall.hour) || !Skip(text, pos, ":") ||
        !Digits(text, pos, 2, date.wall.minute)) {
        return Finish(date, false);
    }
    if (Skip(text, pos, ":") && !Digits(text, pos, 2, date.wall.second)) {
        return Finish(date, false);
    }
    // A fraction needs at least one digit and is dropped, not rounded: "11:30:05.250+02:00" keeps
    // second 5 and leaves "+02:00" to Zone.
    if (Skip(text, pos, ".,")) {
        const std::size_t digits = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            ++pos;
        }
        if (pos == digits) {
            return Finish(date, false);
        }
    }
    return Finish(date, Zone(text, pos, date));
}

bool ReadExifDate(std::string_view text, RecordedDate& date)
{
    Start(text, date);
    text = Trimmed(text);
    std::size_t pos = 0;
    return Finish(date, DateAndTime(text, pos, ":-/", date.wall) && pos == text.size());
}

bool ReadAviDate(std::string_view text, RecordedDate& date)
{
    Start(text, date);
    const std::string_view trimmed = Trimmed(text);
    if (AsctimeDate(trimmed, date.wall)) {
        return Finish(date, true);
    }
    // Each reader resets the date and gets the untrimmed text, so nothing of the failed attempt
    // remains.
    if (ReadExifDate(text, date) || ReadIsoDate(text, date, true)) {
        return true;
    }
    return false;
}

void SetUtcInstant(std::int64_t seconds, RecordedDate& date)
{
    date.wall = WallTimeOf(seconds);
    // Later years are refused so that the text keeps a four-digit year; `stored` then shows the
    // bare count.
    date.valid = IsCalendarTime(date.wall) && date.wall.year <= 9999;
    date.utc = true;
    date.hasOffset = false;
    date.offsetSeconds = 0;
    date.stored = date.valid ? TextOf(date.wall) + " UTC" : std::to_string(seconds) + " s after 1970 (UTC)";
}

bool IsUsableDate(const RecordedDate& date, std::int64_t now)
{
    if (!date.valid) {
        return false;
    }
    const std::int64_t wall = SecondsOf(date.wall);
    // Without a known zone the offset is 0 and the wall time stands in for the instant; 11:30:05
    // at +02:00 is 09:30:05 UTC.
    const std::int64_t instant = wall - date.offsetSeconds;
    return wall >= kSecondsPerDay && (date.utc ? instant >= kSecondsPerDay : true) && instant <= now + kSecondsPerDay;
}

}  // namespace quorrin
