/*
 * Matches names against wildcards in one forward scan that falls back to the latest star on a
 * mismatch; a separate test recognises patterns that need no matching.
 */
#include "platform/name_pattern.h"

#include <cstddef>

namespace quorrin {

namespace {

unsigned char FoldAsciiCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

// Iterative, with one remembered star, so no pattern can make it slow.
bool MatchesNamePattern(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        // Tested before the literal case, or a "*" in the name would use up the star as an
        // ordinary byte.
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldAsciiCase(static_cast<unsigned char>(pattern[p])) ==
                                             FoldAsciiCase(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // The star takes one more byte and the rest is tried again: "*ab" on "aab" fails at
            // the second "a", restarts at name index 1 and matches.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool MatchesEveryName(std::string_view pattern)
{
    return pattern == "*.*" || pattern.find_first_not_of('*') == std::string_view::npos;
}

}  // namespace quorrin
