/*
 * Checks Trim, ReplaceEach and TextBetween on texts given as bytes. Each test walks a table of
 * named rows, and a row's For value decides through testing::Applies whether it runs under the
 * code page that Kind() tells. The split is needed because the same bytes form different
 * characters in UTF-8 and in a double-byte code page, and the functions must step over whole
 * characters. ReplaceEach takes no code page argument but asks CodePage::Current(), so its results
 * depend on the one in force.
 */
#include "organiser/text_edits.h"

#include <gtest/gtest.h>

#include "text/tests/code_page_cases.h"

namespace quorrin {
namespace {

using testing::For;
using testing::WithWideSpaces;

class TextEdits : public testing::UnderEachCodePage {};

// The double-byte rows hold A1 bytes that only look like an ideographic space (A1 A1). In "x", B0
// A1, A1 the first A1 ends the character B0 A1, so nothing is cut; a bytewise look from the end
// would leave half a character.
TEST_P(TextEdits, TrimRemovesSpacesAndIdeographicSpacesAtBothEndsOnly)
{
    struct Case {
        const char* what;
        For only;
        std::string text;  // '#' is the ideographic space
        std::string trimmed;
    };
    // clang-format off
    const Case cases[] = {
        {"empty", For::BothCodePages, "", ""},
        {"blanks only", For::BothCodePages, "  # #  ", ""},
        {"spaces at both ends", For::BothCodePages, "  Canon EOS 5D  ", "Canon EOS 5D"},
        {"ideographic spaces at both ends", For::BothCodePages, "##NIKON D750##", "NIKON D750"},
        {"blanks inside stay", For::BothCodePages, " # a # b # ", "a # b"},
        {"a leading tab is no blank", For::BothCodePages, "\tCanon ", "\tCanon"},
        {"line breaks are no blanks", For::BothCodePages, " x\r\n", "x\r\n"},
        {"lone A1 before a character", For::DoubleByteOnly, "\xA1\x41" "Canon ", "\xA1\x41" "Canon"},
        {"A1 A1 straddling two characters", For::DoubleByteOnly, "x\xB0\xA1\xA1", "x\xB0\xA1\xA1"},
        {"GBK character ending in A1 before a space", For::DoubleByteOnly, "\xB0\xA1\xA1\xA1", "\xB0\xA1"},
        {"cut-short sequence at the end", For::Utf8Only, "a\xE3\x80", "a\xE3\x80"},
        {"ideographic space in the other code page", For::Utf8Only, "\xA1\xA1x", "\xA1\xA1x"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A1 A1 before "x" must stay under UTF-8, yet the same bytes are a blank in GBK.
        if (!testing::Applies(c.only, Kind())) {
            continue;
        }
        SCOPED_TRACE(c.what);
        // The expected text is converted too, since an ideographic space kept inside, as in "a #
        // b", has to come out in the current code page's bytes.
        EXPECT_EQ(Trim(WithWideSpaces(c.text, Kind())), WithWideSpaces(c.trimmed, Kind()));
    }
}

// Each pair works on the previous result: "a-b" becomes "a+b", then "a=b". Within one pair the
// output is not read again, so "ab" with "a" to "aa" ends as "aab". Case folding stops at
// multi-byte characters: 81 61 must not match 81 41, though 61 and 41 are "a" and "A".
TEST_P(TextEdits, ReplaceEachAppliesThePairsInOrderWithoutOverlap)
{
    struct Case {
        const char* what;
        For only;
        std::string text;
        // Refers to its pairs without owning them. The braces in the cases array keep them alive
        // as long as that array; Case objects copied into a vector would outlive them.
        std::initializer_list<ReplacePair> pairs;
        std::string result;
    };
    // clang-format off
    const Case cases[] = {
        {"date-time to name part", For::BothCodePages, "2019-05-04 13:02:11", {{"-", ""}, {":", ""}, {" ", "_"}},
         "20190504_130211"},
        {"no overlapping matches", For::BothCodePages, "aaa", {{"aa", "b"}}, "ba"},
        {"ASCII letters ignore case", For::BothCodePages, "XxX", {{"x", ""}}, ""},
        {"longer search ignoring case", For::BothCodePages, "Canon Canon EOS", {{"CANON ", ""}}, "EOS"},
        {"empty text", For::BothCodePages, "", {{"a", "b"}}, ""},
        {"search longer than the text", For::BothCodePages, "ab", {{"abc", "x"}}, "ab"},
        {"empty search", For::BothCodePages, "abc", {{"", "x"}}, "abc"},
        {"later pair sees earlier replacement", For::BothCodePages, "a-b", {{"-", "+"}, {"+", "="}}, "a=b"},
        {"replacement not rescanned by its own pair", For::BothCodePages, "ab", {{"a", "aa"}}, "aab"},
        {"five pairs", For::BothCodePages, "a1b2c3d4e5", {{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}},
         "abcde"},
        {"punctuation is not case-folded", For::BothCodePages, "{x}@", {{"[", ""}, {"`", ""}}, "{x}@"},
        {"non-ASCII letters are not case-folded", For::BothCodePages, "\xC3\x89", {{"\xC3\xA9", "e"}}, "\xC3\x89"},
        {"slash after a three-byte character", For::Utf8Only, "\xE6\x97\xA5/\xE6\x9C\x88/", {{"/", "-"}},
         "\xE6\x97\xA5-\xE6\x9C\x88-"},
        {"hyphen after an ideographic space", For::Utf8Only, "\xE3\x80\x80-05", {{"-", ""}}, "\xE3\x80\x80" "05"},
        {"trail byte equal to the search byte", For::DoubleByteOnly, "\x95\x5C\\", {{"\\", "/"}}, "\x95\x5C/"},
        {"trail byte equal to a letter", For::DoubleByteOnly, "\xB1\x41" "a", {{"A", "x"}}, "\xB1\x41x"},
        {"trail byte compared exactly", For::DoubleByteOnly, "\x81\x61", {{"\x81\x41", "X"}}, "\x81\x61"},
        {"two-byte character exact, the letter after it folded", For::DoubleByteOnly, "\x81\x41" "a",
         {{"\x81\x41" "A", "X"}}, "X"},
    };
    // clang-format on
    for (const auto& c : cases) {
        if (!testing::Applies(c.only, Kind())) {
            continue;
        }
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReplaceEach(c.text, c.pairs), c.result);
    }
}

// For the date, the opening "-" is at 4, the search for the closing one starts at 5 and finds 7,
// which leaves "05".
TEST_P(TextEdits, TextBetweenCutsFromTheFirstOpeningToTheNextClosing)
{
    struct Case {
        const char* what;
        For only;
        std::string text;
        std::string opening;
        std::string closing;
        // Empty both for a missing delimiter and for two side by side, so the result cannot tell
        // these apart.
        std::string result;
    };
    // clang-format off
    const Case cases[] = {
        {"month of a date", For::BothCodePages, "2019-05-04 13:02:11", "-", "-", "05"},
        {"delimiters side by side", For::BothCodePages, "a--b", "-", "-", ""},
        {"no opening", For::BothCodePages, "20190504", "-", "-", ""},
        {"no closing after the opening", For::BothCodePages, "2019-05", "-", "-", ""},
        {"closing only before the opening", For::BothCodePages, "]a[b", "[", "]", ""},
        {"different delimiters", For::BothCodePages, "x[y]z[w]", "[", "]", "y"},
        {"longer delimiters", For::BothCodePages, "<<a>><<b>>", "<<", ">>", "a"},
        {"delimiters are case-sensitive", For::BothCodePages, "aXb-c", "x", "-", ""},
        {"after a three-byte character", For::Utf8Only, "\xE6\x97\xA5-05-04", "-", "-", "05"},
        {"delimiter byte inside a character", For::DoubleByteOnly, "\x95\x5C" "a\\b\\", "\\", "\\", "b"},
    };
    // clang-format on
    for (const auto& c : cases) {
        if (!testing::Applies(c.only, Kind())) {
            continue;
        }
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextBetween(c.text, c.opening, c.closing), c.result);
    }
}

// TEST_P bodies run only once their suite is instantiated.
QUORRIN_UNDER_EACH_CODE_PAGE(TextEdits);

}  // namespace
}  // namespace quorrin
