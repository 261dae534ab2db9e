#pragma once
// The wildcard patterns of a directory search, matched by the program itself on every system, so that a pattern means
// the same everywhere (Windows' own matching also looks at the short 8.3 names: "*.jpg" would find "photo.jpeg").

#include <string_view>

namespace quorrin {

// Whether the whole name matches the pattern: "*" any run of bytes (also none), "?" exactly one byte, every other
// byte itself without regard to ASCII letter case.
bool MatchesNamePattern(std::string_view pattern, std::string_view name);

// Whether the pattern lets every name through, the way the folder scan asks for all files: "*.*" (also a name without
// a dot) or only stars.
bool MatchesEveryName(std::string_view pattern);

}  // namespace quorrin
