#include "organiser/exif_date_rule.h"

#include "organiser/text_edits.h"
#include "text/code_page.h"

namespace quorrin {
namespace {

// A blank, or a control character: what cameras and programs leave around a value (padding, a line feed).
bool IsEdgeByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number the ASCII digits text[at, at + count) make; -1 where one of them is no digit.
int NumberAt(std::string_view text, std::size_t at, std::size_t count)
{
    int number = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) {
            return -1;
        }
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

struct DateTimeFields {
    int year, month, day, hour, minute, second;
};

// The fields of "yyyy?MM?dd HH:mm:ss" where both "?" are dateBreak, when they make a real date and time.
std::optional<DateTimeFields> FieldsOf(std::string_view text, char dateBreak)
{
    constexpr std::size_t kLength = 19;  // "yyyy-MM-dd HH:mm:ss"
    if (text.size() != kLength || text[4] != dateBreak || text[7] != dateBreak || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    const DateTimeFields fields{NumberAt(text, 0, 4),  NumberAt(text, 5, 2),  NumberAt(text, 8, 2),
                                NumberAt(text, 11, 2), NumberAt(text, 14, 2), NumberAt(text, 17, 2)};
    if (fields.year < 1 || fields.month < 1 || fields.month > 12 || fields.day < 1 ||
        fields.day > DaysInMonth(fields.year, fields.month) || fields.hour < 0 || fields.hour > 23 ||
        fields.minute < 0 || fields.minute > 59 || fields.second < 0 || fields.second > 59) {
        return std::nullopt;
    }
    return fields;
}

// Days from 0001-01-01 to the date, on the proleptic Gregorian calendar.
std::int64_t DayCount(const DateTimeFields& f)
{
    const std::int64_t years = f.year - 1;
    std::int64_t days = years * 365 + years / 4 - years / 100 + years / 400;
    for (int month = 1; month < f.month; ++month) {
        days += DaysInMonth(f.year, month);
    }
    return days + f.day - 1;
}

// Removes every single-byte character below 0x20 and 0x7F (whole characters only, so no byte of a
// multi-byte character is touched).
std::string WithoutControlCharacters(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = CodePage::CharLength(text, pos);
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (length != 1 || (byte >= 0x20 && byte != 0x7F)) {
            result.append(text.substr(pos, length));
        }
        pos += length;
    }
    return result;
}

}  // namespace

std::string UsableExifDate(std::string_view dateTaken)
{
    while (!dateTaken.empty() && IsEdgeByte(dateTaken.front())) {
        dateTaken.remove_prefix(1);
    }
    while (!dateTaken.empty() && IsEdgeByte(dateTaken.back())) {
        dateTaken.remove_suffix(1);
    }
    if (!FieldsOf(dateTaken, ':') && !FieldsOf(dateTaken, '-')) {
        return {};
    }
    std::string date(dateTaken);
    date[4] = '-';
    date[7] = '-';
    return date;
}

std::string EarlierExifDateText(std::string_view dateTaken)
{
    std::string text = WithoutControlCharacters(dateTaken);
    // Only the first two colons, wherever they are: later ones belong to the time.
    int replaced = 0;
    for (char& c : text) {
        if (replaced == 2) {
            break;
        }
        if (c == ':') {
            c = '-';
            ++replaced;
        }
    }
    text = Trim(text);
    if (text.find("0000-00-00") != std::string::npos) {
        text.clear();
    }
    return text;
}

std::optional<std::int64_t> DateTimeSeconds(std::string_view dateTime)
{
    const auto fields = FieldsOf(dateTime, '-');
    if (!fields) {
        return std::nullopt;
    }
    return ((DayCount(*fields) * 24 + fields->hour) * 60 + fields->minute) * 60 + fields->second;
}

}  // namespace quorrin
