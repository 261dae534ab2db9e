#include "organiser/filed_output.h"

#include "organiser/file_name_checksum.h"

#include <algorithm>

namespace quorrin {
namespace {

constexpr char kSeparator = '/';

bool IsDigits(std::string_view text, std::size_t count)
{
    return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The checksum text of a filed name: "%X" of a CRC-32.
bool IsChecksum(std::string_view text)
{
    if (text.empty() || text.size() > 8 || (text.size() > 1 && text.front() == '0')) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// The number of a numbered name: 2, 3, ...
bool IsNumberAboveOne(std::string_view text)
{
    return !text.empty() && text.front() != '0' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) && text != "1";
}

// "[model_]checksum[_n]": the model may hold anything (also "_"), so the name is read from its end.
bool EndsInChecksum(std::string_view stem)
{
    const auto lastBreak = stem.rfind('_');
    const std::string_view last = lastBreak == std::string_view::npos ? stem : stem.substr(lastBreak + 1);
    if (IsChecksum(last)) {
        return true;
    }
    if (lastBreak == std::string_view::npos || !IsNumberAboveOne(last)) {
        return false;
    }
    const std::string_view rest = stem.substr(0, lastBreak);
    const auto breakBefore = rest.rfind('_');
    return IsChecksum(breakBefore == std::string_view::npos ? rest : rest.substr(breakBefore + 1));
}

bool IsFiledName(std::string_view name, std::string_view year, std::string_view month)
{
    // "yyyyMMdd_HHmmss_" and the rest.
    constexpr std::size_t kDatePart = 16;
    if (name.size() <= kDatePart || !IsDigits(name.substr(0, 8), 8) || name[8] != '_' ||
        !IsDigits(name.substr(9, 6), 6) || name[15] != '_') {
        return false;
    }
    if (name.substr(0, 4) != year || (!month.empty() && name.substr(4, 2) != month)) {
        return false;
    }
    const std::string_view rest = name.substr(kDatePart);
    // The extension is what follows the last "."; without one the model may still hold a ".".
    const auto dot = rest.rfind('.');
    return EndsInChecksum(rest) || (dot != std::string_view::npos && EndsInChecksum(rest.substr(0, dot)));
}

// "checksum" or "checksum_n".
bool IsChecksumNumbered(std::string_view text)
{
    if (IsChecksum(text)) {
        return true;
    }
    const auto lastBreak = text.rfind('_');
    return lastBreak != std::string_view::npos && IsChecksum(text.substr(0, lastBreak)) &&
           IsNumberAboveOne(text.substr(lastBreak + 1));
}

}  // namespace

bool IsFiledAs(std::string_view path, const FilingTarget& own)
{
    if (own.refusal != Refusal::None) {
        return false;
    }
    // An empty piece doubles a separator in the target, which a path that was found on the disk holds once.
    std::string folder;
    folder.reserve(own.folder.size());
    for (const char c : own.folder) {
        if (c != kSeparator || folder.empty() || folder.back() != kSeparator) {
            folder += c;
        }
    }
    if (path.size() <= folder.size() || path.substr(0, folder.size()) != folder) {
        return false;
    }
    std::string_view name = path.substr(folder.size());
    // The stem ends in the checksum of this very name; a copy has its source's there.
    const std::size_t ownChecksum = Crc32Text(name).size();
    if (name.find(kSeparator) != std::string_view::npos || own.stem.size() < ownChecksum) {
        return false;
    }
    const std::string_view prefix = std::string_view(own.stem).substr(0, own.stem.size() - ownChecksum);
    if (!name.starts_with(prefix)) {
        return false;
    }
    name.remove_prefix(prefix.size());
    if (!own.extension.empty()) {
        if (name.size() <= own.extension.size() || !name.ends_with(own.extension) ||
            name[name.size() - own.extension.size() - 1] != '.') {
            return false;
        }
        name.remove_suffix(own.extension.size() + 1);
    }
    return IsChecksumNumbered(name);
}

bool IsFiledOutput(std::string_view path, std::string_view saveFolder)
{
    while (saveFolder.size() > 1 && saveFolder.back() == kSeparator) {
        saveFolder.remove_suffix(1);
    }
    if (saveFolder.empty()) {
        return false;
    }
    const std::size_t start = saveFolder == "/" ? 1 : saveFolder.size() + 1;
    if (path.size() <= start || path.substr(0, saveFolder.size()) != saveFolder || path[start - 1] != kSeparator) {
        return false;
    }
    // "yyyy/name" or "yyyy/MM/name".
    const std::string_view within = path.substr(start);
    const auto first = within.find(kSeparator);
    if (first == std::string_view::npos) {
        return false;
    }
    const std::string_view year = within.substr(0, first);
    std::string_view rest = within.substr(first + 1);
    std::string_view month;
    if (const auto second = rest.find(kSeparator); second != std::string_view::npos) {
        month = rest.substr(0, second);
        rest = rest.substr(second + 1);
        if (!IsDigits(month, 2)) {
            return false;
        }
    }
    return IsDigits(year, 4) && rest.find(kSeparator) == std::string_view::npos && IsFiledName(rest, year, month);
}

}  // namespace quorrin
