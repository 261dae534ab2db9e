#pragma once
// Which files of a run are the organiser's own copies, filed into the save folder by an earlier run. Only those are
// left out of a run over a folder that holds the save folder (or lies in it): filing such a copy again would put a
// second copy beside it under a new name, run after run. Every other file is filed, wherever it lies. Texts only:
// nothing here looks at the disk.

#include <string_view>

namespace quorrin {

// True when `path` lies where the organiser puts its copies, in a year folder directly below `saveFolder` or in a
// month folder below that one, and its name has the form the organiser gives:
//   yyyyMMdd_HHmmss_[model_]checksum[_n][.extension]
// with the year (and month) of its folders at the start of its name, and a checksum of one to eight upper-case
// hexadecimal digits without leading zeros. A file lying directly in the save folder, deeper than a month folder,
// or in a folder whose name merely begins with the save folder's name ("Sorted2" beside "Sorted") is none.
//
// Only names made from a well-formed date are recognised (every file time, and the EXIF dates cameras write as
// they should). A copy filed under a date of another shape (a blank EXIF date of spaces and colons files into a
// folder "-  -") is not, and a run over a folder that holds it files it again beside itself, one more each run.
//
// Both texts must be written the same way (for example both with their links resolved): a path that reaches the
// save folder through a link or with ".." is not recognised here, the caller compares the resolved texts as well.
// Trailing separators of saveFolder are ignored; an empty saveFolder holds nothing.
bool IsFiledOutput(std::string_view path, std::string_view saveFolder);

}  // namespace quorrin
