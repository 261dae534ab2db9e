#include "organiser/file_organiser.h"

#include "organiser/file_name_checksum.h"
#include "organiser/file_placement.h"
#include "organiser/file_time_text.h"
#include "organiser/name_text.h"
#include "text/code_page.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace quorrin {
namespace {

constexpr char kSeparator = '/';

// A property's value as text: its bytes up to the first NUL.
std::string RecordText(const PropertyItemRecord& record)
{
    std::string text(record.value.begin(), record.value.end());
    const auto nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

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

// "2019:05:04 13:02:11" gives "2019-05-04 13:02:11"; a zero date gives the empty text. The date becomes part of
// a file name: its control characters go first, before the colons are counted and the blanks trimmed.
std::string ExifDateText(GdipImage& image)
{
    PropertyItemRecord record;
    image.GetPropertyItem(kTagDateTimeOriginal, record);
    std::string text = WithoutControlCharacters(RecordText(record));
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

std::string ModelText(GdipImage& image)
{
    PropertyItemRecord record;
    image.GetPropertyItem(kTagModel, record);
    std::string model = ReplaceEach(Trim(RecordText(record)), {{"/", ""}, {"<", ""}, {">", ""}, {",", ""}, {"#", ""}});
    // The model becomes part of a file name: no separator and no control character may survive.
    return WithoutControlCharacters(ReplaceEach(model, {{"\\", ""}}));
}

// The calendar day of a "yyyy-MM-dd HH:mm:ss" text as the number yyyyMMdd; 0 when it holds no digits.
long DayNumber(const std::string& timeText)
{
    const std::string digits = ReplaceEach(timeText, {{"-", ""}, {":", ""}, {" ", ""}});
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

enum class Sameness { Same, Different, Unknown };

Sameness CompareContent(const std::string& first, const std::string& second)
{
    std::error_code error;
    const auto firstSize = std::filesystem::file_size(first, error);
    if (error) {
        return Sameness::Unknown;
    }
    const auto secondSize = std::filesystem::file_size(second, error);
    if (error) {
        return Sameness::Unknown;
    }
    if (firstSize != secondSize) {
        return Sameness::Different;
    }
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    const File a(std::fopen(first.c_str(), "rb"), &std::fclose);
    const File b(std::fopen(second.c_str(), "rb"), &std::fclose);
    if (!a || !b) {
        return Sameness::Unknown;
    }
    constexpr std::size_t kChunk = 1 << 16;
    auto bufferA = std::make_unique<std::array<char, kChunk>>();
    auto bufferB = std::make_unique<std::array<char, kChunk>>();
    while (true) {
        const std::size_t readA = std::fread(bufferA->data(), 1, kChunk, a.get());
        const std::size_t readB = std::fread(bufferB->data(), 1, kChunk, b.get());
        if (readA != readB) {
            return std::ferror(a.get()) || std::ferror(b.get()) ? Sameness::Unknown : Sameness::Different;
        }
        if (std::char_traits<char>::compare(bufferA->data(), bufferB->data(), readA) != 0) {
            return Sameness::Different;
        }
        if (readA < kChunk) {
            return std::ferror(a.get()) || std::ferror(b.get()) ? Sameness::Unknown : Sameness::Same;
        }
    }
}

enum class TargetState {
    Free,          // nothing there, or nothing that can be told
    SameFile,      // the source itself
    SameContent,   // a file with the source's content
    OtherContent,  // anything else: another file, a folder, a link
    Unreadable,    // a file whose content cannot be compared with the source's: left alone
};

TargetState ExamineTarget(const std::string& source, const std::string& target)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(target, error);
    if (status.type() == std::filesystem::file_type::not_found || error) {
        return TargetState::Free;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        return TargetState::OtherContent;
    }
    if (std::filesystem::equivalent(source, target, error) && !error) {
        return TargetState::SameFile;
    }
    switch (CompareContent(source, target)) {
        case Sameness::Same:
            return TargetState::SameContent;
        case Sameness::Different:
            return TargetState::OtherContent;
        case Sameness::Unknown:
            break;
    }
    return TargetState::Unreadable;
}

struct Placement {
    std::string target;
    bool placed = false;
};

// Copies or moves source into folder under stem + extension, or under stem + "_2", "_3", ... when another
// file holds that name. An existing file is replaced only by a copy of the same content.
Placement Place(const std::string& source, const std::string& folder, const std::string& stem,
                const std::string& extension, std::int32_t handlingMode)
{
    const bool copying = handlingMode == kHandlingCopy;
    const std::string dotExtension = extension.empty() ? std::string() : "." + extension;
    for (long suffix = 1;;) {
        std::string target = folder + stem;
        if (suffix > 1) {
            target += '_';
            target += std::to_string(suffix);
        }
        target += dotExtension;
        // A new name is taken only if nothing holds it at that moment, also against another program making it
        // meanwhile; only a failure makes the name worth a closer look.
        if (copying ? CopyFileTo(source, target, true) : MoveFileTo(source, target)) {
            return {target, true};
        }
        switch (ExamineTarget(source, target)) {
            case TargetState::Free:  // the placement itself failed
            case TargetState::Unreadable:
                return {target, false};
            case TargetState::SameFile:
                return {target, true};
            case TargetState::SameContent:
                // Filing the same file again: a copy renews it, a move leaves the source where it is.
                return {target, copying ? CopyFileTo(source, target, false) : true};
            case TargetState::OtherContent:
                ++suffix;
                break;
        }
    }
}

}  // namespace

std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window)
{
    static const FileTimeReader readFileTimes = &ReadFileTimeTexts;
    return OrganiseFile(sourcePath, saveFolder, handlingMode, monthFolders, image, window, readFileTimes);
}

std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window,
                         const FileTimeReader& readFileTimes)
{
    image.LoadFile(sourcePath);
    const std::string exifDate = ExifDateText(image);

    std::string creationText;
    std::string lastWriteText;
    readFileTimes(sourcePath, creationText, lastWriteText);

    const std::string model = ModelText(image);

    std::string chosen = exifDate;
    if (chosen.empty()) {
        // Calendar days only: on the same day the creation time wins whatever the time of day.
        chosen = DayNumber(creationText) <= DayNumber(lastWriteText) ? creationText : lastWriteText;
    }

    const std::string year = chosen.substr(0, 4);
    const std::string month = TextBetween(chosen, "-", "-");
    const bool byMonth = monthFolders == 1;
    std::string folder = saveFolder + kSeparator + year + kSeparator;
    if (byMonth) {
        folder += month + kSeparator;
    }

    const std::string fileName = FileNameOf(sourcePath);
    const std::string extension = ExtensionOf(fileName);
    const std::string checksum = Crc32Text(fileName);
    const std::string datePart = ReplaceEach(chosen, {{"-", ""}, {":", ""}, {" ", "_"}});
    const std::string stem = datePart + "_" + (model.empty() ? std::string() : model + "_") + checksum;
    const std::string targetName = stem + (extension.empty() ? std::string() : "." + extension);
    std::string target = folder + targetName;

    const auto reportFailedCopy = [&] {
        if (handlingMode == kHandlingCopy) {
            window.AppendLogText("\r\n复制失败提示：" + sourcePath + " ----> " + target + "\r\n");
        }
    };

    // Year, month and date part come from the picture: they may only name places directly below the save folder.
    if (saveFolder.empty() || !IsPlainFolderPiece(year) || (byMonth && !IsPlainFolderPiece(month)) ||
        !IsPlainFileName(targetName)) {
        reportFailedCopy();
        return target;
    }

    if (!IsExistingDirectory(folder)) {
        EnsureDirectoryPath(folder);
    }
    if (handlingMode != kHandlingCopy && handlingMode != kHandlingMove) {
        return target;
    }
    const Placement placement = Place(sourcePath, folder, stem, extension, handlingMode);
    target = placement.target;
    if (!placement.placed) {
        reportFailedCopy();
    }
    return target;
}

}  // namespace quorrin
