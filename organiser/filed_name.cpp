#include "organiser/filed_name.h"

#include "organiser/file_name_checksum.h"
#include "organiser/text_edits.h"
#include "text/code_page.h"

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
    // The extension follows a "." after the checksum: a shot's member's holds dots of its own ("CR2.xmp"), and the
    // model may hold a "." too.
    if (EndsInChecksum(rest)) {
        return true;
    }
    for (auto dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.', dot + 1)) {
        if (EndsInChecksum(rest.substr(0, dot))) {
            return true;
        }
    }
    return false;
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

// Room kept in every name for the number of a numbered name ("_2" ... "_9999999").
constexpr std::size_t kNumberRoom = 8;

// A character a name must not hold: one that FAT, exFAT or NTFS refuse in a name (control characters and
// " * : < > ? |), or one that hides or reorders text in a listing (C1 controls, the soft hyphen, zero-width characters,
// bidirectional marks, embeddings, overrides and isolates, line and paragraph separators). `ch` is one well-formed
// character.
bool IsUnfitInName(std::string_view ch, CodePageKind kind)
{
    const auto lead = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1) {
        return lead < 0x20 || lead == 0x7F || std::string_view("\"*:<>?|").find(ch[0]) != std::string_view::npos;
    }
    if (kind != CodePageKind::Utf8) {
        return false;  // no double-byte code page holds any of them
    }
    char32_t code = lead & (0xFF >> (ch.size() + 1));
    for (std::size_t i = 1; i < ch.size(); ++i) {
        code = code << 6 | (static_cast<unsigned char>(ch[i]) & 0x3F);
    }
    return (code >= 0x80 && code <= 0x9F) || code == 0xAD || code == 0x61C || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2069) || code == 0xFEFF;
}

// A piece of a name without any character IsUnfitInName refuses. Plain ASCII (every file time) is one character per
// byte in every code page.
std::string WithoutUnfitCharacters(std::string_view text)
{
    const CodePageKind kind = CodePage::Current();
    std::string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = CodePage::CharLength(kind, text, pos);
        if (!IsUnfitInName(text.substr(pos, length), kind)) {
            result.append(text.substr(pos, length));
        }
        pos += length;
    }
    return result;
}

// The last piece of a name, or a folder's name: Windows drops dots and spaces at its end, so none may stand there.
std::string WithoutTrailingDotsAndSpaces(std::string text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The first bytes of text, at most `most`, cut between two characters.
std::string_view CutToFit(std::string_view text, std::size_t most)
{
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t length = CodePage::CharLength(text, end);
        if (end + length > most) {
            break;
        }
        end += length;
    }
    return text.substr(0, end);
}

// The piece of the name after its last "."; a trailing "." adds no empty piece. A name without "." has none.
std::string ExtensionOf(std::string_view name)
{
    if (name.find('.') == std::string_view::npos) {
        return {};
    }
    std::string_view rest = name;
    if (rest.back() == '.') {
        rest.remove_suffix(1);
    }
    const auto dot = rest.rfind('.');
    return std::string(dot == std::string_view::npos ? rest : rest.substr(dot + 1));
}

// Whether a character above 0x7F may stand, on some file system, for this ASCII character (lower case): by case
// folding or canonical decomposition (see PlacementGroupKey).
bool MayStandForNonAscii(char c) { return std::string_view("afiklnst;`").find(c) != std::string_view::npos; }

// Appends text to key as PlacementGroupKey folds it.
void AppendFolded(std::string_view text, std::string& key)
{
    bool afterHighByte = false;
    bool afterLetter = false;  // the last character was a letter, and is the last of the key
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // A combining accent (U+0300 to U+036F: lead byte 0xCC or 0xCD) makes one character with the letter
            // before it, which may as well be written with that accent built in.
            if ((byte == 0xCC || byte == 0xCD) && !afterHighByte && afterLetter) {
                key.pop_back();
            }
            afterHighByte = true;
            afterLetter = false;
            continue;
        }
        afterHighByte = false;
        const char folded = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : c;
        afterLetter = false;
        if (MayStandForNonAscii(folded)) {
            continue;
        }
        key += folded;
        afterLetter = folded >= 'a' && folded <= 'z';
    }
}

}  // namespace

std::string NameFitText(std::string_view text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F && std::string_view("\"*:<>?|").find(c) == std::string_view::npos;
    });
    return plain ? std::string(text) : WithoutUnfitCharacters(WellFormedText(text));
}

std::string FiledFolder(std::string_view saveFolder, std::string_view year, std::string_view month, bool byMonth)
{
    std::string folder;
    folder.reserve(saveFolder.size() + year.size() + month.size() + 3);
    folder.append(saveFolder).append(1, kSeparator).append(year).append(1, kSeparator);
    if (byMonth) {
        folder.append(month).append(1, kSeparator);
    }
    return folder;
}

std::string FiledFolderPiece(std::string_view piece) { return WithoutTrailingDotsAndSpaces(NameFitText(piece)); }

std::string FiledDatePart(std::string_view dateTime) { return NameFitText(WithoutDateBreaks(dateTime, "_")); }

std::string FiledExtension(std::string_view fileName)
{
    return WithoutTrailingDotsAndSpaces(NameFitText(ExtensionOf(fileName)));
}

std::string FiledShotExtension(std::string_view extensions)
{
    return WithoutTrailingDotsAndSpaces(NameFitText(extensions));
}

std::string FiledStem(std::string_view datePart, std::string_view model, std::string_view checksum,
                      std::string_view extension)
{
    // A long model is cut so that the whole name, numbered or not, stays within the longest name file systems take.
    const std::size_t rest =
        datePart.size() + 1 + checksum.size() + kNumberRoom + (extension.empty() ? 0 : 1 + extension.size());
    if (!model.empty() && rest + model.size() + 1 > kLongestName) {
        model = rest + 1 < kLongestName ? CutToFit(model, kLongestName - rest - 1) : std::string_view();
    }
    std::string stem;
    stem.reserve(datePart.size() + model.size() + checksum.size() + 2);
    stem.append(datePart).append(1, '_');
    if (!model.empty()) {
        stem.append(model).append(1, '_');
    }
    stem.append(checksum);
    return stem;
}

std::string FiledName(std::string_view stem, long number, std::string_view extension)
{
    std::string name(stem);
    if (number > 1) {
        name += '_';
        name += std::to_string(number);
    }
    if (!extension.empty()) {
        name.append(1, '.').append(extension);
    }
    return name;
}

std::string FilingTarget::Path() const { return folder + FiledName(stem, 1, extension); }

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

std::string PlacementGroupKey(const FilingTarget& target)
{
    std::string_view stem = target.stem;
    stem = stem.substr(0, stem.find('.'));
    for (;;) {
        const auto digits = stem.find_last_not_of("0123456789");
        if (digits == std::string_view::npos || digits + 1 == stem.size() || stem[digits] != '_') {
            break;
        }
        stem = stem.substr(0, digits);
    }
    std::string key;
    key.reserve(target.folder.size() + stem.size());
    AppendFolded(target.folder, key);
    AppendFolded(stem, key);
    return key;
}

}  // namespace quorrin
