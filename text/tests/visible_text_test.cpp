#include "text/visible_text.h"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

using namespace std::string_literals;

TEST(VisibleText, WritesControlBytesAsEscapesAndLeavesEveryOtherByte)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"", ""},
        {"/photos/IMG_0001.JPG", "/photos/IMG_0001.JPG"},
        {"/photos/a\032b.jpg", "/photos/a\\x1Ab.jpg"},
        {"line\r\nbreak\ttab", "line\\x0D\\x0Abreak\\x09tab"},
        {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
        {"nul\0end"s, "nul\\x00end"},
        // Multi-byte characters (UTF-8 and GBK) and a backslash stay as they are.
        {"/照片/\xC8\xD5\xFF\x80 a\\b", "/照片/\xC8\xD5\xFF\x80 a\\b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown;
    }
}

}  // namespace
}  // namespace quorrin
