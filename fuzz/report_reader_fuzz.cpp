// The input as a report that --undo is given, read as the batch tool reads it. A report it takes reads back the same
// when its rows are written again as the tool writes them: a name with commas, quotes or line breaks is never split,
// joined or cut, so undo never acts on a path that no row named. A report it refuses says why.

#include "fuzz/fuzz_bodies.h"
#include "fuzz/memory_file.h"
#include "tools/file_report.h"
#include "tools/report_undo.h"

#include <string>
#include <vector>

namespace quorrin::fuzz {

namespace {

bool SameRows(const std::vector<ReportRow>& a, const std::vector<ReportRow>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].source != b[i].source || a[i].target != b[i].target || a[i].outcome != b[i].outcome ||
            a[i].dateSource != b[i].dateSource || a[i].handling != b[i].handling) {
            return false;
        }
    }
    return true;
}

}  // namespace

void ReportReader(const std::uint8_t* data, std::size_t size)
{
    MemoryFile file;
    file.Fill(data, size);
    std::vector<ReportRow> rows;
    std::string problem;
    if (!ReadReport(file.Path(), rows, problem)) {
        Check(!problem.empty(), "a refused report says why");
        return;
    }
    std::string written = "source,target,outcome,date source,handling\r\n";
    for (const ReportRow& row : rows) {
        written += CsvField(row.source) + "," + CsvField(row.target) + "," + CsvField(row.outcome) + "," +
                   CsvField(row.dateSource) + "," + CsvField(row.handling) + "\r\n";
    }
    file.Fill(reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
    std::vector<ReportRow> again;
    Check(ReadReport(file.Path(), again, problem), "a report written again is taken");
    Check(SameRows(rows, again), "a report written again reads the same");
}

}  // namespace quorrin::fuzz
