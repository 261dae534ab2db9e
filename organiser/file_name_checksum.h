#pragma once
// The checksum in every filed name: the CRC-32 of the source file's name (not of its content).

#include <string>
#include <string_view>

namespace quorrin {

// The last component of a path (after the last platform separator); empty when the path ends in one.
std::string FileNameOf(std::string_view path);
// CRC-32 (ISO-HDLC, as zlib computes it) of the bytes, as upper-case hex without leading zeros ("%X");
// the empty text for no bytes.
std::string Crc32Text(std::string_view bytes);

}  // namespace quorrin
