#pragma once
// Walks over whole characters of the code page in force (text/code_page.h): blank trimming and searches
// that never start inside a character. Shared by the name-text helpers and the text accumulator.

#include <cstddef>
#include <string_view>

namespace quorrin {

// The ends of a text that lose their blanks.
enum class BlankEnds { Start, End, Both };

// The part of text without the blanks (ASCII space, ideographic space) at the given ends. Blanks inside stay;
// tab, carriage return and line feed are no blanks. Empty when text is blanks only.
std::string_view StripBlanks(std::string_view text, BlankEnds ends);

// Byte offset of the first exact occurrence of needle that starts on a character boundary at or after from
// (from must itself be a boundary); npos when there is none or needle is empty.
std::size_t FindAtCharacter(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace quorrin
