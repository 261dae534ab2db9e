#include "tools/file_report.h"

namespace quorrin {

const char* OutcomeWord(PlacementOutcome outcome)
{
    switch (outcome) {
        case PlacementOutcome::Placed:
        case PlacementOutcome::PlacedNumbered:
            return "filed";
        case PlacementOutcome::Renewed:
            return "renewed";
        case PlacementOutcome::AlreadyThere:
            return "already there";
        case PlacementOutcome::Skipped:
            return "skipped";
        case PlacementOutcome::Refused:
        case PlacementOutcome::Failed:
            return "failed";
        case PlacementOutcome::FolderOnly:
            return "folder only";
    }
    return "failed";
}

const char* PlannedOutcomeWord(PlacementOutcome outcome)
{
    switch (outcome) {
        case PlacementOutcome::Placed:
        case PlacementOutcome::PlacedNumbered:
            return "would be filed";
        case PlacementOutcome::Renewed:
            return "would be renewed";
        case PlacementOutcome::AlreadyThere:
            return "is already there";
        case PlacementOutcome::Skipped:
            return "would be skipped";
        case PlacementOutcome::Refused:
        case PlacementOutcome::Failed:
            return "would fail";
        case PlacementOutcome::FolderOnly:
            return "would get its folder only";
    }
    return "would fail";
}

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') {
            field += '"';
        }
        field += c;
    }
    field += '"';
    return field;
}

FileReport::~FileReport() { Close(); }

bool FileReport::Open(const std::string& path)
{
    Close();
    file_ = std::fopen(path.c_str(), "wbe");
    return file_ != nullptr && WriteLine("source,target,outcome");
}

bool FileReport::Write(const std::string& source, const PlacementResult& result, bool planned)
{
    return WriteLine(CsvField(source) + "," + CsvField(result.target) + "," +
                     (planned ? PlannedOutcomeWord(result.outcome) : OutcomeWord(result.outcome)));
}

bool FileReport::WriteLine(const std::string& line)
{
    return file_ != nullptr && std::fputs(line.c_str(), file_) >= 0 && std::fputs("\r\n", file_) >= 0 &&
           std::fflush(file_) == 0;
}

bool FileReport::Close()
{
    if (file_ == nullptr) {
        return true;
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

}  // namespace quorrin
