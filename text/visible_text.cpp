#include "text/visible_text.h"

#include <algorithm>

namespace quorrin {
namespace {

bool IsControlByte(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

}  // namespace

std::string VisibleText(std::string_view text)
{
    // Nearly every name has no control byte: it is taken as it is.
    if (std::none_of(text.begin(), text.end(), IsControlByte)) {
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
