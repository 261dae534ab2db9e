#include "organiser/filing_decision.h"

#include "organiser/file_name_checksum.h"
#include "organiser/text_edits.h"
#include "text/code_page.h"

#include <algorithm>
#include <charconv>

namespace quorrin {
namespace {

constexpr char kSeparator = '/';
// Room kept in every name for the number of a numbered name ("_2" ... "_9999999").
constexpr std::size_t kNumberRoom = 8;

// Removes every single-byte character below 0x20 and 0x7F (whole characters only, so no byte of a
// multi-byte character is touched).
std::string WithoutControlCharacters(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = CodePage::CharLength(text, pos);
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (length != 1 || (byte >= 0x20 && byte != 0x7F)) {
            result.append(text.substr(pos, length));
        }
        pos += length;
    }
    return result;
}

// ReplaceEach(text, {{"-", ""}, {":", ""}, {" ", space}}): the date-time's pieces run together. A text of ASCII bytes
// alone (every file time) is one character per byte in every code page, so it needs no walk over characters.
std::string WithoutDateBreaks(std::string_view text, std::string_view space)
{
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

// The calendar day of a "yyyy-MM-dd HH:mm:ss" text as the number yyyyMMdd; 0 when it holds no digits.
long DayNumber(const std::string& timeText)
{
    const std::string digits = WithoutDateBreaks(timeText, "");
    const std::string_view day = std::string_view(digits).substr(0, 8);
    long number = 0;
    std::from_chars(day.data(), day.data() + day.size(), number);
    return number;
}

// A "/" separates wherever it stands, also after a byte that a double-byte code page would pair it with (no such code
// page uses it as a trail byte); a "\\" only as a character of its own (it is a trail byte of many GBK and Big5
// characters).
bool HoldsSeparator(std::string_view text)
{
    if (text.find('/') != std::string_view::npos) {
        return true;
    }
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = CodePage::CharLength(text, pos);
        if (length == 1 && text[pos] == '\\') {
            return true;
        }
        pos += length;
    }
    return false;
}

// The bytes of a well-formed character of the code page in force: malformed bytes go, one at a time.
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

// A folder piece that names a folder directly below its parent. An empty piece only doubles a separator.
bool IsPlainFolderPiece(std::string_view piece) { return piece != "." && piece != ".." && !HoldsSeparator(piece); }

bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && !HoldsSeparator(name);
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

std::string ExifDateText(std::string_view dateTaken)
{
    // The date becomes part of a file name: its control characters go first, before the colons are counted and the
    // blanks trimmed.
    std::string text = WithoutControlCharacters(dateTaken);
    // Only the first two colons, wherever they are: later ones belong to the time.
    int replaced = 0;
    for (char& c : text) {
        if (replaced == 2) {
            break;
        }
        if (c == ':') {
            c = '-';
            ++replaced;
        }
    }
    text = Trim(text);
    if (text.find("0000-00-00") != std::string::npos) {
        text.clear();
    }
    return text;
}

std::string ModelText(std::string_view model)
{
    // Malformed bytes go first, so that none hides a "/" from the removals (a double-byte walk would pair them).
    const std::string cleaned =
        ReplaceEach(Trim(WellFormedText(model)), {{"/", ""}, {"<", ""}, {">", ""}, {",", ""}, {"#", ""}});
    // The model becomes part of a file name: no separator and nothing a file system or a listing cannot take.
    return NameFitText(ReplaceEach(cleaned, {{"\\", ""}}));
}

std::string NameFitText(std::string_view text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F && std::string_view("\"*:<>?|").find(c) == std::string_view::npos;
    });
    return plain ? std::string(text) : WithoutUnfitCharacters(WellFormedText(text));
}

bool NeedsFileTimes(std::string_view dateTaken, std::string_view videoDate)
{
    return ExifDateText(dateTaken).empty() && videoDate.empty();
}

std::string FilingTarget::Path() const
{
    std::string path;
    path.reserve(folder.size() + stem.size() + 1 + extension.size());
    path.append(folder).append(stem);
    if (!extension.empty()) {
        path.append(1, '.').append(extension);
    }
    return path;
}

FilingTarget ChooseTarget(std::string_view sourcePath, const FileFacts& facts, std::string_view saveFolder,
                          std::int32_t monthFolders)
{
    FilingTarget target;
    std::string chosen = ExifDateText(facts.dateTaken);
    target.dateSource = DateSource::Exif;
    if (chosen.empty() && !facts.videoDate.empty()) {
        chosen = facts.videoDate;
        target.dateSource = DateSource::Video;
    } else if (chosen.empty()) {
        // Calendar days only: on the same day the creation time wins whatever the time of day.
        chosen =
            DayNumber(facts.creationText) <= DayNumber(facts.lastWriteText) ? facts.creationText : facts.lastWriteText;
        target.dateSource = DateSource::FileTimes;
    }
    std::string model = ModelText(facts.model.empty() ? facts.videoModel : facts.model);

    // The pieces are checked as the picture gives them, and used as a file system takes them.
    const std::string rawYear = chosen.substr(0, 4);
    const std::string rawMonth = TextBetween(chosen, "-", "-");
    const bool byMonth = monthFolders == 1;
    const bool climbs = !IsPlainFolderPiece(rawYear) || (byMonth && !IsPlainFolderPiece(rawMonth));
    // A refused target names the place the picture would lead to, as it is.
    const std::string year = climbs ? rawYear : WithoutTrailingDotsAndSpaces(NameFitText(rawYear));
    const std::string month = climbs ? rawMonth : WithoutTrailingDotsAndSpaces(NameFitText(rawMonth));
    target.folder.append(saveFolder).append(1, kSeparator).append(year).append(1, kSeparator);
    if (byMonth) {
        target.folder.append(month).append(1, kSeparator);
    }

    const std::string fileName = FileNameOf(sourcePath);
    target.extension = WithoutTrailingDotsAndSpaces(NameFitText(ExtensionOf(fileName)));
    const std::string datePart = NameFitText(WithoutDateBreaks(chosen, "_"));
    const std::string checksum = Crc32Text(fileName);
    // A long model is cut so that the whole name, numbered or not, stays within the longest name file systems take.
    const std::size_t rest = datePart.size() + 1 + checksum.size() + kNumberRoom +
                             (target.extension.empty() ? 0 : 1 + target.extension.size());
    if (!model.empty() && rest + model.size() + 1 > kLongestName) {
        model = rest + 1 < kLongestName ? std::string(CutToFit(model, kLongestName - rest - 1)) : std::string();
    }
    target.stem = datePart + "_" + (model.empty() ? std::string() : model + "_") + checksum;

    if (saveFolder.empty()) {
        target.refusal = Refusal::NoSaveFolder;
    } else if (climbs || !IsPlainFileName(target.stem + (target.extension.empty() ? "" : "." + target.extension))) {
        target.refusal = Refusal::UnusableDate;
    }
    return target;
}

std::string PlacementGroupKey(const FilingTarget& target)
{
    std::string_view stem = target.stem;
    for (;;) {
        const auto digits = stem.find_last_not_of("0123456789");
        if (digits == std::string_view::npos || digits + 1 == stem.size() || stem[digits] != '_') {
            break;
        }
        stem = stem.substr(0, digits);
    }
    std::string key;
    key.reserve(target.folder.size() + stem.size() + 1 + target.extension.size());
    AppendFolded(target.folder, key);
    AppendFolded(stem, key);
    // Neither the stem nor the extension holds a separator: this one keeps them apart.
    key += '/';
    AppendFolded(target.extension, key);
    return key;
}

}  // namespace quorrin
