#include "organiser/filing_decision.h"

#include "organiser/exif_date_rule.h"
#include "organiser/file_name_checksum.h"
#include "organiser/shot_grouping.h"
#include "organiser/text_edits.h"
#include "text/code_page.h"

#include <algorithm>
#include <charconv>

namespace quorrin {
namespace {

// The calendar day of a "yyyy-MM-dd HH:mm:ss" text as the number yyyyMMdd; 0 when it holds no digits.
long DayNumber(std::string_view timeText)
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

// A video's date as filing takes it: a real date-time "yyyy-MM-dd HH:mm:ss", as the video readers give it.
bool IsVideoDate(std::string_view videoDate) { return DateTimeSeconds(videoDate).has_value(); }

// The date-time a file is filed by, where it comes from, and the model.
struct DatedModel {
    std::string date;
    DateSource source = DateSource::None;
    std::string model;
};

DatedModel DatedModelOf(const FileFacts& facts)
{
    DatedModel dated{UsableExifDate(facts.dateTaken), DateSource::Exif, {}};
    if (dated.date.empty() && IsVideoDate(facts.videoDate)) {
        dated = {facts.videoDate, DateSource::Video, {}};
    } else if (dated.date.empty()) {
        dated = {FileTimesDate(facts.creationText, facts.lastWriteText), DateSource::FileTimes, {}};
    }
    dated.model = ModelText(facts.model.empty() ? facts.videoModel : facts.model);
    return dated;
}

// The target of a name with this checksum and extension, filed by `dated`; the model is cut to fit the longest
// extension of the names that share the stem.
FilingTarget TargetOf(const DatedModel& dated, const std::string& checksum, const std::string& extension,
                      const std::string& longestExtension, const FilingLayout& layout)
{
    FilingTarget target;
    target.dateSource = dated.source;
    // The pieces are checked as the date gives them, and used as a file system takes them.
    const std::string rawYear = dated.date.substr(0, 4);
    const std::string rawMonth = TextBetween(dated.date, "-", "-");
    const bool byMonth = layout.monthFolders;
    const bool climbs = !IsPlainFolderPiece(rawYear) || (byMonth && !IsPlainFolderPiece(rawMonth));
    // A refused target names the place the date would lead to, as it is.
    target.folder =
        climbs ? FiledFolder(layout.saveFolder, rawYear, rawMonth, byMonth)
               : FiledFolder(layout.saveFolder, FiledFolderPiece(rawYear), FiledFolderPiece(rawMonth), byMonth);
    target.extension = extension;
    target.stem = FiledStem(FiledDatePart(dated.date), dated.model, checksum, longestExtension);
    if (layout.saveFolder.empty()) {
        target.refusal = Refusal::NoSaveFolder;
    } else if (climbs || !IsPlainFileName(FiledName(target.stem, 1, target.extension))) {
        target.refusal = Refusal::UnusableName;
    }
    return target;
}

}  // namespace

std::string ModelText(std::string_view model)
{
    // Malformed bytes go first, so that none hides a "/" from the removals (a double-byte walk would pair them).
    const std::string cleaned =
        ReplaceEach(Trim(WellFormedText(model)), {{"/", ""}, {"<", ""}, {">", ""}, {",", ""}, {"#", ""}});
    // The model becomes part of a file name: no separator and nothing a file system or a listing cannot take.
    return NameFitText(ReplaceEach(cleaned, {{"\\", ""}}));
}

std::string FileTimesDate(std::string_view creationText, std::string_view lastWriteText)
{
    // Calendar days only: on the same day the creation time wins whatever the time of day.
    return std::string(DayNumber(creationText) <= DayNumber(lastWriteText) ? creationText : lastWriteText);
}

bool NeedsFileTimes(std::string_view dateTaken, std::string_view videoDate)
{
    return UsableExifDate(dateTaken).empty() && !IsVideoDate(videoDate);
}

FilingTarget ChooseTarget(std::string_view sourcePath, const FileFacts& facts, const FilingLayout& layout)
{
    const std::string fileName = FileNameOf(sourcePath);
    const std::string extension = FiledExtension(fileName);
    return TargetOf(DatedModelOf(facts), Crc32Text(fileName), extension, extension, layout);
}

std::vector<FilingTarget> EarlierTargets(std::string_view sourcePath, const FileFacts& facts,
                                         const FilingLayout& layout)
{
    const std::string earlier = EarlierExifDateText(facts.dateTaken);
    if (earlier.empty() || !UsableExifDate(facts.dateTaken).empty()) {
        return {};
    }
    const std::string rawYear = earlier.substr(0, 4);
    const std::string rawMonth = TextBetween(earlier, "-", "-");
    if (!IsPlainFolderPiece(rawYear) || (layout.monthFolders && !IsPlainFolderPiece(rawMonth))) {
        return {};  // refused then
    }
    const std::string fileName = FileNameOf(sourcePath);
    const std::string model = ModelText(facts.model);
    const std::string checksum = Crc32Text(fileName);
    FilingTarget fit;
    fit.folder =
        FiledFolder(layout.saveFolder, FiledFolderPiece(rawYear), FiledFolderPiece(rawMonth), layout.monthFolders);
    fit.extension = FiledExtension(fileName);
    fit.stem = FiledStem(FiledDatePart(earlier), model, checksum, fit.extension);
    fit.dateSource = DateSource::Exif;
    FilingTarget asItWas = fit;
    asItWas.folder = FiledFolder(layout.saveFolder, rawYear, rawMonth, layout.monthFolders);
    asItWas.stem = FiledStem(WithoutDateBreaks(earlier, "_"), model, checksum, fit.extension);
    std::vector<FilingTarget> targets = {fit};
    if (asItWas.folder != fit.folder || asItWas.stem != fit.stem) {
        targets.push_back(asItWas);
    }
    return targets;
}

bool IsFiledCopy(std::string_view path, const FileFacts& facts, const FilingTarget& own, const FilingLayout& layout)
{
    if (IsFiledAs(path, own)) {
        return true;
    }
    const std::vector<FilingTarget> earlier = EarlierTargets(path, facts, layout);
    return std::any_of(earlier.begin(), earlier.end(),
                       [&](const FilingTarget& target) { return IsFiledAs(path, target); });
}

std::vector<FilingTarget> ChooseShotTargets(const std::vector<std::string>& sourcePaths,
                                            const std::vector<const FileFacts*>& facts, const FilingLayout& layout)
{
    // The texts the choice compares, kept while it looks at them.
    std::vector<std::string> names;
    std::vector<std::string> exifDates;
    std::vector<std::string> fileTimes;
    std::vector<ShotMemberFacts> members;
    for (std::size_t i = 0; i < sourcePaths.size(); ++i) {
        names.push_back(FileNameOf(sourcePaths[i]));
        exifDates.push_back(UsableExifDate(facts[i]->dateTaken));
        fileTimes.push_back(FileTimesDate(facts[i]->creationText, facts[i]->lastWriteText));
    }
    for (std::size_t i = 0; i < sourcePaths.size(); ++i) {
        const std::string_view videoDate = IsVideoDate(facts[i]->videoDate) ? facts[i]->videoDate : std::string_view();
        members.push_back({names[i], exifDates[i], videoDate, fileTimes[i]});
    }
    const ShotChoice choice = ChooseShot(members);
    if (!choice.together) {
        return {};
    }
    std::vector<std::string> extensions;
    std::string longest;
    for (const std::string& name : names) {
        extensions.push_back(FiledShotExtension(ShotExtensionOf(name)));
        if (extensions.back().size() > longest.size()) {
            longest = extensions.back();
        }
    }
    const DatedModel best = DatedModelOf(*facts[choice.best]);
    const std::string checksum = Crc32Text(ShotBaseOf(names[choice.best]));
    std::vector<FilingTarget> targets;
    for (const std::string& extension : extensions) {
        targets.push_back(TargetOf(best, checksum, extension, longest, layout));
    }
    return targets;
}

}  // namespace quorrin
