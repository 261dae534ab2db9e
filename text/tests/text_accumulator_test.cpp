/*
 * Tests the text accumulator under both code pages: byte content behind a stream with one current
 * position, read and edited in characters counted from 1. Calls share that position: GetText
 * leaves it where the text ended, InsertText after the inserted bytes, and Append writes at it, so
 * the order of calls decides the result. CharToBytePos walks a separate work buffer that has to be
 * loaded first. GetText stops at a zero or 0x1A byte, so tests about the full content save a copy
 * to a file and read that back.
 */
#include "text/text_accumulator.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

#if !defined(_WIN32)
#include "tests/support/file_size_limit.h"
#endif
#include "tests/support/temp_dir.h"
#include "text/tests/code_page_cases.h"

namespace quorrin {
namespace {

using namespace std::string_literals;
using testing::For;
using testing::WithWideSpaces;

class TextAccumulatorTest : public testing::UnderEachCodePage {
protected:
    // One two-byte character of the code page in force ("é" in UTF-8, "日" in GBK).
    std::string TwoByteChar() const { return Kind() == CodePageKind::Utf8 ? "\xC3\xA9" : "\xC8\xD5"; }

    // An object holding exactly `bytes`.
    std::unique_ptr<TextAccumulator> Holding(std::string_view bytes) const
    {
        auto accumulator = TextAccumulator::Create();
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function
        // has to return one. SetText leaves the position at the end of the bytes, so an Append
        // that follows directly extends them.
        EXPECT_TRUE(accumulator->SetText(bytes));
        return accumulator;
    }

