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
        EXPECT_EQ(HasControlBytes(c.text), c.shown != c.text) << c.shown;
    }
}

// The check reads eight bytes at a time: a control byte is found at every place of a word and of the tail, and no other
// byte (0x20 to 0x7E, 0x80 to 0xFF, beside any other) is taken for one.
TEST(HasControlBytes, FindsAControlByteAtEveryPlaceAndNoOtherByte)
{
    std::string others;
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte != 0x7F) {
            others += static_cast<char>(byte);
        }
    }
    EXPECT_FALSE(HasControlBytes(others));
    for (std::size_t start = 0; start < 8; ++start) {
        EXPECT_FALSE(HasControlBytes(std::string_view(others).substr(start, 21))) << start;
    }
    for (const char control : {'\x00', '\x01', '\x1A', '\x1F', '\x7F'}) {
        for (std::size_t place = 0; place < 21; ++place) {
            std::string text = others.substr(0x60, 21);  // bytes 0x81 to 0x95
            text[place] = control;
            EXPECT_TRUE(HasControlBytes(text)) << int(control) << " at " << place;
            text = others.substr(0, 21);  // bytes 0x20 to 0x34
            text[place] = control;
            EXPECT_TRUE(HasControlBytes(text)) << int(control) << " at " << place;
        }
    }
}

}  // namespace
}  // namespace quorrin
