#pragma once
// Where one file goes: chosen from what its examination found (the picture's date and model, a video's own date and
// model where the run asks for them, the file times), its name and the run's options, as a target folder, stem and
// extension, or a refusal. Texts only: nothing here looks at the disk, so that every naming rule can be tried without a
// file.

#include <cstdint>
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

// Where a file's date comes from.
enum class DateSource {
    None,       // no date was chosen: the file was not examined
    Exif,       // the picture's DateTimeOriginal
    Video,      // the video's own record of its recording
    FileTimes,  // the file's creation and last-write times
};

// "2019:05:04 13:02:11" gives "2019-05-04 13:02:11": the value loses its control characters (below 0x20, and 0x7F,
// whole characters only), then its first two colons become "-", then its blanks at both ends go. A text that holds
// "0000-00-00" gives "" (no date).
std::string ExifDateText(std::string_view dateTaken);
// The model as it joins a name: without malformed bytes, trimmed, then without "/", "<", ">", ",", "#", "\\" and what
// NameFitText removes. Spaces inside stay, and so do blanks that a removal uncovers at either end.
std::string ModelText(std::string_view model);
// A piece of a name that FAT, exFAT and NTFS take and that a listing shows as it is: only well-formed characters of the
// code page in force (CodePage::WellFormedLength), and none of the control characters (C0, DEL, C1), " * : < > ? |,
// the soft hyphen, zero-width characters, bidirectional marks, embeddings, overrides and isolates, or line and
// paragraph separators. Plain ASCII without those characters stays as it is.
std::string NameFitText(std::string_view text);

// The longest name, in bytes, that the organiser gives a file, its number ("_2") included: ext4 takes 255 bytes, exFAT
// and NTFS 255 UTF-16 units, and no name has more UTF-16 units than bytes (in UTF-8 or a double-byte code page).
constexpr std::size_t kLongestName = 255;
// True when the file times decide the date: the picture gives no date (ExifDateText is empty), nor does the video.
bool NeedsFileTimes(std::string_view dateTaken, std::string_view videoDate = {});

// Why a file is not filed at all.
enum class Refusal {
    None,
    NoSaveFolder,  // there is no folder to file below
    UnusableDate,  // the year or month piece, or the name, would lead out of the year or month folder
};

// The place chosen for one file: folder + stem + "." + extension, or stem + "_2", "_3", ... where another content
// holds that name (the placement finds that out).
struct FilingTarget {
    std::string folder;     // saveFolder/yyyy/ or saveFolder/yyyy/MM/, ending in "/"
    std::string stem;       // yyyyMMdd_HHmmss_[model_]checksum
    std::string extension;  // without its "."; empty when the name has none
    Refusal refusal = Refusal::None;
    DateSource dateSource = DateSource::None;  // where the date of the stem comes from

    // folder + stem, and "." + extension where there is one: the path a refused file was meant for, too.
    std::string Path() const;
};

// The target of the file at sourcePath, filed below saveFolder by year (and, when monthFolders is 1, by month).
//
// The date-time is the picture's (ExifDateText), else the video's (videoDate, as it is), else the earlier calendar day
// of the creation and last-write texts (the creation text on the same day, or when both are empty); the model the
// picture's, else the video's, either cleaned by ModelText. The year is its first four characters, the month the
// text between its first two "-"; the name's date part is the date-time without "-" and ":" and with "_" for " ". The
// checksum is Crc32Text of the source's file name, the extension the piece of that name after its last "." (a
// trailing "." adds no empty piece). Every piece but the checksum is taken through NameFitText, and the year, the
// month and the extension lose dots and spaces at their ends; a model that would make the name (numbered up to
// "_9999999") longer than kLongestName is cut, between two characters, to fit. Pieces the picture gives may only name
// places directly below the save folder:
// a year or month piece that holds "/" or "\" or is "." or "..", or a name that holds a separator, refuses the file
// (UnusableDate); an empty saveFolder refuses every file (NoSaveFolder). Empty pieces only double a separator.
FilingTarget ChooseTarget(std::string_view sourcePath, const FileFacts& facts, std::string_view saveFolder,
                          std::int32_t monthFolders);

// The key of the placements that may meet on one name, which must therefore be made one after the other: the target's
// folder, stem and extension, with the stem's trailing "_<digits>" pieces taken off (a numbered name "stem_2" may equal
// another file's stem, as a model may hold "_" and a checksum may be all digits), ASCII letters in lower case, and
// every byte above 0x7F left out, as is a letter that a combining accent follows. The target's file system may take
// names that differ in case, or in how an accented letter is written, for one name, and some characters above 0x7F
// fold or decompose to ASCII (the Kelvin sign to K, "ß" to "ss", "ſ" and the dotless i to s and i, the ligatures to
// f, i, l, s and t, "ŉ" to n, "ẚ" to a, the Greek question mark to ";", U+1FEF to "`"): those letters and marks are
// left out as well. Targets whose names may meet have one key; keys that differ never meet. A key shared by targets
// that cannot meet only costs them their turns.
std::string PlacementGroupKey(const FilingTarget& target);

}  // namespace quorrin
