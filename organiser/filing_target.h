#pragma once
// The place chosen for one file (ChooseTarget), as the placement and the name scheme (organiser/filed_name.h) read it.

#include <string>

namespace quorrin {

// Where a file's date comes from.
enum class DateSource {
    None,       // no date was chosen: the file was not examined
    Exif,       // the picture's DateTimeOriginal
    Video,      // the video's own record of its recording
    FileTimes,  // the file's creation and last-write times
};

// Why a file is not filed at all.
enum class Refusal {
    None,
    NoSaveFolder,  // there is no folder to file below
    UnusableName,  // the name (an extension with a "\\") would lead out of the year or month folder
};

// The place chosen for one file: folder + stem + "." + extension, or stem + "_2", "_3", ... where another content
// holds that name (the placement finds that out).
struct FilingTarget {
    std::string folder;     // saveFolder/yyyy/ or saveFolder/yyyy/MM/, ending in "/"
    std::string stem;       // yyyyMMdd_HHmmss_[model_]checksum
    std::string extension;  // without its "."; empty when the name has none
    Refusal refusal = Refusal::None;
    DateSource dateSource = DateSource::None;  // where the date of the stem comes from
    // The number of the first name the placement tries: 1 (the stem itself) but for the members of a shot, which take
    // the first number under which no other content holds any of their names.
    long number = 1;

    // folder + stem, and "." + extension where there is one: the path a refused file was meant for, too.
    std::string Path() const;
};

}  // namespace quorrin
