// Which EXIF date texts filing goes by, as texts: no test here reads or writes a file.
#include "organiser/exif_date_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrin {
namespace {

// The accepted shape is nineteen characters, date and time parted by one space, with colons or
// dashes throughout the date. Blanks and control characters such as tab or DEL are dropped around
// it, but inside it they make the text unusable. What passes comes back with dashes in the date;
// anything else gives the empty text.
TEST(UsableExifDate, TakesOnlyARealDateAndTimeOfTheCamerasShape)
{
    struct Case {
        const char* what;
        std::string dateTaken;
        std::string date;  // "" where the file goes by its file times
    };
    // Limits are tried from both sides: 23:59:59 passes, hour 24 and second 60 do not; 2000 is a
    // leap year as a multiple of 400, 1900 is not. Literals are split after a hex escape where a
    // digit follows, since "\x80" joined to "13" would be read as one escape.
    const std::vector<Case> cases = {
        {"as cameras write it", "2019:05:04 13:02:11", "2019-05-04 13:02:11"},
        {"padded with blanks", "  2019:05:04 13:02:11    ", "2019-05-04 13:02:11"},
        {"a line feed, a tab, a carriage return and DEL at its ends", "\t2019:05:04 13:02:11\r\n\x7F",
         "2019-05-04 13:02:11"},
        {"dashes in the date, as some programs write it", "2019-05-04 13:02:11", "2019-05-04 13:02:11"},
        {"the earliest day", "0001:01:01 00:00:00", "0001-01-01 00:00:00"},
        {"the last second of a year", "2019:12:31 23:59:59", "2019-12-31 23:59:59"},
        {"29 February of a leap year", "2020:02:29 10:00:00", "2020-02-29 10:00:00"},
        {"29 February of a leap century", "2000:02:29 10:00:00", "2000-02-29 10:00:00"},
        // Unusable: the file goes by its file times.
        {"empty", "", ""},
        {"blank", "                   ", ""},
        {"spaces and colons (FujiFilm DX-5)", "    :  :     :  :  ", ""},
        {"colons alone", "::: ::", ""},
        {"the zero date", "0000:00:00 00:00:00", ""},
        {"a zero date part", "2019 0000:00:00", ""},
        {"slashes", "2019/05/04 13:02:11", ""},
        {"a slash alone", "2019/05/04", ""},
        {"month 13, day 40, hour 25, minute 61", "2019:13:40 25:61:00", ""},
        {"day 40 alone", "2019:05:40 13:02:11", ""},
        {"hour 24", "2019:05:04 24:00:00", ""},
        {"second 60", "2019:05:04 13:02:60", ""},
        {"29 February of a common year", "2019:02:29 10:00:00", ""},
        {"29 February of a common century", "1900:02:29 10:00:00", ""},
        {"31 April", "2019:04:31 10:00:00", ""},
        {"month 00", "2019:00:10 10:00:00", ""},
        {"day 00", "2019:05:00 10:00:00", ""},
        {"a byte above 0x7F in the month (a damaged date)", "2005:0\x9e:17 10:24:13", ""},
        {"a character of several bytes between date and time",
         "2019:05:04\xE3\x80\x80"
         "13:02:11",
         ""},
        {"full-width digits",
         "\xEF\xBC\x92"
         "019:05:04 13:02:11",
         ""},
        {"a control character inside the time", "2004:06:21 2\x06:37:53", ""},
        {"a control character inside a field", "2019:05:04 13\x06:02:11", ""},
        {"a time cut short", "2019:05:04 13:02\n\n\n", ""},
        {"a date alone", "2019:05:04", ""},
        {"a digit alone (the rest after a NUL)", "6", ""},
        {"mixed separators in the date", "2019:05-04 13:02:11", ""},
        {"dashes in the time", "2019:05:04 13-02-11", ""},
        {"an ISO T between date and time", "2019-05-04T13:02:11", ""},
        {"fractions of a second", "2019:05:04 13:02:11.50", ""},
        {"a zone", "2019:05:04 13:02:11+02:00", ""},
        {"two spaces between date and time", "2019:05:04  13:02:11", ""},
        {"a sign in a field", "2019:+5:04 13:02:11", ""},
        {"a path that climbs", "../../../../tmp/x", ""},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ goes on to the next row after a failure, so the row's name has to be in the
        // output: dateTaken may be blank or unprintable.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UsableExifDate(c.dateTaken), c.date);
    }
}

// What versions before the rule filed by: the recognition of their copies rests on it.
TEST(EarlierExifDateText, IsTheTextEarlierVersionsFiledBy)
{
    EXPECT_EQ(EarlierExifDateText("2019:05:04 13:02:11"), "2019-05-04 13:02:11");
    // The first two colons turn into dashes whatever stands around them, and only the outer blanks
    // go. UsableExifDate gives "" for this same text, so neither function can stand in for the
    // other.
    EXPECT_EQ(EarlierExifDateText("    :  :     :  :  "), "-  -     :  :");
    // The control character is dropped and its neighbours close up, which leaves an hour of one
    // digit. UsableExifDate refuses this text.
    EXPECT_EQ(EarlierExifDateText("2004:06:21 2\x06:37:53"), "2004-06-21 2:37:53");
    EXPECT_EQ(EarlierExifDateText("0000:00:00 00:00:00"), "");
}

// The count starts at 0 with the first second of year 1, the earliest date the table above
// accepts, and reads the dashed form that UsableExifDate returns.
TEST(DateTimeSeconds, CountsSecondsAcrossDaysMonthsAndLeapYears)
{
    // Takes value() without asking first, so it is only for texts that must parse; refused ones
    // are tested on the result itself below.
    const auto seconds = [](const char* text) { return DateTimeSeconds(text).value(); };
    EXPECT_EQ(seconds("0001-01-01 00:00:00"), 0);
    // 1969 years of 365 days make 718685 days, and 477 leap days bring them to 719162. Without LL
    // the product, over 62 thousand million, would overflow a 32-bit int.
    EXPECT_EQ(seconds("1970-01-01 00:00:00"), 719162LL * 86400);  // the days before the Unix epoch
    EXPECT_EQ(seconds("2020-01-01 00:00:00") - seconds("2019-12-31 23:59:59"), 1);
    // 29 February lies between these two days in 2020, hence two days; the same span in 2019 is
    // one.
    EXPECT_EQ(seconds("2020-03-01 00:00:00") - seconds("2020-02-28 00:00:00"), 2 * 86400);
    EXPECT_EQ(seconds("2019-03-01 00:00:00") - seconds("2019-02-28 00:00:00"), 86400);
    EXPECT_EQ(seconds("2001-01-01 00:00:00") - seconds("2000-01-01 00:00:00"), 366 * 86400);
    EXPECT_EQ(seconds("2019-05-04 13:02:11") - seconds("2019-05-04 12:01:10"), 3661);
    // Refused in turn: no text, colons in the date as cameras write them, a day that 2019 lacks,
    // and a time without seconds.
    for (const char* other : {"", "2019:05:04 13:02:11", "2019-02-29 10:00:00", "2019-05-04 13:02"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(DateTimeSeconds(other));
    }
}

}  // namespace
}  // namespace quorrin
