#pragma once
// Small text operations for camera models and date-time texts. Texts are bytes in the system code page;
// every walk steps over whole characters of that code page (text/code_page.h).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorrin {

using ReplacePair = std::pair<std::string_view, std::string_view>;  // search text, replacement

// Removes blanks (ASCII space, ideographic space) at both ends; blanks inside stay, tabs are no blanks.
std::string Trim(std::string_view text);
// Applies one to five pairs in order, each to the previous result. Matches do not overlap and never start
// inside a character; ASCII letters that are characters of their own match without regard to case, the bytes
// of a multi-byte character only as they are. Empty text or search text: unchanged.
std::string ReplaceEach(std::string_view text, std::initializer_list<ReplacePair> pairs);
// The text between the first `opening` and the next `closing` after it; empty when either is missing.
std::string TextBetween(std::string_view text, std::string_view opening, std::string_view closing);

// ReplaceEach(text, {{"-", ""}, {":", ""}, {" ", space}}): a date-time text's pieces run together.
std::string WithoutDateBreaks(std::string_view text, std::string_view space);
// The text without its malformed bytes (taken out one at a time): only well-formed characters of the code page in
// force (CodePage::WellFormedLength) stay.
std::string WellFormedText(std::string_view text);

}  // namespace quorrin
