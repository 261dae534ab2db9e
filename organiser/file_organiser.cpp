#include "organiser/file_organiser.h"

#include "organiser/file_name_checksum.h"
#include "organiser/file_placement.h"
#include "organiser/file_time_text.h"
#include "organiser/name_text.h"
#include "text/code_page.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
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

// A dry run makes no folder, but a real run fails where a level of the folder cannot be made: where the nearest
// existing level is no folder.
std::error_code FolderCannotBeMade(const std::string& folder)
{
    std::string level = folder;
    while (!level.empty() && level.back() == kSeparator) {
        level.pop_back();
    }
    while (!level.empty()) {
        if (IsExistingDirectory(level)) {
            return {};
        }
        if (std::filesystem::exists(std::filesystem::path(level))) {
            return std::make_error_code(std::errc::not_a_directory);
        }
        const auto slash = level.rfind(kSeparator);
        if (slash == std::string::npos) {
            break;
        }
        level.resize(slash);
    }
    return {};
}

// The line under a failed copy's line that says what to fix: the system's reason, or why nothing was tried.
std::string FailureReason(const PlacementResult& result, const std::string& saveFolder)
{
    if (result.outcome == PlacementOutcome::Failed) {
        return "原因：" + (result.error ? result.error.message() : std::string("未知错误"));
    }
    if (saveFolder.empty()) {
        return "原因：没有指定保存目录";
    }
    return "原因：照片里的拍摄日期不能用作文件夹名或文件名";
}

}  // namespace

std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window)
{
    PlacementResult result;
    return OrganiseFile(sourcePath, saveFolder, handlingMode, monthFolders, image, window, result);
}

std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window,
                         const FileTimeReader& readFileTimes)
{
    PlacementResult result;
    return OrganiseFile(sourcePath, saveFolder, handlingMode, monthFolders, image, window, result,
                        {.readFileTimes = &readFileTimes});
}

std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window, PlacementResult& result,
                         const FilingOptions& options)
{
    // One open of the source serves its picture, its times and its copy.
    OpenedSource source;
    const bool opened = OpenSource(sourcePath, source);
    if (opened) {
        image.LoadOpenFile(sourcePath, source.file, source.status);
    } else {
        image.LoadFile(sourcePath);
    }
    const std::string exifDate = ExifDateText(image);

    // The file times stand in only where the picture has no date.
    std::string creationText;
    std::string lastWriteText;
    if (exifDate.empty()) {
        if (options.readFileTimes != nullptr) {
            (*options.readFileTimes)(sourcePath, creationText, lastWriteText);
        } else if (opened && source.status.kind != FileStatus::Kind::Directory) {
            FileTimeTexts(TimesOf(source.status), creationText, lastWriteText);
        } else {
            ReadFileTimeTexts(sourcePath, creationText, lastWriteText);
        }
    }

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
    result = PlacementResult{PlacementOutcome::Refused, folder + targetName, {}};

    const bool dryRun = options.plan != nullptr;
    const auto reportFailedCopy = [&] {
        if (handlingMode == kHandlingCopy && !dryRun) {
            window.AppendLogText("\r\n复制失败提示：" + sourcePath + " ----> " + result.target + "\r\n" +
                                 FailureReason(result, saveFolder) + "\r\n");
        }
    };

    // Year, month and date part come from the picture: they may only name places directly below the save folder.
    if (saveFolder.empty() || !IsPlainFolderPiece(year) || (byMonth && !IsPlainFolderPiece(month)) ||
        !IsPlainFileName(targetName)) {
        reportFailedCopy();
        return result.target;
    }

    const bool known = options.knownFolders != nullptr && options.knownFolders->contains(folder);
    if (dryRun && !known) {
        // A dry run changes nothing, so a folder that could be made once can be made for every later file too.
        if (const std::error_code blocked = FolderCannotBeMade(folder); !blocked) {
            if (options.knownFolders != nullptr) {
                options.knownFolders->insert(folder);
            }
        } else if (handlingMode == kHandlingCopy || handlingMode == kHandlingMove) {
            result.outcome = PlacementOutcome::Failed;
            result.error = blocked;
            return result.target;
        }
    }
    std::error_code folderError;  // why the target folder could not be made
    const auto makeFolder = [&] {
        if (!IsExistingDirectory(folder) && !EnsureDirectoryPath(folder)) {
            folderError = {errno, std::generic_category()};
            return;
        }
        folderError.clear();
        if (options.knownFolders != nullptr) {
            options.knownFolders->insert(folder);
        }
    };
    if (!dryRun && !known) {
        makeFolder();
    }
    if (handlingMode != kHandlingCopy && handlingMode != kHandlingMove) {
        result.outcome = PlacementOutcome::FolderOnly;
        return result.target;
    }
    const Placing placing = handlingMode == kHandlingCopy ? Placing::Copy : Placing::Move;
    result = PlaceFile(sourcePath, folder, stem, extension, placing, options.plan, opened ? &source : nullptr);
    if (!dryRun && known && result.outcome == PlacementOutcome::Failed &&
        result.error == std::errc::no_such_file_or_directory && !IsExistingDirectory(folder)) {
        // The folder went away during the run.
        options.knownFolders->erase(folder);
        makeFolder();
        result = PlaceFile(sourcePath, folder, stem, extension, placing, options.plan, opened ? &source : nullptr);
    }
    if (result.outcome == PlacementOutcome::Failed && folderError &&
        result.error == std::errc::no_such_file_or_directory) {
        // The copy found no folder to go into: its reason is why the folder could not be made.
        result.error = folderError;
    }
    if (result.outcome == PlacementOutcome::Failed) {
        reportFailedCopy();
    }
    return result.target;
}

}  // namespace quorrin
