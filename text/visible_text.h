#pragma once
// Texts made safe to show in a list of lines: every byte of a name can be seen, none cuts or breaks the line.

#include <string>
#include <string_view>

namespace quorrin {

// `text` with every control byte (0x00 to 0x1F, and 0x7F) written as "\x" and two capital hexadecimal digits, so
// that a name holding a line break, a tab or the byte 0x1A (where a text taken from a TextAccumulator ends) shows
// whole on one line. Every other byte stays as it is: no such byte is part of a multi-byte character in UTF-8 or in
// a double-byte code page, and the rest of the text is left to the view (a backslash stays a backslash).
std::string VisibleText(std::string_view text);
// Whether `text` holds a control byte, which VisibleText would write out; without one VisibleText gives it unchanged.
bool HasControlBytes(std::string_view text);

}  // namespace quorrin
