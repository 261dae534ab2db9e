#include "text/character_walk.h"

#include "text/code_page.h"

namespace quorrin {

std::string_view StripBlanks(std::string_view text, BlankEnds ends)
{
    const bool atStart = ends != BlankEnds::End;
    const bool atEnd = ends != BlankEnds::Start;
    const CodePageKind kind = CodePage::Current();
    const std::string_view wideSpace = CodePage::IdeographicSpace(kind);
    std::size_t pos = 0;
    std::size_t begin = 0;
    std::size_t end = 0;  // just after the last character that is no blank
    bool leading = true;
    // Trailing blanks are found on the forward walk: in a double-byte code page a byte cannot tell from
    // behind whether it is a lead or a trail byte.
    while (pos < text.size()) {
        const std::size_t length = CodePage::CharLength(kind, text, pos);
        const bool blank = text[pos] == ' ' || (length == wideSpace.size() && text.substr(pos, length) == wideSpace);
        if (!blank) {
            end = pos + length;
            leading = false;
        } else if (leading && atStart) {
            begin = pos + length;
        }
        pos += length;
    }
    if (!atEnd) {
        end = text.size();
    }
    return end > begin ? text.substr(begin, end - begin) : std::string_view();
}

std::size_t FindAtCharacter(std::string_view text, std::string_view needle, std::size_t from)
{
    if (needle.empty()) {
        return std::string_view::npos;
    }
    const CodePageKind kind = CodePage::Current();
    for (std::size_t pos = from; pos + needle.size() <= text.size(); pos += CodePage::CharLength(kind, text, pos)) {
        if (text.compare(pos, needle.size(), needle) == 0) {
            return pos;
        }
    }
    return std::string_view::npos;
}

}  // namespace quorrin
