#include "organiser/text_edits.h"

#include "text/character_walk.h"
#include "text/code_page.h"

#include <algorithm>

namespace quorrin {
namespace {

unsigned char FoldAsciiCase(unsigned char byte) { return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte; }

// Whether search stands at text[pos], pos being the start of a character. Letters are compared without regard
// to case only where the text holds them as characters of their own: the bytes of a multi-byte character (a
// GBK trail byte can be a letter) must be equal.
bool MatchesAt(std::string_view text, std::size_t pos, std::string_view search, CodePageKind kind)
{
    if (text.size() - pos < search.size()) {
        return false;
    }
    for (std::size_t i = 0; i < search.size();) {
        const std::size_t length = CodePage::CharLength(kind, text, pos + i);
        if (length == 1) {
            if (FoldAsciiCase(static_cast<unsigned char>(text[pos + i])) !=
                FoldAsciiCase(static_cast<unsigned char>(search[i]))) {
                return false;
            }
            ++i;
            continue;
        }
        // The search may end inside this character: compare what it covers of it.
        const std::size_t covered = std::min(length, search.size() - i);
        if (text.compare(pos + i, covered, search, i, covered) != 0) {
            return false;
        }
        i += covered;
    }
    return true;
}

std::string ReplaceOne(std::string_view text, std::string_view search, std::string_view replacement, CodePageKind kind)
{
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (MatchesAt(text, pos, search, kind)) {
            result.append(replacement);
            pos += search.size();
        } else {
            const std::size_t length = CodePage::CharLength(kind, text, pos);
            result.append(text.substr(pos, length));
            pos += length;
        }
    }
    return result;
}

}  // namespace

std::string Trim(std::string_view text) { return std::string(StripBlanks(text, BlankEnds::Both)); }

std::string ReplaceEach(std::string_view text, std::initializer_list<ReplacePair> pairs)
{
    const CodePageKind kind = CodePage::Current();
    std::string current(text);
    for (const auto& [search, replacement] : pairs) {
        if (current.empty() || search.empty()) {
            continue;
        }
        current = ReplaceOne(current, search, replacement, kind);
    }
    return current;
}

std::string TextBetween(std::string_view text, std::string_view opening, std::string_view closing)
{
    // An empty delimiter is found where the search starts.
    const std::size_t open = opening.empty() ? 0 : FindAtCharacter(text, opening);
    if (open == std::string_view::npos) {
        return {};
    }
    const std::size_t start = open + opening.size();
    const std::size_t close = closing.empty() ? start : FindAtCharacter(text, closing, start);
    if (close == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(start, close - start));
}

std::string WithoutDateBreaks(std::string_view text, std::string_view space)
{
    // A text of ASCII bytes alone (every file time) is one character per byte in every code page, so it needs no walk
    // over characters.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return ReplaceEach(text, {{"-", ""}, {":", ""}, {" ", space}});
    }
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == ' ') {
            result.append(space);
        } else if (c != '-' && c != ':') {
            result += c;
        }
    }
    return result;
}

std::string WellFormedText(std::string_view text)
{
    const CodePageKind kind = CodePage::Current();
    std::string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = CodePage::WellFormedLength(kind, text, pos);
        if (length == 0) {
            ++pos;
            continue;
        }
        result.append(text.substr(pos, length));
        pos += length;
    }
    return result;
}

}  // namespace quorrin
