#include "text/visible_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quorrin {
namespace {

bool IsControlByte(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

}  // namespace

bool HasControlBytes(std::string_view text)
{
    // Every listed path passes here: eight bytes at a time. In each 64-bit word, (w - n per byte) & ~w & the high bits
    // is non-zero exactly when some byte of w is below n (n up to 0x80); a byte of 0x7F is one that becomes 0 under
    // w ^ 0x7F per byte.
    constexpr std::uint64_t kEachByte = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        const std::uint64_t below20 = (word - kEachByte * 0x20) & ~word & kHighBits;
        const std::uint64_t delete7F = word ^ (kEachByte * 0x7F);
        const std::uint64_t is7F = (delete7F - kEachByte) & ~delete7F & kHighBits;
        if ((below20 | is7F) != 0) {
            return true;
        }
    }
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), IsControlByte);
}

std::string VisibleText(std::string_view text)
{
    if (!HasControlBytes(text)) {
        return std::string(text);
    }
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size() + 8);
    for (const char byte : text) {
        if (!IsControlByte(byte)) {
            shown += byte;
            continue;
        }
        const auto value = static_cast<unsigned char>(byte);
        shown += "\\x";
        shown += kDigits[value >> 4];
        shown += kDigits[value & 0x0F];
    }
    return shown;
}

}  // namespace quorrin
