#pragma once
// Which files of a run are the organiser's own copies, filed into the save folder by an earlier run. Only those are
// left out of a run over a folder that holds the save folder (or lies in it): filing such a copy again would put a
// second copy beside it under a new name, run after run. Every other file is filed, wherever it lies. Texts only:
// nothing here looks at the disk.

#include "organiser/filing_decision.h"

#include <string_view>

namespace quorrin {

// True when `path` lies where the organiser puts its copies, in a year folder directly below `saveFolder` or in a
// month folder below that one, and its name has the form the organiser gives:
//   yyyyMMdd_HHmmss_[model_]checksum[_n][.extension]
// with the year (and month) of its folders at the start of its name, and a checksum of one to eight upper-case
// hexadecimal digits without leading zeros. A file lying directly in the save folder, deeper than a month folder,
// or in a folder whose name merely begins with the save folder's name ("Sorted2" beside "Sorted") is none.
//
// Only names made from a well-formed date are recognised here (every file time, and the EXIF dates cameras write as
// they should). A copy filed under a date of another shape (a blank EXIF date of spaces and colons files into a
// folder "-  -") carries that date along in its picture: IsFiledAs recognises it once the copy has been examined.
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

}  // namespace quorrin
