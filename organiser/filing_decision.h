#pragma once
// Where one file goes: chosen from what its examination found (the picture's date and model, a video's own date and
// model where the run asks for them, the file times), its name and the run's options, as a target folder, stem and
// extension, or a refusal. Texts only: nothing here looks at the disk, so that every naming rule can be tried without a
// file.

#include "organiser/filed_name.h"
#include "organiser/filing_target.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorrin {

// What filing needs to know of one file.
struct FileFacts {
    std::string dateTaken;      // the picture's DateTimeOriginal up to its first NUL, as stored; "" without one
    std::string model;          // the picture's Model likewise
    std::string creationText;   // the file's times as ReadFileTimeTexts gives them ("yyyy-MM-dd HH:mm:ss");
    std::string lastWriteText;  // "" where they could not be read, or were not needed (NeedsFileTimes)
    // Only where the run files videos by their own records: the date a video recorded ("yyyy-MM-dd HH:mm:ss", a usable
    // one as VideoRecording gives it) and its camera model as stored; "" otherwise.
    std::string videoDate{};
    std::string videoModel{};
};

// The model as it joins a name: without malformed bytes, trimmed, then without "/", "<", ">", ",", "#", "\\" and what
// NameFitText removes. Spaces inside stay, and so do blanks that a removal uncovers at either end.
std::string ModelText(std::string_view model);
// The date-time the file times give: the earlier calendar day of the two ("yyyy-MM-dd HH:mm:ss" texts as
// ReadFileTimeTexts gives them), the creation text on the same day whatever the time of day, or when both are empty.
std::string FileTimesDate(std::string_view creationText, std::string_view lastWriteText);
// True when the file times decide the date: the picture gives no usable date (UsableExifDate), nor does the video.
bool NeedsFileTimes(std::string_view dateTaken, std::string_view videoDate = {});

// The target of the file at sourcePath, filed below the layout's save folder by year (and with month folders by
// month), under the name the name scheme builds from its pieces (organiser/filed_name.h).
//
// The date-time is the picture's where it is usable (UsableExifDate), else the video's where it is a real date-time of
// the shape "yyyy-MM-dd HH:mm:ss" (as the video readers give it), else the one the file times give (FileTimesDate);
// the model the picture's, else the video's, either cleaned by ModelText. The year is its first four characters, the
// month the text between its first two "-", so the folders are always digits but where a file's times could not be
// read (empty pieces then only double a separator). A name that would hold a separator (an extension with a "\\")
// refuses the file (UnusableName), as does a year or month piece that would; an empty save folder refuses every file
// (NoSaveFolder).
FilingTarget ChooseTarget(std::string_view sourcePath, const FileFacts& facts, const FilingLayout& layout);

// The targets that versions before the EXIF date rule gave a picture whose DateTimeOriginal is not usable now
// (EarlierExifDateText, taken as it was: a blank date filed into "-  -"): with its folder pieces as a file system takes
// them ("-  -/", as versions since names were made fit for every file system gave it) and as they were ("-  -/  /").
// None for a file whose date is usable, or was no date to them either.
std::vector<FilingTarget> EarlierTargets(std::string_view sourcePath, const FileFacts& facts,
                                         const FilingLayout& layout);
// True when the file at `path`, whose own target is `own` (ChooseTarget of its facts), is a copy the organiser filed:
// IsFiledAs its own target, or one of its EarlierTargets.
bool IsFiledCopy(std::string_view path, const FileFacts& facts, const FilingTarget& own, const FilingLayout& layout);

// The targets of a candidate shot's members (FindShotCandidates; each member's path and facts, in list order), or none
// where they are no shot (ChooseShot). A shot is filed as one: every member into the folder, and under the stem, that
// its best member's date and model give (as ChooseTarget gives them), with the checksum of the best member's
// ShotBaseOf in the place of its file name's, each with its own ShotExtensionOf (case kept) as its extension. The
// model is cut to fit the longest of them, so the stem is the same for all. Every member's date source is the best
// member's.
std::vector<FilingTarget> ChooseShotTargets(const std::vector<std::string>& sourcePaths,
                                            const std::vector<const FileFacts*>& facts, const FilingLayout& layout);

}  // namespace quorrin
