#pragma once
// Where one file goes: chosen from what its examination found (the picture's date and model, a video's own date and
// model where the run asks for them, the file times), its name and the run's options, as a target folder, stem and
// extension, or a refusal. Texts only: nothing here looks at the disk, so that every naming rule can be tried without a
// file.

#include "organiser/filed_name.h"
#include "organiser/filing_target.h"

#include <string>
#include <string_view>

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

// "2019:05:04 13:02:11" gives "2019-05-04 13:02:11": the value loses its control characters (below 0x20, and 0x7F,
// whole characters only), then its first two colons become "-", then its blanks at both ends go. A text that holds
// "0000-00-00" gives "" (no date).
std::string ExifDateText(std::string_view dateTaken);
// The model as it joins a name: without malformed bytes, trimmed, then without "/", "<", ">", ",", "#", "\\" and what
// NameFitText removes. Spaces inside stay, and so do blanks that a removal uncovers at either end.
std::string ModelText(std::string_view model);
// True when the file times decide the date: the picture gives no date (ExifDateText is empty), nor does the video.
bool NeedsFileTimes(std::string_view dateTaken, std::string_view videoDate = {});

// The target of the file at sourcePath, filed below the layout's save folder by year (and with month folders by
// month), under the name the name scheme builds from its pieces (organiser/filed_name.h).
//
// The date-time is the picture's (ExifDateText), else the video's (videoDate, as it is), else the earlier calendar day
// of the creation and last-write texts (the creation text on the same day, or when both are empty); the model the
// picture's, else the video's, either cleaned by ModelText. The year is its first four characters, the month the
// text between its first two "-". Pieces the picture gives may only name places directly below the save folder: a year
// or month piece that holds "/" or "\" or is "." or "..", or a name that holds a separator, refuses the file
// (UnusableDate); an empty save folder refuses every file (NoSaveFolder). Empty pieces only double a separator.
FilingTarget ChooseTarget(std::string_view sourcePath, const FileFacts& facts, const FilingLayout& layout);

}  // namespace quorrin
