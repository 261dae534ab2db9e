#pragma once
// Undoing a run from its report (--undo REPORT): each row's file is put back as it was before the run, where that can
// be done without losing anything; what cannot is left as it is and named.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin {

// One row of a report as the batch tool writes it (tools/file_report.h). `handling` ("copy" or "move") is empty in
// the reports of versions that did not write it.
struct ReportRow {
    std::string source;
    std::string target;
    std::string outcome;
    std::string dateSource;
    std::string handling;
};

// Reads a report (RFC 4180, the header row first): false, with `problem` saying why, when the file cannot be read or
// is no report of the batch tool (its header is not "source,target,outcome,date source" with or without ",handling").
bool ReadReport(const std::string& path, std::vector<ReportRow>& rows, std::string& problem);

// What undoing one row does.
enum class UndoStep {
    LeaveAlone,   // the run changed nothing there that undoing could restore: renewed, already there, skipped, failed
    RemoveCopy,   // a copy the run made: removed while it still holds its source's content
    MoveBack,     // a file the run moved: moved back to its source path, where nothing has taken that path
    RestoreCopy,  // an original a move removed because its content was already filed: made again as a copy of that
};

// The step for a row whose source path holds something (`sourceThere`) or not: in a report without its handling, a
// filed file whose source is still there was copied, and one whose source is gone was moved.
UndoStep UndoStepFor(std::string_view outcome, std::string_view handling, bool sourceThere);

// Undoes the rows of a report, in their order. With dryRun nothing is changed: each row says what would be done.
// Writes a line to `err` for every row that cannot be undone (naming the file and why) and to `out` with dryRun for
// every row it would change; `reportPath`, when not empty, receives a CSV row per report row. Returns the exit
// status: 0 when every row was undone or left alone, 1 when any was kept or failed, or the report could not be written.
struct UndoSettings {
    std::string report;     // the report to undo
    std::string ownReport;  // where the undo's own report goes; empty for none
    bool dryRun = false;
};
int UndoReport(const UndoSettings& settings, std::FILE* out, std::FILE* err);

}  // namespace quorrin
