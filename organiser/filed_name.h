#pragma once
// The names the organiser files under, in one place: building a filed name from its pieces, and recognising a name as
// one the organiser gave (its own copies, and the names that may meet on one file system's name).
//
//   saveFolder/yyyy/[MM/]yyyyMMdd_HHmmss_[model_]checksum[_n][.extension]
//
// The date part is the file's date-time (ChooseTarget picks it) without "-" and ":" and with "_" for " "; the model is
// the camera's, cleaned (ModelText); the checksum is Crc32Text of the source's file name (upper-case hexadecimal
// without leading zeros); _n is the number of a name whose first form another content holds (2, 3, ...); the extension
// is the source name's. Texts only: nothing here looks at the disk.

#include "organiser/filing_target.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quorrin {

// Where a run files, and under which names: the folder tree below the save folder.
struct FilingLayout {
    std::string saveFolder;
    bool monthFolders = true;  // saveFolder/yyyy/MM/, else saveFolder/yyyy/
};

// The longest name, in bytes, that the organiser gives a file, its number ("_2") included: ext4 takes 255 bytes, exFAT
// and NTFS 255 UTF-16 units, and no name has more UTF-16 units than bytes (in UTF-8 or a double-byte code page).
constexpr std::size_t kLongestName = 255;

// A piece of a name that FAT, exFAT and NTFS take and that a listing shows as it is: only well-formed characters of the
// code page in force (CodePage::WellFormedLength), and none of the control characters (C0, DEL, C1), " * : < > ? |,
// the soft hyphen, zero-width characters, bidirectional marks, embeddings, overrides and isolates, or line and
// paragraph separators. Plain ASCII without those characters stays as it is.
std::string NameFitText(std::string_view text);

// The pieces of a filed name. The folder: saveFolder + "/" + year + "/", and month + "/" with byMonth (empty pieces
// only double a separator). A year or month piece as a file system takes it: NameFitText, without dots and spaces at
// its end (Windows drops them). The date part of a date-time text ("2019-05-04 13:02:11" gives "20190504_130211"), as a
// name takes it. The extension of a file name: the piece after its last "." (a trailing "." adds no empty piece; a name
// without "." has none), as a name takes it, without dots and spaces at its end. The extensions of a shot's member
// (everything after the first "." of its name: "CR2.xmp"), as a name takes them, without dots and spaces at the end.
std::string FiledFolder(std::string_view saveFolder, std::string_view year, std::string_view month, bool byMonth);
std::string FiledFolderPiece(std::string_view piece);
std::string FiledDatePart(std::string_view dateTime);
std::string FiledExtension(std::string_view fileName);
std::string FiledShotExtension(std::string_view extensions);
// datePart + "_" + [model + "_"] + checksum, the model (which must be name-fit) cut between two characters where the
// whole name, numbered up to "_9999999" and with `extension` (the longest of the names that share the stem), would be
// longer than kLongestName.
std::string FiledStem(std::string_view datePart, std::string_view model, std::string_view checksum,
                      std::string_view extension);
// The name a file gets in its folder: the stem, "_" + number from the second name on (number from 1), and "." +
// extension where there is one.
std::string FiledName(std::string_view stem, long number, std::string_view extension);

// True when `path` lies where the organiser puts its copies, in a year folder directly below `saveFolder` or in a
// month folder below that one, and its name has the form the organiser gives:
//   yyyyMMdd_HHmmss_[model_]checksum[_n][.extension]
// with the year (and month) of its folders at the start of its name, and a checksum of one to eight upper-case
// hexadecimal digits without leading zeros; the extension may hold dots (a shot's member: "….CR2.xmp"). A file lying
// directly in the save folder, deeper than a month folder, or in a folder whose name merely begins with the save
// folder's name ("Sorted2" beside "Sorted") is none.
//
// Only names made from a well-formed date are recognised here (every date filing takes now). A copy that versions
// before the EXIF date rule filed under a date of another shape (a blank EXIF date of spaces and colons filed into a
// folder "-  -") carries that date along in its picture: IsFiledCopy recognises it once the copy has been examined.
//
// Both texts must be written the same way (for example both with their links resolved): a path that reaches the
// save folder through a link or with ".." is not recognised here, the caller compares the resolved texts as well.
// Trailing separators of saveFolder are ignored; an empty saveFolder holds nothing.
bool IsFiledOutput(std::string_view path, std::string_view saveFolder);

// True when the file at `path` lies in the folder of `own`, the target that its own picture and times give it
// (ChooseTarget, not refused), under the name the organiser gives its copies there: own's stem with a checksum in the
// place of its own (a copy's checksum is its source's name's), numbered or not, and own's extension. So a copy is
// recognised under whatever date it was filed, as it carries the picture's date and model along. Texts only: both
// paths must be written the same way, but for the separator that an empty piece doubles in own's folder.
bool IsFiledAs(std::string_view path, const FilingTarget& own);

// The key of the placements that may meet on one name, which must therefore be made one after the other: the target's
// folder and the part of its stem before any "." (so every name it may take, numbered or not, whatever its extension,
// and every member of a shot, which share a stem and differ after a "."), with the trailing "_<digits>" pieces taken
// off (a numbered name "stem_2" may equal another file's stem, as a model may hold "_" and a checksum may be all
// digits): names that are equal are equal up to their first ".". ASCII letters in lower case, and every byte above 0x7F
// left out, as is a letter that a combining accent follows. The target's file system may take names that differ in
// case, or in how an accented letter is written, for one name, and some characters above 0x7F fold or decompose to
// ASCII (the Kelvin sign to K, "ß" to "ss", "ſ" and the dotless i to s and i, the ligatures to f, i, l, s and t, "ŉ" to
// n, "ẚ" to a, the Greek question mark to ";", U+1FEF to "`"): those letters and marks are left out as well. Targets
// whose names may meet have one key; keys that differ never meet. A key shared by targets that cannot meet only costs
// them their turns.
std::string PlacementGroupKey(const FilingTarget& target);

}  // namespace quorrin
