#pragma once
// Conversions between the program's 8-bit texts and the UTF-16 texts that the image library takes.
//
// The 8-bit code page here is UTF-8, and file names are bytes that need not be valid UTF-8. So that every name
// survives the way there and back, a byte that is not part of a valid UTF-8 sequence becomes the lone surrogate
// U+DC80 + (byte - 0x80) on the way to UTF-16, and such a surrogate becomes that byte again on the way back.

#include <string>
#include <string_view>

namespace quorrin {

// text as UTF-16; data() is followed by a NUL character.
std::u16string TextToWide(std::string_view text);

// The UTF-16 text up to its first NUL character, back as 8-bit text.
std::string WideToText(const char16_t* wide);
std::string WideToText(std::u16string_view wide);

}  // namespace quorrin
