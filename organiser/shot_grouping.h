#pragma once
// Which files form one shot, for keeping a shot's files together. A camera or phone writes one shot as several files
// in one folder whose names differ only after the first dot: a RAW and its JPEG (IMG_0001.CR2, IMG_0001.JPG), a clip
// and its thumbnail (MVI_0001.AVI, MVI_0001.THM), a phone's photo with its edits and its Live Photo (IMG_0001.HEIC,
// IMG_0001.AAE, IMG_0001.MOV), and the sidecars editors write (IMG_0001.xmp, IMG_0001.CR2.xmp). Editors find those
// files by that shared name, so a shot is dated and named once, from its best member, and every member is filed into
// the same folder under the same stem with its own extension part.
//
// Deciding takes two steps: which files may form shots, from the list's paths alone (FindShotCandidates, before any
// file is read), and, once the members are examined, whether they are one shot and which member dates and names it
// (ChooseShot). Texts only: nothing here looks at the disk.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin {

// The part of a file name before its first dot, which the members of a shot share ("IMG_0001" of
// "IMG_0001.CR2.xmp"); "" for a name that can join no shot: one without a dot, one that starts with a dot, or one
// whose ShotExtensionOf is "" (as "2019.05.04 party.jpg", whose "05" and "04 party" are no extensions).
std::string_view ShotBaseOf(std::string_view name);
// Everything after the first dot of a name that can join a shot, case kept ("CR2.xmp" of "IMG_0001.CR2.xmp"): one or
// more extensions joined by dots, each of 1 to 5 ASCII letters and digits, a letter among them (jpg, HEIC, CR2, xmp,
// mp4, m2ts, json). "" for every other name.
std::string_view ShotExtensionOf(std::string_view name);

// Which entries of a list may form shots: those in one folder (the path up to its last "/") whose ShotBaseOf is the
// same but for ASCII case, two or more of them, where no two have the same ShotExtensionOf but for ASCII case (two
// cameras' IMG_0001.JPG and img_0001.jpg would meet on one name: none of them joins a shot). pathAt sets `path` to the
// entry at `index` (less than count) and returns true, or returns false for an entry that takes no part (one that is
// not filed). Each group lists its entries in list order; the groups come in the order of their first entries.
std::vector<std::vector<std::size_t>> FindShotCandidates(
    std::size_t count, const std::function<bool(std::size_t index, std::string& path)>& pathAt);

// Members whose own EXIF dates lie more than this many seconds apart are no shot: two cameras' IMG_0001, or "ben.jpg"
// and "ben.jpeg" taken apart. A camera writes one date into the RAW and the JPEG of a shot.
constexpr std::int64_t kShotDateSpreadSeconds = 3;

// What examining one member found, as far as choosing among the members goes. Every date is a "yyyy-MM-dd HH:mm:ss"
// text or "".
struct ShotMemberFacts {
    std::string_view name;       // the member's file name
    std::string_view exifDate;   // its picture's usable EXIF date (UsableExifDate)
    std::string_view videoDate;  // its video's own date, where the run dates videos by their records
    std::string_view fileTimes;  // the date its file times give it (the earlier day of its creation and last write)
};

// Where the date of a shot comes from: its best member's EXIF date, video date or file times.
enum class ShotDateKind { Exif, Video, FileTimes };

struct ShotChoice {
    bool together = false;  // false: no shot, every member is filed by itself
    std::size_t best = 0;   // the member whose date and model the shot is filed by
    ShotDateKind dateKind = ShotDateKind::FileTimes;
};

// Whether a candidate's members (FindShotCandidates, in list order) are one shot, and its best member: the member with
// the earliest EXIF date; else, with no EXIF date among them, the one with the earliest video date; else the one with
// the earliest file times (a member whose file times are unknown only where no member's are known). An earlier
// member of the list wins a tie. Members whose EXIF dates lie more than kShotDateSpreadSeconds apart are no shot.
// The shot's stem takes its checksum from the best member's ShotBaseOf, so a pair keeps one stem across runs.
ShotChoice ChooseShot(const std::vector<ShotMemberFacts>& members);

}  // namespace quorrin
