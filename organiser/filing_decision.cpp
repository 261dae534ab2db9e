#include "organiser/filing_decision.h"

#include "organiser/file_name_checksum.h"
#include "organiser/text_edits.h"
#include "text/code_page.h"

#include <charconv>

namespace quorrin {
namespace {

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

// A folder piece that names a folder directly below its parent. An empty piece only doubles a separator.
bool IsPlainFolderPiece(std::string_view piece) { return piece != "." && piece != ".." && !HoldsSeparator(piece); }

bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && !HoldsSeparator(name);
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

bool NeedsFileTimes(std::string_view dateTaken, std::string_view videoDate)
{
    return ExifDateText(dateTaken).empty() && videoDate.empty();
}

FilingTarget ChooseTarget(std::string_view sourcePath, const FileFacts& facts, const FilingLayout& layout)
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

    // The pieces are checked as the picture gives them, and used as a file system takes them.
    const std::string rawYear = chosen.substr(0, 4);
    const std::string rawMonth = TextBetween(chosen, "-", "-");
    const bool byMonth = layout.monthFolders;
    const bool climbs = !IsPlainFolderPiece(rawYear) || (byMonth && !IsPlainFolderPiece(rawMonth));
    // A refused target names the place the picture would lead to, as it is.
    target.folder =
        climbs ? FiledFolder(layout.saveFolder, rawYear, rawMonth, byMonth)
               : FiledFolder(layout.saveFolder, FiledFolderPiece(rawYear), FiledFolderPiece(rawMonth), byMonth);

    const std::string fileName = FileNameOf(sourcePath);
    target.extension = FiledExtension(fileName);
    target.stem = FiledStem(FiledDatePart(chosen), model, Crc32Text(fileName), target.extension);

    if (layout.saveFolder.empty()) {
        target.refusal = Refusal::NoSaveFolder;
    } else if (climbs || !IsPlainFileName(FiledName(target.stem, 1, target.extension))) {
        target.refusal = Refusal::UnusableDate;
    }
    return target;
}

}  // namespace quorrin