    // The whole content, zero and 0x1A bytes included, read through a copy so the position stays.
    static std::string ContentOf(const TextAccumulator& accumulator)
    {
        quorrin::testing::TempDir dir;
        const std::string path = dir.Text() + "/content";
        EXPECT_TRUE(accumulator.Copy()->SaveToFile(path));
        return quorrin::testing::ReadFile(path);
    }
};

TEST_P(TextAccumulatorTest, JoinsAppendedPathsInOrderAndGivesThemOutUnchanged)
{
    auto accumulator = TextAccumulator::Create();
    EXPECT_EQ(accumulator->GetText(), "");
    accumulator->Append("");
    EXPECT_EQ(accumulator->GetText(), "");

    // Bytes of either code page, and a lead byte cut off by the end of the content, come back as appended.
    const std::string first = "/photos/\xE7\x85\xA7\xE7\x89\x87/IMG_0001.JPG";
    const std::string second = "/photos/\xD5\xD5\xC6\xAC/IMG_0002.JPG";
    // Append adds no separator of its own; the line break is the caller's.
    accumulator->Append(first + "\r\n");
    accumulator->Append("");
    accumulator->Append(second);
    EXPECT_EQ(accumulator->GetText(), first + "\r\n" + second);
    EXPECT_EQ(accumulator->GetText(), first + "\r\n" + second);
    accumulator->Append("\r\nend\xB0");
    EXPECT_EQ(accumulator->GetText(), first + "\r\n" + second + "\r\nend\xB0");
    TextAccumulator::Destroy(std::move(accumulator));
}

TEST_P(TextAccumulatorTest, GetTextEndsAtTheFirstZeroOrEndOfFileCharacter)
{
    // The octal form \032 is 0x1A and ends after three digits, where a hex escape would take in
    // the d that follows. In a double-byte code page B0 1A is one character, so the text goes on
    // to x; in UTF-8 B0 counts alone and the 1A ends the text. The s suffix keeps the zero bytes.
    const struct {
        const char* what;
        For only;
        std::string content;
        std::string text;
    } cases[] = {
        {"0x1A byte", For::BothCodePages, "abc\032def"s, "abc"},
        {"zero byte", For::BothCodePages, "ab\0cd"s, "ab"},
        {"lead byte before a zero byte is left out", For::BothCodePages, "a\xB0\0c"s, "a"},
        {"0x1A as a trail byte belongs to its character", For::DoubleByteOnly, "\xB0\032x"s, "\xB0\032x"s},
        {"0x1A after a stray byte", For::Utf8Only, "\xB0\032x"s, "\xB0"},
    };
    for (const auto& c : cases) {
        if (!testing::Applies(c.only, Kind())) {
            continue;
        }
        SCOPED_TRACE(c.what);
        auto accumulator = Holding(c.content);
        EXPECT_EQ(accumulator->GetText(), c.text);
        EXPECT_EQ(ContentOf(*accumulator), c.content) << "GetText changes nothing";
    }
}

TEST_P(TextAccumulatorTest, AppendAfterGetTextWritesAtTheByteWhereTheTextEnded)
{
    quorrin::testing::TempDir dir;
    auto accumulator = TextAccumulator::Create();
    ASSERT_TRUE(accumulator->LoadFromFile(dir.WriteFile("eof.txt", "abc\032def")));
    EXPECT_EQ(accumulator->GetText(), "abc");
    // Append overwrites and does not insert: the position is at byte offset 3, so X takes the
    // place of the 0x1A. With that byte gone the next GetText runs on into def.
    accumulator->Append("X");
    EXPECT_EQ(accumulator->GetText(), "abcXdef");
}

TEST_P(TextAccumulatorTest, InsertTextLeavesThePositionAfterTheInsertedBytes)
{
    auto accumulator = Holding("world");
    ASSERT_TRUE(accumulator->InsertText(1, "hello "));
    EXPECT_EQ(accumulator->GetText(), "hello world");

    accumulator = Holding("world");
    // Without a position the text goes in front, although SetText left the position at the end.
    // The position is then at offset 6, on the w.
    ASSERT_TRUE(accumulator->InsertText("hello "));
    accumulator->Append("W");  // overwrites the byte right after the inserted text
    EXPECT_EQ(accumulator->GetText(), "hello World");

    const std::string w = TwoByteChar();
    // The content has three characters in four bytes. Position 2 is the a, so the dash lands
    // behind both bytes of the first character; 4 is just past the last character, and 99 is
    // treated like it, as 0 is treated like 1.
    const struct {
        int position;
        std::string result;
    } cases[] = {
        {0, "-" + w + "ab"}, {2, w + "-ab"}, {3, w + "a-b"}, {4, w + "ab-"}, {99, w + "ab-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        accumulator = Holding(w + "ab");
        ASSERT_TRUE(accumulator->InsertText(c.position, "-"));
        EXPECT_EQ(accumulator->GetText(), c.result);
    }
}

TEST_P(TextAccumulatorTest, CharToBytePosStepsOverWholeCharactersOfTheWorkBuffer)
{
    const std::string w = TwoByteChar();
    auto accumulator = Holding(w + "abc");
    EXPECT_EQ(accumulator->CharToBytePos(3), 1) << "the work buffer is empty until loaded";
    accumulator->LoadWorkBuffer();
    // Bytes count from 1 as well. The first character takes bytes 1 and 2, so character 2 starts
    // at byte 3. The four characters make five bytes; from character 5 on the answer stays at 6,
    // one past the end, and -5 gives 1.
    const struct {
        int position;
        int byte;
    } cases[] = {{-5, 1}, {1, 1}, {2, 3}, {3, 4}, {5, 6}, {6, 6}, {1000, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(accumulator->CharToBytePos(c.position), c.byte);
    }
    if (Kind() == CodePageKind::Utf8) {
        accumulator = Holding("\xE6\x97\xA5/x");
        accumulator->LoadWorkBuffer();
        EXPECT_EQ(accumulator->CharToBytePos(2), 4) << "a three-byte character";
    }
}

TEST_P(TextAccumulatorTest, GetTextRangeCutsWholeCharacters)
{
    const std::string w = TwoByteChar();
    // Start and length count characters: in the multi-byte row three characters cover five bytes.
    // A missing start means 1, a missing length means up to the end. With both given, a 0x1A is
    // ordinary content while a zero byte still ends the range. A start past the end or a negative
    // length gives an empty text.
    const struct {
        const char* what;
        std::string content;
        std::optional<int> start;
        std::optional<int> length;
        std::string range;
    } cases[] = {
        {"start 2, length 3", "abcdef", 2, 3, "bcd"},
        {"start only", "abcdef", 3, std::nullopt, "cdef"},
        {"length only", "abcdef", std::nullopt, 2, "ab"},
        {"neither: as GetText", "ab\032cd", std::nullopt, std::nullopt, "ab"},
        {"multi-byte characters", w + "b" + w + "d", 1, 3, w + "b" + w},
        {"ends at a zero byte", "ab\0cd"s, 1, 5, "ab"},
        {"0x1A inside the range stays", "ab\032cd", 1, 5, "ab\032cd"},
        {"start past the end", "abc", 9, 2, ""},
        {"negative length", "abc", 2, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Holding(c.content)->GetTextRange(c.start, c.length), c.range);
    }
}

TEST_P(TextAccumulatorTest, FindTextGivesTheCharacterPositionOfTheFirstMatch)
{
    const std::string w = TwoByteChar();
    // 0 stands for no match, which is free because positions start at 1. A start moves only where
    // the search begins: from character 2 of abcabc the match is reported as 4, counted from the
    // start of the content, not as 3. Matches begin on whole characters, so in 95 5C 5C the
    // backslash is character 2.
    const struct {
        const char* what;
        For only;
        std::string content;
        std::string text;
        std::optional<int> start;
        int found;
    } cases[] = {
        {"at the start", For::BothCodePages, "abcabc", "abc", std::nullopt, 1},
        {"inside", For::BothCodePages, "abcabc", "cab", std::nullopt, 3},
        {"absent", For::BothCodePages, "abcabc", "zz", std::nullopt, 0},
        {"case matters", For::BothCodePages, "abcabc", "ABC", std::nullopt, 0},
        {"from a later character", For::BothCodePages, "abcabc", "abc", 2, 4},
        {"empty text", For::BothCodePages, "abc", "", std::nullopt, 0},
        {"after a multi-byte character", For::BothCodePages, w + "abc", "b", std::nullopt, 3},
        {"slash after a three-byte character", For::Utf8Only, "\xE6\x97\xA5/", "/", std::nullopt, 2},
        {"trail byte equal to the text", For::DoubleByteOnly, "\x95\x5C\\", "\\", std::nullopt, 2},
    };
    for (const auto& c : cases) {
        if (!testing::Applies(c.only, Kind())) {
            continue;
        }
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Holding(c.content)->FindText(c.text, c.start), c.found);
    }
}

TEST_P(TextAccumulatorTest, EditsCharacterRanges)
{
    const std::string w = TwoByteChar();
    // The edits run on a fresh five-character text, the two-byte character and abcd. Counts
    // reaching past the end are cut there: deleting 99 characters from 3 leaves the first two. A
    // count of 0 still succeeds, and with a replacement it inserts in front of the given
    // character, so ++ lands between a and b.
    const struct {
        const char* what;
        std::function<bool(TextAccumulator&)> edit;
        std::string result;
    } cases[] = {
        {"delete two characters", [](TextAccumulator& a) { return a.DeleteChars(2, 2); }, w + "cd"},
        {"delete past the end", [](TextAccumulator& a) { return a.DeleteChars(3, 99); }, w + "a"},
        {"delete nothing", [](TextAccumulator& a) { return a.DeleteChars(2, 0); }, w + "abcd"},
        {"replace the first character", [](TextAccumulator& a) { return a.ReplaceChars(1, 1, "X"); }, "Xabcd"},
        {"replace nothing: an insertion", [](TextAccumulator& a) { return a.ReplaceChars(3, 0, "++"); }, w + "a++bcd"},
        {"replace to the end", [](TextAccumulator& a) { return a.ReplaceChars(2, 99, "!"); }, w + "!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto accumulator = Holding(w + "abcd");
        EXPECT_TRUE(c.edit(*accumulator));
        EXPECT_EQ(accumulator->GetText(), c.result);
    }
}

TEST_P(TextAccumulatorTest, ReplaceAllReplacesFromAStartAtMostCountTimes)
{
    // The start is a character position: in a-b-c-d character 4 is the second dash, so the first
    // one stays. Matches are taken from left to right without overlap, so aaa gives one match of
    // aa and a left-over a, which makes ba. An empty search text changes nothing and still counts
    // as success.
    const struct {
        const char* what;
        For only;
        std::string content;
        std::string find;
        std::string replacement;
        std::optional<int> start;
        std::optional<int> count;
        std::string result;
    } cases[] = {
        {"all", For::BothCodePages, "a-b-c-d", "-", "+", std::nullopt, std::nullopt, "a+b+c+d"},
        {"from character 4", For::BothCodePages, "a-b-c-d", "-", "+", 4, std::nullopt, "a-b+c+d"},
        {"once", For::BothCodePages, "a-b-c-d", "-", "+", std::nullopt, 1, "a+b-c-d"},
        {"from character 4, once", For::BothCodePages, "a-b-c-d", "-", "+", 4, 1, "a-b+c-d"},
        {"no overlap", For::BothCodePages, "aaa", "aa", "b", std::nullopt, std::nullopt, "ba"},
        {"case matters", For::BothCodePages, "A-a", "a", "x", std::nullopt, std::nullopt, "A-x"},
        {"empty find", For::BothCodePages, "abc", "", "x", std::nullopt, std::nullopt, "abc"},
        {"to nothing", For::BothCodePages, "a--b", "-", "", std::nullopt, std::nullopt, "ab"},
        {"slash after a three-byte character", For::Utf8Only, "\xE6\x97\xA5/", "/", "-", std::nullopt, std::nullopt,
         "\xE6\x97\xA5-"},
        {"trail byte equal to find", For::DoubleByteOnly, "\x95\x5C\\", "\\", "/", std::nullopt, std::nullopt,
         "\x95\x5C/"},
    };
    for (const auto& c : cases) {
        if (!testing::Applies(c.only, Kind())) {
            continue;
        }
        SCOPED_TRACE(c.what);
        auto accumulator = Holding(c.content);
        EXPECT_TRUE(accumulator->ReplaceAll(c.find, c.replacement, c.start, c.count));
        EXPECT_EQ(accumulator->GetText(), c.result);
    }
}

TEST_P(TextAccumulatorTest, CountsCharactersUpToTheFirstZeroByte)
{
    const std::string w = TwoByteChar();
    EXPECT_EQ(TextAccumulator::CountChars(""), 0);
    EXPECT_EQ(TextAccumulator::CountChars(w + "ab"), 3);
    EXPECT_EQ(TextAccumulator::CountChars("ab\0cd"s), 2);
    // Counting in the object also stops at 0x1A, so of five bytes only a and b count.
    EXPECT_EQ(Holding("ab\032cd")->CharCount(), 2);
    EXPECT_EQ(Holding(w + w)->CharCount(), 2);
}

TEST_P(TextAccumulatorTest, RemovesAndTrimsSpacesAndIdeographicSpaces)
{
    // RemoveSpaces returns false when nothing is left, while the trims return true even then. A
    // tab is no blank, so it also shields the space behind it from a trim. In B0 A1 A1 78 the
    // characters are B0 A1 and A1 78, so the A1 A1 in the middle is no ideographic space; a trim
    // at the right end likewise has to know where characters start and cannot just compare the
    // last two bytes.
    const struct {
        const char* what;
        For only;
        std::string content;  // '#' is the ideographic space
        std::function<bool(TextAccumulator&)> edit;
        bool result;
        std::string text;
    } cases[] = {
        {"remove all", For::BothCodePages, " a # b# ", &TextAccumulator::RemoveSpaces, true, "ab"},
        {"remove all of blanks only", For::BothCodePages, " # ", &TextAccumulator::RemoveSpaces, false, ""},
        {"trim both", For::BothCodePages, " #a # b# ", &TextAccumulator::TrimBoth, true, "a # b"},
        {"trim left", For::BothCodePages, " #a # b# ", &TextAccumulator::TrimLeft, true, "a # b# "},
        {"trim right", For::BothCodePages, " #a # b# ", &TextAccumulator::TrimRight, true, " #a # b"},
        {"trim both of one space", For::BothCodePages, " ", &TextAccumulator::TrimBoth, true, ""},
        {"trim left of blanks only", For::BothCodePages, "  # ", &TextAccumulator::TrimLeft, true, ""},
        {"trim right of blanks only", For::BothCodePages, " #  ", &TextAccumulator::TrimRight, true, ""},
        {"tabs are kept", For::BothCodePages, "\t a\t ", &TextAccumulator::TrimBoth, true, "\t a\t"},
        {"A1 A1 straddling two characters", For::DoubleByteOnly, "\xB0\xA1\xA1x", &TextAccumulator::RemoveSpaces, true,
         "\xB0\xA1\xA1x"},
        {"A1 A1 straddling at the end", For::DoubleByteOnly, "x\xB0\xA1\xA1", &TextAccumulator::TrimRight, true,
         "x\xB0\xA1\xA1"},
    };
    for (const auto& c : cases) {
        if (!testing::Applies(c.only, Kind())) {
            continue;
        }
        SCOPED_TRACE(c.what);
        // The content and the expected text go through the same replacement of #, so one row
        // serves E3 80 80 and A1 A1.
        auto accumulator = Holding(WithWideSpaces(c.content, Kind()));
        EXPECT_EQ(c.edit(*accumulator), c.result);
        EXPECT_EQ(accumulator->GetText(), WithWideSpaces(c.text, Kind()));
    }
}

TEST_P(TextAccumulatorTest, AppendAfterRemoveSpacesAddsAtTheEndAlsoBehindAnEndOfFileCharacter)
{
    auto accumulator = Holding("a b\x1A c");
    EXPECT_TRUE(accumulator->RemoveSpaces());  // counting the characters left reads the text up to the 0x1A
    // The position has to be back at the end of all the bytes here. Had it stayed where the
    // counting stopped, the ! would overwrite the 0x1A, as after GetText.
    accumulator->Append("!");
    EXPECT_EQ(ContentOf(*accumulator),
              "ab\x1A"
              "c!");
}

TEST_P(TextAccumulatorTest, ChangesTheCaseOfAsciiLettersOnly)
{
    const std::string w = TwoByteChar();
    auto accumulator = Holding("ABC" + w + "DEF");
    ASSERT_TRUE(accumulator->ToLower());
    EXPECT_EQ(accumulator->GetText(), "abc" + w + "def");
    ASSERT_TRUE(accumulator->ToUpper(2, 3));  // b, c and the two-byte character
    EXPECT_EQ(accumulator->GetText(), "aBC" + w + "def");
    ASSERT_TRUE(accumulator->ToUpper(6));
    EXPECT_EQ(accumulator->GetText(), "aBC" + w + "dEF");
    ASSERT_TRUE(accumulator->ToLower(1, 0));
    EXPECT_EQ(accumulator->GetText(), "aBC" + w + "dEF");

    if (Kind() == CodePageKind::DoubleByte) {
        // B1 41 is one character whose second byte equals A. Lower-casing byte by byte would turn
        // it into B1 61, a different character.
        const std::string leadAndLetter = "\xB1" + std::string("A");  // one GBK character
        accumulator = Holding(leadAndLetter + "A");
        ASSERT_TRUE(accumulator->ToLower());
        EXPECT_EQ(accumulator->GetText(), leadAndLetter + "a") << "a trail byte that looks like a letter stays";
    }
}

// In a double-byte code page the byte 0x80 starts a two-byte character for the counts, GetText and the
// searches, but not for the position walks (CharToBytePos, ToLower, ToUpper), which need a byte above it.
TEST(TextAccumulatorDoubleByte, TheByte0x80StartsACharacterForCountsAndSearchesButNotForPositions)
{
    const ScopedCodePage gbk(CodePageKind::DoubleByte);
    const auto holding = [](std::string_view bytes) {
        auto accumulator = TextAccumulator::Create();
        EXPECT_TRUE(accumulator->SetText(bytes));
        return accumulator;
    };
    // The bytes are 80 61 62. The position walk sees three characters of one byte, so character 2
    // is the a at byte 2, and GetTextRange follows it. Counts and searches pair 80 with 61 and see
    // two characters, so FindText reports b as 2 and does not find a.
    auto accumulator = holding(
        "\x80"
        "ab");
    accumulator->LoadWorkBuffer();
    EXPECT_EQ(accumulator->CharToBytePos(2), 2);
    EXPECT_EQ(accumulator->CharToBytePos(3), 3);
    EXPECT_EQ(accumulator->GetTextRange(2, 1), "a");
    EXPECT_EQ(TextAccumulator::CountChars("\x80"
                                          "ab"),
              2);
    EXPECT_EQ(accumulator->CharCount(), 2);
    EXPECT_EQ(accumulator->FindText("a"), 0) << "a is the second byte of a character for the search";
    EXPECT_EQ(accumulator->FindText("b"), 2);

    accumulator = holding(
        "\x81"
        "ab");
    accumulator->LoadWorkBuffer();
    EXPECT_EQ(accumulator->CharToBytePos(2), 3) << "0x81 starts a two-byte character";

    accumulator = holding(
        "\x80"
        "ab"
        "\x81"
        "a");
    // The walk takes 80 alone, then a, b and the pair 81 61, so a and b change and the a behind 81
    // stays.
    ASSERT_TRUE(accumulator->ToUpper());
    EXPECT_EQ(accumulator->GetText(),
              "\x80"
              "AB"
              "\x81"
              "a");
    accumulator = holding(
        "\x80"
        "AB"
        "\x81"
        "A");
    ASSERT_TRUE(accumulator->ToLower(2, 2));
    EXPECT_EQ(accumulator->GetText(),
              "\x80"
              "ab"
              "\x81"
              "A");

    accumulator = holding(
        "\x80\x1A"
        "x");
    EXPECT_EQ(accumulator->GetText(),
              "\x80\x1A"
              "x")
        << "0x1A is the second byte of the character at 0x80";
}

TEST_P(TextAccumulatorTest, CopyIsIndependentOfItsOriginal)
{
    auto original = Holding("abc");
    auto copy = original->Copy();
    ASSERT_NE(copy, nullptr);
    // Each object has a stream of its own, so neither an Append nor a Clear on one reaches the
    // other.
    EXPECT_NE(copy->GetStreamHandle(), original->GetStreamHandle());
    copy->Append("d");  // the copy keeps the original's position: the end
    EXPECT_EQ(copy->GetText(), "abcd");
    EXPECT_EQ(original->GetText(), "abc");
    original->Clear();
    TextAccumulator::Destroy(std::move(original));
    EXPECT_EQ(copy->GetText(), "abcd");
}

TEST_P(TextAccumulatorTest, ClearAndRewritesOpenANewStream)
{
    auto accumulator = TextAccumulator::Create();
    const auto first = accumulator->GetStreamHandle();
    accumulator->Append("abc");
    EXPECT_EQ(accumulator->GetStreamHandle(), first);
    accumulator->Clear();
    // A handle taken before Clear no longer belongs to the object and has to be fetched again.
    EXPECT_NE(accumulator->GetStreamHandle(), first);
    EXPECT_EQ(accumulator->GetText(), "");
    accumulator->Append("x");
    EXPECT_EQ(accumulator->GetText(), "x");
}

TEST_P(TextAccumulatorTest, SavesAndLoadsEveryByteValue)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    bytes += bytes;
    quorrin::testing::TempDir dir;
    const std::string path = dir.WriteFile("saved.bin", "old content that is longer than nothing");

    auto accumulator = Holding(bytes);
    ASSERT_TRUE(accumulator->SaveToFile(path));
    EXPECT_EQ(quorrin::testing::ReadFile(path), bytes);

    auto loaded = TextAccumulator::Create();
    loaded->Append("to be replaced");
    ASSERT_TRUE(loaded->LoadFromFile(path));
    EXPECT_EQ(ContentOf(*loaded), bytes);
    // ContentOf uses a folder of its own, so saved.bin is the one entry expected here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";
}

TEST_P(TextAccumulatorTest, FailedFileTransfersLoseNothing)
{
    quorrin::testing::TempDir dir;
    auto accumulator = Holding("kept");

    EXPECT_FALSE(accumulator->LoadFromFile(dir.Text() + "/missing.txt"));
    // A folder in place of a file has to fail as well, and before the old content is dropped.
    EXPECT_FALSE(accumulator->LoadFromFile(dir.Text()));
    EXPECT_EQ(accumulator->GetText(), "kept");

    EXPECT_FALSE(accumulator->SaveToFile(dir.Text() + "/no/such/folder/file.txt"));
    EXPECT_FALSE(accumulator->SaveToFile(dir.Text()));
    EXPECT_FALSE(accumulator->SaveToFile(""));
}

#if !defined(_WIN32)
TEST_P(TextAccumulatorTest, SaveThatFailsMidWriteLeavesTheOldFileIntact)
{
    quorrin::testing::TempDir dir;
    const std::string existing = dir.WriteFile("list.txt", "precious");
    auto accumulator = Holding(std::string(64 * 1024, 'x'));

    // Files of this process may not grow past 1 KiB: the write fails part way, as on a full disk.
    bool saved = true;
    {
        // The limit ends with this block, because the later save of the same 64 KiB has to
        // succeed.
        const testing::ScopedFileSizeLimit limit(1024);
        // If the limit did not take hold the save would succeed, and the test would say nothing
        // about failures.
        ASSERT_TRUE(limit.Active());
        saved = accumulator->SaveToFile(existing);
    }

    EXPECT_FALSE(saved);
    // The old content can survive a half-finished write only if the new bytes go elsewhere first
    // and replace this file once complete.
    EXPECT_EQ(quorrin::testing::ReadFile(existing), "precious");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";

    // A name near the length limit leaves no room for a longer temporary name beside it; saving still works.
    const std::string longName = dir.WriteFile(std::string(250, 'n'), "old");
    // Common file systems allow names of 255 bytes, so after 250 only five are left for a suffix.
    ASSERT_TRUE(accumulator->SaveToFile(longName));
    EXPECT_EQ(quorrin::testing::ReadFile(longName), std::string(64 * 1024, 'x'));
}
#endif

QUORRIN_UNDER_EACH_CODE_PAGE(TextAccumulatorTest);

}  // namespace
}  // namespace quorrin
