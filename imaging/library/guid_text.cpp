/*
 * Turns a Guid into its braced text and back. Writing is a single formatted print; reading checks
 * the length and the fixed punctuation first, then has ReadHex collect each group of digits from
 * its fixed offset. Malformed text gives the same result as the text of an all-zero identifier, so
 * a caller cannot tell the two apart.
 */
#include "imaging/library/guid_text.h"

#include <cstdio>

namespace quorrin {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The number written by `digits` hex digits at text[at]; false when one of them is not a hex digit.
bool ReadHex(std::string_view text, std::size_t at, std::size_t digits, std::uint32_t& value)
{
    value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int digit = HexDigit(text[at + i]);
        if (digit < 0) {
            return false;
        }
        // Each digit pushes the earlier ones up by four bits: "B9" gives 0xB, then 0xB0 | 9 =
        // 0xB9. At most 8 digits fit the 32-bit value.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

}  // namespace

std::string GuidToText(const Guid& guid)
{
    // 38 characters and the terminating NUL.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

Guid TextToGuid(std::string_view text)
{
    // The length is tested first, so every fixed index here and in the ReadHex calls below lies
    // inside the text.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-') {
        return {};
    }
    Guid guid;
    std::uint32_t value = 0;
    if (!ReadHex(text, 1, 8, guid.Data1)) {
        return {};
    }
    if (!ReadHex(text, 10, 4, value)) {
        return {};
    }
    guid.Data2 = static_cast<std::uint16_t>(value);
    if (!ReadHex(text, 15, 4, value)) {
        return {};
    }
    guid.Data3 = static_cast<std::uint16_t>(value);
    // Data4: two bytes before the last dash, six after it.
    const std::size_t starts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!ReadHex(text, starts[i], 2, value)) {
            return {};
        }
        guid.Data4[i] = static_cast<std::uint8_t>(value);
    }
    return guid;
}

}  // namespace quorrin
