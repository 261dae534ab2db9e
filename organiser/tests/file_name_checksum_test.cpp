/*
 * Checks how a file's name becomes a checksum text: FileNameOf cuts the last component from a
 * path, and Crc32Text writes the CRC of its bytes in hex. Each step has a table of its own, and
 * the last test chains the two. Paths pass through NativePath first, so one table serves every
 * platform.
 */
#include "organiser/file_name_checksum.h"

#include <gtest/gtest.h>

#include "text/tests/code_page_cases.h"

namespace quorrin {
namespace {

using testing::For;

// Table paths write '|' for the platform's separator.
std::string NativePath(std::string_view path)
{
#if defined(_WIN32)
    constexpr char kSeparator = '\\';
#else
    constexpr char kSeparator = '/';
#endif
    // The swap goes byte by byte. In double-byte code pages such as GBK the value of '|' can also
    // be the second byte of a character, so table texts must avoid such characters.
    std::string result(path);
    for (char& c : result) {
        if (c == '|') {
            c = kSeparator;
        }
    }
    return result;
}

TEST(Crc32Text, WritesTheNameChecksumInUpperCaseHexWithoutPadding)
{
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"IMG_0001.JPG", "C038B450"},
        {"VID_0007.mp4", "B90AFBD"},   // seven digits: no leading zero
        {"IMG_0001.jpg", "569FF6DA"},  // case changes the checksum
        {"123456789", "CBF43926"},     // the standard check value of this CRC
        {"", ""},                      // no bytes: the empty text, not "0"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Crc32Text(c.bytes), c.text);
    }
}

class FileNameOfPath : public testing::UnderEachCodePage {};

// A path without a separator is its own name, and one that ends in a separator has an empty name.
TEST_P(FileNameOfPath, TakesTheLastComponentAfterTheSeparator)
{
    const struct {
        For only;
        std::string path;
        std::string name;
    } cases[] = {
        {For::BothCodePages, "|photos|DCIM|IMG_0001.JPG", "IMG_0001.JPG"},
        {For::BothCodePages, "IMG_0001.JPG", "IMG_0001.JPG"},
        {For::BothCodePages, "|photos|DCIM|", ""},
        {For::BothCodePages, "", ""},
        {For::BothCodePages, "|photos|.hidden", ".hidden"},
        {For::Utf8Only, "|\xE7\x85\xA7\xE7\x89\x87|\xE6\x97\xA5.jpg", "\xE6\x97\xA5.jpg"},
        {For::DoubleByteOnly, "|\xD5\xD5\xC6\xAC|\xC8\xD5.jpg", "\xC8\xD5.jpg"},
    };
    for (const auto& c : cases) {
        // Rows bound to the other kind of code page are skipped, as their bytes are text in
        // another encoding.
        if (!testing::Applies(c.only, Kind())) {
            continue;
        }
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNameOf(NativePath(c.path)), c.name);
    }
}

TEST(FileNameChecksum, DependsOnTheNameOnlyNotTheFolder)
{
    const std::string a = Crc32Text(FileNameOf(NativePath("|card1|DCIM|IMG_0001.JPG")));
    const std::string b = Crc32Text(FileNameOf(NativePath("|card2|100CANON|IMG_0001.JPG")));
    // Equality alone would also hold if both texts came out empty, so one is pinned to the value
    // from the first table.
    EXPECT_EQ(a, "C038B450");
    EXPECT_EQ(a, b);
}

// TEST_P only defines the test; it runs once the suite is given its parameters.
QUORRIN_UNDER_EACH_CODE_PAGE(FileNameOfPath);

}  // namespace
}  // namespace quorrin
