#pragma once
// Which EXIF dates filing goes by. A picture's DateTimeOriginal names the folders and the file, so only a date that
// cameras write as they should is taken: a blank date ("    :  :     :  :  "), a damaged one or one of another shape
// would make folders such as "-  -" and names that are no date at all. Such a picture goes by its file times instead.
// Texts only: nothing here looks at the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorrin {

// The date-time of a DateTimeOriginal (its bytes up to the first NUL) as "yyyy-MM-dd HH:mm:ss", or "" when filing
// cannot go by it. Usable is a value that, once the blanks and control characters at its ends are gone, is exactly
// "yyyy:MM:dd HH:mm:ss" (or "yyyy-MM-dd HH:mm:ss", which some programs write) in ASCII digits that make a real date
// and time: a year from 0001, a month from 01 to 12, a day that the month has (29 February in leap years only), an
// hour from 00 to 23, minutes and seconds from 00 to 59. Anything inside the value that is not of this shape (a
// control character, a "/", a byte above 0x7F) makes it unusable; so does the zero date "0000:00:00 00:00:00".
std::string UsableExifDate(std::string_view dateTaken);

// The date text that versions before this rule filed a picture by (the shape aside, they took any value): the value
// without its control characters, its first two colons turned into "-", without blanks at its ends, and "" for a
// value that holds "0000-00-00". Only for recognising the copies those versions filed under dates that are not usable
// now; never for filing.
std::string EarlierExifDateText(std::string_view dateTaken);

// The seconds from 0001-01-01 00:00:00 to a date-time "yyyy-MM-dd HH:mm:ss" (the text UsableExifDate gives, or a
// file time or video date of that shape), on a calendar without time zones; nothing for a text of another shape or
// no real date-time. For telling how far apart two dates lie.
std::optional<std::int64_t> DateTimeSeconds(std::string_view dateTime);

}  // namespace quorrin
