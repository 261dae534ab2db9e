/*
 * Judges paths by their text: IsSystemFile tests the file's own name first, then walks the folders
 * between root and that name. Listed names must match whole, though not in ASCII case.
 */
#include "organiser/system_files.h"

#include <algorithm>
#include <array>

namespace quorrin {
namespace {

constexpr char kSeparator = '/';

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool IsOneOf(std::string_view name, const auto& names)
{
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return EqualIgnoringAsciiCase(name, n); });
}

}  // namespace

bool IsSystemFileName(std::string_view name)
{
    constexpr std::array<std::string_view, 3> kNames = {".DS_Store", "Thumbs.db", "desktop.ini"};
    // "._name" holds the macOS metadata of "name" on a disk without room for it (FAT, exFAT, a share).
    return (name.size() > 2 && name.starts_with("._")) || IsOneOf(name, kNames);
}

bool IsSystemFolderName(std::string_view name)
{
    constexpr std::array<std::string_view, 5> kNames = {".Trashes", ".Spotlight-V100", ".fseventsd", "$RECYCLE.BIN",
                                                        "System Volume Information"};
    return IsOneOf(name, kNames);
}

bool IsSystemFile(std::string_view path, std::string_view root)
{
    const auto lastBreak = path.rfind(kSeparator);
    if (IsSystemFileName(lastBreak == std::string_view::npos ? path : path.substr(lastBreak + 1))) {
        return true;
    }
    // A root of "/" becomes empty here and still works, as the path's own first "/" then follows
    // it.
    while (!root.empty() && root.back() == kSeparator) {
        root.remove_suffix(1);
    }
    // The length test comes first so that path[root.size()] stays in range; it also ends the
    // search for a file directly in root. The separator test keeps "/card2/a.jpg" from counting as
    // beneath "/card".
    if (lastBreak == std::string_view::npos || lastBreak <= root.size() || !path.starts_with(root) ||
        path[root.size()] != kSeparator) {
        return false;
    }
    // The folders between root and the name.
    std::string_view folders = path.substr(root.size() + 1, lastBreak - root.size() - 1);
    // For root "/card" and "/card/.Trashes/501/a.jpg" the text walked is ".Trashes/501", and its
    // first piece already matches.
    while (!folders.empty()) {
        const auto end = std::min(folders.find(kSeparator), folders.size());
        if (IsSystemFolderName(folders.substr(0, end))) {
            return true;
        }
        // The last piece has no separator after it, so the step is held to what is left.
        folders.remove_prefix(std::min(end + 1, folders.size()));
    }
    return false;
}

}  // namespace quorrin
