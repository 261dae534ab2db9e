/*
 * Converts between UTF-8 and UTF-16 one code point at a time, keeping stray bytes as lone
 * surrogates. TextToWide asks DecodeUtf8 for each sequence and escapes a single byte when there is
 * none; WideToText joins surrogate pairs, undoes the escapes and leaves the rest to AppendUtf8.
 * The round trip rests on DecodeUtf8 refusing encoded surrogates, so that valid input cannot yield
 * a unit that looks like an escape.
 */
#include "imaging/library/wide_text.h"

#include <cstdint>

namespace quorrin {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF carry the bytes 0x80..0xFF

// Length of the valid UTF-8 sequence at text[pos] and its code point; 0 when the bytes there are not one.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only start overlong forms, and leads from 0xF5 on only values past
    // U+10FFFF, so neither is accepted.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - pos < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no valid UTF-8.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

void AppendUtf8(std::string& text, char32_t codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

std::u16string TextToWide(std::string_view text)
{
    std::u16string wide;
    // Enough for any text, since no sequence gives more units than it has bytes: four bytes give
    // two units.
    wide.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, pos, codePoint);
        if (length == 0) {
            // Byte 0xE9 becomes U+DCE9. Only this byte is passed, so a valid sequence right after
            // it is still found.
            wide += static_cast<char16_t>(kEscapeBase + static_cast<std::uint8_t>(text[pos]));
            ++pos;
            continue;
        }
        if (codePoint < 0x10000) {
            wide += static_cast<char16_t>(codePoint);
        } else {
            // U+1F600 leaves 0xF600 here, whose upper bits 0x3D give D83D and lower ten bits 0x200
            // give DE00.
            codePoint -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (codePoint >> 10));
            wide += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        }
        pos += length;
    }
    return wide;
}

std::string WideToText(const char16_t* wide)
{
    return wide == nullptr ? std::string() : WideToText(std::u16string_view(wide));
}

std::string WideToText(std::u16string_view wide)
{
    std::string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size() && wide[i] != u'\0'; ++i) {
        const char16_t unit = wide[i];
        // Pairs are tested before escapes because a pair's second half can lie in the escape
        // range: U+1F480 is D83D DC80, and DC80 on its own would turn into the byte 0x80.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            AppendUtf8(text, 0x10000 + ((static_cast<char32_t>(unit - 0xD800) << 10) | (wide[i + 1] - 0xDC00)));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            text += static_cast<char>(unit - kEscapeBase);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(text, 0xFFFD);  // any other lone surrogate has no byte form
        } else {
            AppendUtf8(text, unit);
        }
    }
    return text;
}

}  // namespace quorrin
