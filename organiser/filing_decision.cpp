#include "organiser/filing_decision.h"

#include "organiser/file_name_checksum.h"
#include "organiser/name_text.h"
#include "text/code_page.h"

#include <algorithm>
#include <charconv>

namespace quorrin {
namespace {

constexpr char kSeparator = '/';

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

bool HoldsSeparator(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = CodePage::CharLength(text, pos);
        if (length == 1 && (text[pos] == '/' || text[pos] == '\\')) {
            return true;
        }
        pos += length;
    }
    return false;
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

// Appends text to key as PlacementGroupKey folds it.
void AppendFolded(std::string_view text, std::string& key)
{
    bool afterHighByte = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // A combining accent (U+0300 to U+036F: lead byte 0xCC or 0xCD) makes one character with the letter
            // before it, which may as well be written with that accent built in.
            if ((byte == 0xCC || byte == 0xCD) && !afterHighByte && !key.empty() && key.back() >= 'a' &&
                key.back() <= 'z') {
                key.pop_back();
            }
            afterHighByte = true;
            continue;
        }
        afterHighByte = false;
        key += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : c;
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
    const std::string cleaned = ReplaceEach(Trim(model), {{"/", ""}, {"<", ""}, {">", ""}, {",", ""}, {"#", ""}});
    // The model becomes part of a file name: no separator and no control character may survive.
    return WithoutControlCharacters(ReplaceEach(cleaned, {{"\\", ""}}));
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
    const std::string model = ModelText(facts.model.empty() ? facts.videoModel : facts.model);

    const std::string year = chosen.substr(0, 4);
    const std::string month = TextBetween(chosen, "-", "-");
    const bool byMonth = monthFolders == 1;
    target.folder.append(saveFolder).append(1, kSeparator).append(year).append(1, kSeparator);
    if (byMonth) {
        target.folder.append(month).append(1, kSeparator);
    }

    const std::string fileName = FileNameOf(sourcePath);
    target.extension = ExtensionOf(fileName);
    const std::string datePart = WithoutDateBreaks(chosen, "_");
    target.stem = datePart + "_" + (model.empty() ? std::string() : model + "_") + Crc32Text(fileName);

    if (saveFolder.empty()) {
        target.refusal = Refusal::NoSaveFolder;
    } else if (!IsPlainFolderPiece(year) || (byMonth && !IsPlainFolderPiece(month)) ||
               !IsPlainFileName(target.stem + (target.extension.empty() ? "" : "." + target.extension))) {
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
