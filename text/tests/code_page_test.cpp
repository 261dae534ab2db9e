/*
 * Checks how the code page layer steps over characters: how long the character at a byte offset
 * is, whether its bytes are well formed, which code page is in force, and where a search may
 * match. The two table tests name the code page in the call and leave the process-wide setting
 * alone. The others go through that setting, which has to be forced or read from the locale before
 * the call they check. Rows that hold for one code page are skipped under the other, since the
 * same bytes split differently there.
 */
#include "text/code_page.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/support/temp_dir.h"
#include "text/character_walk.h"
#include "text/tests/code_page_cases.h"

namespace quorrin {
namespace {

using testing::For;

struct LengthCase {
    const char* what;
    For only;
    // A std::string and not a C string, so that a row can hold a zero byte.
    std::string text;
    std::size_t pos;
    std::size_t length;
};

TEST(CodePageCharLength, StepsOverWholeCharactersOfEachCodePage)
{
    // In UTF-8 a broken sequence counts as one byte whatever its lead byte announces: E3 80 at the
    // end promises three bytes, has two, and gives 1. In a double-byte code page E6 97 A5 2F
    // splits into E6 97 and A5 2F, so the length at 0 is 2.
    const LengthCase cases[] = {
        {"ASCII byte", For::BothCodePages, "ab", 0, 1},
        {"last byte", For::BothCodePages, "ab", 1, 1},
        {"two-byte UTF-8", For::Utf8Only, "\xC3\xA9x", 0, 2},
        {"three-byte UTF-8 before a slash", For::Utf8Only, "\xE6\x97\xA5/", 0, 3},
        {"four-byte UTF-8", For::Utf8Only, "\xF0\x9F\x98\x80", 0, 4},
        {"stray continuation byte", For::Utf8Only, "\x80\x80", 0, 1},
        {"sequence cut short by the end", For::Utf8Only, "\xE3\x80", 0, 1},
        {"sequence cut short by ASCII", For::Utf8Only, "\xE3/\x80", 0, 1},
        {"overlong slash", For::Utf8Only, "\xC0\xAF", 0, 1},
        {"overlong slash in three bytes", For::Utf8Only, "\xE0\x80\xAF", 0, 1},
        {"surrogate", For::Utf8Only, "\xED\xA0\x80", 0, 1},
        {"above U+10FFFF", For::Utf8Only, "\xF4\x90\x80\x80", 0, 1},
        {"GBK character", For::DoubleByteOnly, "\xB0\xA1", 0, 2},
        {"trail byte in the ASCII range", For::DoubleByteOnly, "\x95\x5C", 0, 2},
        {"lead byte before a zero byte", For::DoubleByteOnly, std::string("\xB0\0x", 3), 0, 1},
        {"lead byte at the end", For::DoubleByteOnly, "a\xB0", 1, 1},
        {"three-byte UTF-8 read as GBK", For::DoubleByteOnly, "\xE6\x97\xA5/", 0, 2},
    };
    for (const CodePageKind kind : {CodePageKind::Utf8, CodePageKind::DoubleByte}) {
        for (const auto& c : cases) {
            if (!testing::Applies(c.only, kind)) {
                continue;
            }
            SCOPED_TRACE(c.what);
            EXPECT_EQ(CodePage::CharLength(kind, c.text, c.pos), c.length);
        }
    }
}

// What a name may hold: only characters that the code page can show; 0 for bytes that form none.
TEST(CodePageWellFormedLength, IsZeroWhereTheBytesFormNoCharacterOfTheCodePage)
{
    // Stricter than CharLength: in a double-byte code page 81 2F has length 2 there but 0 here,
    // because 2F lies below the trail bytes. An offset equal to the size gives 0 as well.
    const LengthCase cases[] = {
        {"ASCII byte", For::BothCodePages, "a", 0, 1},
        {"slash", For::BothCodePages, "/", 0, 1},
        {"past the end", For::BothCodePages, "a", 1, 0},
        {"two-byte UTF-8", For::Utf8Only, "\xC3\xA9", 0, 2},
        {"stray continuation byte", For::Utf8Only,
         "\x80"
         "a",
         0, 0},
        {"sequence cut short", For::Utf8Only, "\xE3\x80", 0, 0},
        {"overlong slash", For::Utf8Only, "\xC0\xAF", 0, 0},
        {"surrogate", For::Utf8Only, "\xED\xA0\x80", 0, 0},
        {"GBK character", For::DoubleByteOnly, "\xB0\xA1", 0, 2},
        {"trail byte in the ASCII range", For::DoubleByteOnly, "\x95\x5C", 0, 2},
        {"lead byte before a slash", For::DoubleByteOnly, "\x81/", 0, 0},
        {"lead byte before DEL", For::DoubleByteOnly, "\x81\x7F", 0, 0},
        {"lead byte at the end", For::DoubleByteOnly, "a\xB0", 1, 0},
        {"0x80 alone", For::DoubleByteOnly, "\x80\x41", 0, 0},
        {"0xFF alone", For::DoubleByteOnly, "\xFF\xA1", 0, 0},
    };
    for (const CodePageKind kind : {CodePageKind::Utf8, CodePageKind::DoubleByte}) {
        for (const auto& c : cases) {
            if (!testing::Applies(c.only, kind)) {
                continue;
            }
            SCOPED_TRACE(c.what);
            EXPECT_EQ(CodePage::WellFormedLength(kind, c.text, c.pos), c.length);
        }
    }
}

TEST(CodePageForce, ScopedCodePageRestoresThePreviousCodePage)
{
    // A known start value, so that the check after the block shows a restored setting and not the
    // locale's.
    CodePage::Force(CodePageKind::Utf8);
    {
        ScopedCodePage gbk(CodePageKind::DoubleByte);
        EXPECT_EQ(CodePage::Current(), CodePageKind::DoubleByte);
        EXPECT_EQ(CodePage::IdeographicSpace(), "\xA1\xA1");
        EXPECT_EQ(CodePage::CharLength("\xB0\xA1", 0), 2u);
    }
    EXPECT_EQ(CodePage::Current(), CodePageKind::Utf8);
    EXPECT_EQ(CodePage::IdeographicSpace(), "\xE3\x80\x80");
    EXPECT_EQ(CodePage::CharLength("\xB0\xA1", 0), 1u);
}

#if !defined(_WIN32)
// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied before setenv runs, since the pointer from getenv may not
        // survive a change to the variable.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        // A variable that was absent is removed again; setting it to an empty value would be a
        // different state.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(CodePageFromLocale, ReadsTheLocaleEncodingWithoutTouchingTheGlobalLocale)
{
    // Puts the setting back on every way out, the early return of GTEST_SKIP included.
    ScopedCodePage restore(CodePage::Current());
    // With a null locale setlocale only reports; the answer is copied because a later setlocale
    // call may overwrite it.
    const std::string globalBefore = std::setlocale(LC_ALL, nullptr);
    {
        ScopedEnv all("LC_ALL", "C.UTF-8");
        CodePage::ResetFromLocale();
        EXPECT_EQ(CodePage::Current(), CodePageKind::Utf8);
    }
    {
        ScopedEnv all("LC_ALL", "C");
        CodePage::ResetFromLocale();
        EXPECT_EQ(CodePage::Current(), CodePageKind::Utf8) << "plain ASCII bytes walk the same in UTF-8";
    }

    // Systems rarely carry a GBK locale: build one in a scratch folder when the tools are there.
    quorrin::testing::TempDir dir;
    const std::string build = "localedef -f GBK -i zh_CN '" + dir.Text() + "/zh_CN.GBK' >/dev/null 2>&1";
    // A missing tool and a failed build both give a non-zero status; the test then stops before
    // the GBK checks.
    if (std::system(build.c_str()) != 0) {
        GTEST_SKIP() << "cannot build a GBK locale here";
    }
    {
        // LOCPATH makes the C library look for the locale named in LC_ALL inside the scratch
        // folder; both must be set before the reset reads the locale.
        ScopedEnv path("LOCPATH", dir.Text().c_str());
        ScopedEnv all("LC_ALL", "zh_CN.GBK");
        {
#if defined(__SANITIZE_ADDRESS__)
            // The C library keeps a few bytes of the LOCPATH search list for good.
            __lsan::ScopedDisabler libraryLeak;
#endif
            CodePage::ResetFromLocale();
        }
        EXPECT_EQ(CodePage::Current(), CodePageKind::DoubleByte);
        EXPECT_EQ(CodePage::IdeographicSpace(), "\xA1\xA1");
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), globalBefore);
}
#endif

// FindAtCharacter takes no code page argument, so the fixture has to force one around the test.
class CharacterWalk : public testing::UnderEachCodePage {};

TEST_P(CharacterWalk, FindsOnlyMatchesThatStartOnACharacter)
{
    struct Case {
        const char* what;
        For only;
        std::string text;
        std::string needle;
        std::size_t from;
        std::size_t found;
    };
    constexpr auto npos = std::string_view::npos;
    // Offsets and results count bytes from 0. In 95 5C 5C the first 5C is the second half of a
    // character, so the backslash is found at 2, not 1. An empty needle finds nothing, where
    // std::string_view::find would return the start offset.
    const Case cases[] = {
        {"first occurrence", For::BothCodePages, "a-b-c", "-", 0, 1},
        {"from an offset", For::BothCodePages, "a-b-c", "-", 2, 3},
        {"absent", For::BothCodePages, "abc", "-", 0, npos},
        {"empty needle", For::BothCodePages, "abc", "", 0, npos},
        {"needle longer than text", For::BothCodePages, "ab", "abc", 0, npos},
        {"case matters", For::BothCodePages, "aXbx", "x", 0, 3},
        {"slash after a three-byte character", For::Utf8Only, "\xE6\x97\xA5/", "/", 0, 3},
        {"trail byte equal to the needle", For::DoubleByteOnly, "\x95\x5C\\", "\\", 0, 2},
    };
    for (const auto& c : cases) {
        if (!testing::Applies(c.only, Kind())) {
            continue;
        }
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindAtCharacter(c.text, c.needle, c.from), c.found);
    }
}

QUORRIN_UNDER_EACH_CODE_PAGE(CharacterWalk);

}  // namespace
}  // namespace quorrin
