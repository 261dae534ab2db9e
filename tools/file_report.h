#pragma once
// The batch tool's report: one CSV row per file (RFC 4180: fields with a comma, a quote or a line break are
// quoted, quotes doubled, rows end in CR LF), under the header "source,target,outcome,date source,handling" (copy or
// move: what undoing the run needs; reports of earlier versions end before it). Each row reaches
// the file as soon as it is written, so that an interrupted run still leaves the rows of the files it handled. Paths
// are written with their bytes as they are.

#include "organiser/filing_decision.h"
#include "organiser/placement_operations.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace quorrin {

// The outcome as the report names it: "filed", "renewed", "already there", "skipped", "system file, not filed",
// "failed", "filed, original kept" (a move whose original could not be removed; "folder only" for a run that neither
// copies nor moves). `planned`: what a dry run found would happen, as its lines and its report name it: "would be
// filed", "would be renewed", "is already there", "would be skipped", "system file, would not be filed", "would fail"
// ("would get its folder only").
const char* OutcomeWord(PlacementOutcome outcome, bool planned = false);

// Where a file's date came from, as the report names it: "exif", "video", "file times"; "" for a skipped file and a
// system file (filed under no date) and for None.
const char* DateSourceWord(DateSource source, PlacementOutcome outcome);

// One field of a CSV row, quoted where RFC 4180 needs it.
std::string CsvField(std::string_view text);

class FileReport {
public:
    FileReport() = default;
    ~FileReport();
    FileReport(const FileReport&) = delete;
    FileReport& operator=(const FileReport&) = delete;

    // Creates the file (emptying one that is there) and writes the header; false with errno set on failure.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    // One file's row, its paths as given; false with errno set when it could not be written. `planned`: the row of a
    // dry run (see OutcomeWord).
    bool Write(const std::string& source, const std::string& target, PlacementOutcome outcome, DateSource dateSource,
               bool planned = false, const char* handling = "");
    // False with errno set when the last rows could not be written.
    bool Close();

private:
    bool WriteLine(const std::string& line);

    std::FILE* file_ = nullptr;
};

}  // namespace quorrin
