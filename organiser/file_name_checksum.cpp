#include "organiser/file_name_checksum.h"

#include <zlib.h>

#include <cstdio>

#include "text/code_page.h"

namespace quorrin {
namespace {

// The program's paths are "/" separated on every system; Windows also takes "\\" (a paths typed there may hold it),
// which on POSIX systems is a character of a name like any other.
bool IsSeparator(char c)
{
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

}  // namespace

std::string FileNameOf(std::string_view path)
{
    // Walk whole characters: in a double-byte code page a trail byte can equal the separator's byte.
    const CodePageKind kind = CodePage::Current();
    std::size_t nameStart = 0;
    for (std::size_t pos = 0; pos < path.size(); pos += CodePage::CharLength(kind, path, pos)) {
        if (IsSeparator(path[pos])) {
            nameStart = pos + 1;
        }
    }
    return std::string(path.substr(nameStart));
}

std::string Crc32Text(std::string_view bytes)
{
    if (bytes.empty()) {
        return {};
    }
    const uLong crc = crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    char text[9];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(crc));
    return text;
}

}  // namespace quorrin
