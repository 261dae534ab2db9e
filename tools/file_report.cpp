/*
 * Puts a file's outcome and date source into words and writes them as rows of a CSV file. Open and
 * Write both send their text through WriteLine, which ends and flushes each row. The stream in
 * file_ belongs to the FileReport and is its whole state: while it is null, writing fails and
 * closing succeeds without doing anything.
 */
#include "tools/file_report.h"

#include "platform/path_text.h"

namespace quorrin {

const char* OutcomeWord(PlacementOutcome outcome, bool planned)
{
    struct Words {
        const char* done;
        const char* planned;
    };
    // These words stand for Refused, Failed and any outcome the switch does not name, so a new
    // outcome reads as failed until it gets its own case.
    Words words{"failed", "would fail"};
    switch (outcome) {
        case PlacementOutcome::Placed:
        case PlacementOutcome::PlacedNumbered:
            words = {"filed", "would be filed"};
            break;
        case PlacementOutcome::Renewed:
            words = {"renewed", "would be renewed"};
            break;
        case PlacementOutcome::AlreadyThere:
            words = {"already there", "is already there"};
            break;
        case PlacementOutcome::AlreadyThereOriginalRemoved:
            words = {"already there, original removed", "is already there, original would be removed"};
            break;
        case PlacementOutcome::Skipped:
            words = {"skipped", "would be skipped"};
            break;
        case PlacementOutcome::SystemFile:
            words = {"system file, not filed", "system file, would not be filed"};
            break;
        case PlacementOutcome::Duplicate:
            words = {"duplicate", "is a duplicate"};
            break;
        case PlacementOutcome::Refused:
        case PlacementOutcome::Failed:
            break;
        case PlacementOutcome::FolderOnly:
            words = {"folder only", "would get its folder only"};
            break;
        case PlacementOutcome::FiledOriginalKept:
            words = {"filed, original kept", "would be filed, original kept"};
            break;
    }
    return planned ? words.planned : words.done;
}

const char* DateSourceWord(DateSource source, PlacementOutcome outcome)
{
    // The outcome goes before the source: a duplicate with an EXIF date still gets an empty field.
    if (outcome == PlacementOutcome::Skipped || outcome == PlacementOutcome::SystemFile ||
        outcome == PlacementOutcome::Duplicate) {
        return "";
    }
    switch (source) {
        case DateSource::Exif:
            return "exif";
        case DateSource::Video:
            return "video";
        case DateSource::FileTimes:
            return "file times";
        case DateSource::None:
            break;
    }
    return "";
}

std::string CsvField(std::string_view text)
{
    // Text without these four characters is returned unchanged. Otherwise a"b,c becomes "a""b,c".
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
    file_ = OpenStreamForWriting(path);
    return file_ != nullptr && WriteLine("source,target,outcome,date source,handling");
}

bool FileReport::Write(const std::string& source, const std::string& target, PlacementOutcome outcome,
                       DateSource dateSource, bool planned, const char* handling)
{
    // The outcome is quoted too, since words such as "system file, not filed" hold a comma. The
    // handling is joined as it is, so it must not need quoting.
    return WriteLine(CsvField(source) + "," + CsvField(target) + "," + CsvField(OutcomeWord(outcome, planned)) + "," +
                     DateSourceWord(dateSource, outcome) + "," + handling);
}

bool FileReport::WriteLine(const std::string& line)
{
    // The chain stops at the first failure. The flush belongs to the check because fputs may have
    // filled just the buffer, and a full disk can first show here.
    return file_ != nullptr && std::fputs(line.c_str(), file_) >= 0 && std::fputs("\r\n", file_) >= 0 &&
           std::fflush(file_) == 0;
}

bool FileReport::Close()
{
    if (file_ == nullptr) {
        return true;
    }
    const bool closed = std::fclose(file_) == 0;
    // Cleared even when fclose fails, as the stream must not be used again after it; the
    // destructor's Close then finds nothing to do.
    file_ = nullptr;
    return closed;
}

}  // namespace quorrin
