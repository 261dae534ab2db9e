#pragma once
// A number of things in words, for the tools' messages: "1 file", "2 files".

#include <cstddef>
#include <string>
#include <string_view>

namespace quorrin {

inline std::string Counted(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace quorrin
