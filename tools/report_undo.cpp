/*
 * Undoes a batch run from the CSV report it left. The text is split into rows and checked against
 * the known headers before anything on disk is touched; then each row's outcome, its handling and
 * the present state of its source path choose one step. A step answers with a result and, where it
 * could not go ahead, a reason; these feed the messages, the totals and the optional report of the
 * undo itself. Checks come before changes throughout, and a dry run stops between the two. Date
 * folders are tidied only after the last row, from the paths the steps vacated.
 */
#include "tools/report_undo.h"

#include "organiser/placement_operations.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tools/file_report.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace quorrin {
namespace {

namespace fs = std::filesystem;

// The bytes are handed over as char8_t so that std::filesystem takes them as UTF-8 on every
// platform, not in the platform's narrow encoding.
fs::path FsPath(const std::string& path)
{
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

// Splits RFC 4180 text into rows of fields: quoted fields may hold commas, quotes (doubled) and line breaks; rows end
// in CR LF or LF.
std::vector<std::vector<std::string>> CsvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // True once the current row has begun, even if its fields are empty. It keeps a final line
    // break from adding a row: "a,b\n" gives one row, while "a," at the end of the text still
    // gives the two fields "a" and "".
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the single one, or its first half would end
            // the field: "a""b" in quotes reads as a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            // A quoted empty field adds no characters, so only this flag saves it when the text
            // ends right after it.
            any = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            // A moved-from string holds an unspecified value, so it is cleared before it is used
            // again.
            field.clear();
            any = true;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            // Steps over the CR; the loop's own increment then passes the LF. A CR without an LF
            // after it is ordinary field text.
            i += c == '\r' ? 1 : 0;
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last row may lack its line break. An unclosed quote also ends here, with the rest of the
    // text in its field.
    if (any || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The values index the counts array in UndoReport, so a value added here needs a place there and a
// word in ResultWord.
enum class RowResult {
    LeftAlone,
    Removed,      // a copy removed
    MovedBack,    // a moved file put back at its source path
    Restored,     // a removed original made again as a copy of its filed copy
    AlreadyGone,  // the copy to remove is not there any more: nothing to do
    Kept,         // not undone, to lose nothing: the reason says why
    Failed,       // a call failed: the reason says why
};

const char* ResultWord(RowResult result, bool planned)
{
    switch (result) {
        case RowResult::LeftAlone:
            return planned ? "would be left alone" : "left alone";
        case RowResult::Removed:
            return planned ? "copy would be removed" : "copy removed";
        case RowResult::MovedBack:
            return planned ? "would be moved back" : "moved back";
        case RowResult::Restored:
            return planned ? "original would be restored" : "original restored";
        case RowResult::AlreadyGone:
            return "copy already gone";
        case RowResult::Kept:
            return planned ? "would be kept" : "kept";
        case RowResult::Failed:
            return planned ? "would fail" : "failed";
    }
    return "failed";
}

// As it stands by default, this is the answer for a row whose step is to leave it alone.
struct Undone {
    RowResult result = RowResult::LeftAlone;
    std::string why;  // for Kept and Failed
};

Undone Kept(std::string why) { return {RowResult::Kept, std::move(why)}; }
Undone Failed(int error) { return {RowResult::Failed, std::strerror(error)}; }

// Any error but ENOENT counts as "something is there": a path that cannot be examined is not taken
// for a free one.
bool Exists(const std::string& path)
{
    FileStatus status;
    return StatusOfEntry(path, status) || errno != ENOENT;
}

// The parent folder of a path ("" for a path without one).
std::string ParentOf(const std::string& path)
{
    // Either separator ends a folder. "/save/2019/05/a.jpg" gives "/save/2019/05"; "/a.jpg" gives
    // "", so that callers climbing upwards stop before the root.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// A copy is removed only while it holds its source's content byte for byte, and is still the file compared.
Undone RemoveCopy(const ReportRow& row, bool dryRun)
{
    const FileDescriptor copy = OpenForReading(row.target, true);
    FileStatus copyStatus;
    if (!copy.IsOpen() || !StatusOfOpenFile(copy, copyStatus)) {
        return errno == ENOENT ? Undone{RowResult::AlreadyGone, {}} : Failed(errno);
    }
    const FileDescriptor source = OpenForReading(row.source);
    FileStatus sourceStatus;
    if (!source.IsOpen() || !StatusOfOpenFile(source, sourceStatus)) {
        // Without the source nothing proves the copy superfluous, so it stays.
        return errno == ENOENT ? Kept("its source is gone: the copy is the only one") : Failed(errno);
    }
    // One file reached by both paths would match itself in the comparison below, which would prove
    // nothing about a second copy.
    if (copyStatus.IsSameFileAs(sourceStatus)) {
        return Kept("the copy is its source itself");
    }
    // Settles the common case without reading either file, and leaves one length that holds for
    // both in the comparison.
    if (copyStatus.size != sourceStatus.size) {
        return Kept("the copy was changed since the run: it differs from its source");
    }
    switch (CompareFileContents(source, copy, sourceStatus.size)) {
        case ContentMatch::Same:
            break;
        case ContentMatch::Differs:
            return Kept("the copy was changed since the run: it differs from its source");
        case ContentMatch::Unreadable:
            return Failed(errno);
    }
    // A dry run has read and compared both files by now, so its forecast rests on the same content
    // check as a real removal.
    if (dryRun) {
        return {RowResult::Removed, {}};
    }
    // The comparison read the open file, but removal goes by path. The path must still lead to
    // that same file, with the size and write time noted before the comparison, or something
    // unchecked would be deleted.
    FileStatus now;
    if (!StatusOfEntry(row.target, now) || !now.IsSameFileAs(copyStatus) || now.size != copyStatus.size ||
        now.lastWriteSeconds != copyStatus.lastWriteSeconds ||
        now.lastWriteNanoseconds != copyStatus.lastWriteNanoseconds) {
        return Kept("the copy changed while it was compared");
    }
    if (!RemoveFile(row.target)) {
        return Failed(errno);
    }
    return {RowResult::Removed, {}};
}

// Puts a file back at its source path, which nothing may have taken since (a file that holds it is never replaced):
// `put` moves or copies the filed file there, and fails with EEXIST where the path was taken meanwhile.
Undone PutBack(const ReportRow& row, bool dryRun, RowResult done, bool (*put)(const std::string&, const std::string&))
{
    if (!Exists(row.target)) {
        return Kept("the filed file is not there any more");
    }
    if (Exists(row.source)) {
        return Kept("its source path holds a file again, which is not replaced");
    }
    // Leaves before the parent folder is made, so a dry run creates nothing.
    if (dryRun) {
        return {done, {}};
    }
    // The source's folder may have gone since the run, so it is made again first.
    const std::string folder = ParentOf(row.source);
    if (!folder.empty() && !EnsureDirectoryPath(folder)) {
        return Failed(errno);
    }
    // The path can be taken between the check above and this call; EEXIST then gives the same
    // answer as the check would have.
    if (!put(row.target, row.source)) {
        return errno == EEXIST ? Kept("its source path holds a file again, which is not replaced") : Failed(errno);
    }
    return {done, {}};
}

// A moved file goes back to its source path.
Undone MoveBack(const ReportRow& row, bool dryRun)
{
    return PutBack(row, dryRun, RowResult::MovedBack,
                   [](const std::string& from, const std::string& to) { return MoveFileNoReplace(from, to); });
}

// An original that a move removed (its content was filed already) comes back as a copy of the filed file.
Undone RestoreCopy(const ReportRow& row, bool dryRun)
{
    // The filed file stays where it is, so UndoReport does not list its folder for tidying.
    return PutBack(row, dryRun, RowResult::Restored,
                   [](const std::string& from, const std::string& to) { return CopyFileKeepingTimes(from, to, true); });
}

// A year ("2019") or month ("05") folder's name: the only folders a run makes.
bool IsDateFolderName(std::string_view name)
{
    // Only the shape is tested, two or four digits: "05" and "2019" pass, and so does "99".
    if (name.size() != 2 && name.size() != 4) {
        return false;
    }
    for (const char c : name) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Removes the month and year folders above each of `emptied` that are empty now (never anything else).
void RemoveEmptiedFolders(const std::set<std::string>& emptied)
{
    for (const std::string& file : emptied) {
        // The month folder, then the year folder.
        std::string folder = ParentOf(file);
        // For "/save/2019/05/a.jpg" this tries "/save/2019/05", then "/save/2019", and stops short
        // of "/save".
        for (int level = 0; level < 2 && !folder.empty(); ++level, folder = ParentOf(folder)) {
            const std::size_t slash = folder.find_last_of("/\\");
            // Without a separator, npos + 1 wraps to 0 and the whole text is the name. If the
            // month folder stays, its year folder is not empty, so the climb ends.
            if (!IsDateFolderName(std::string_view(folder).substr(slash + 1)) || !RemoveFolderIfEmpty(folder)) {
                break;
            }
        }
    }
}

}  // namespace

bool ReadReport(const std::string& path, std::vector<ReportRow>& rows, std::string& problem)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in) {
        problem = std::strerror(errno);
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        problem = std::strerror(errno);
        return false;
    }
    const std::vector<std::vector<std::string>> csv = CsvRows(text);
    const std::vector<std::string> header = {"source", "target", "outcome", "date source"};
    std::vector<std::string> withHandling = header;
    withHandling.push_back("handling");
    // The emptiness test comes first because front() needs a row.
    if (csv.empty() || (csv.front() != header && csv.front() != withHandling)) {
        problem = "not a report of quorrin-photo-batch (its first row is not \"source,target,outcome,date source\")";
        return false;
    }
    rows.clear();
    for (std::size_t i = 1; i < csv.size(); ++i) {
        const std::vector<std::string>& fields = csv[i];
        // Matching the header's width guarantees that fields 0 to 3 exist. A blank line fails here
        // too, as a row of one empty field. `rows` then keeps the rows read so far, so it counts
        // only when the result is true.
        if (fields.size() != csv.front().size()) {
            // Rows are numbered from 1 with the header as row 1, so i = 1 is reported as row 2.
            problem = "row " + std::to_string(i + 1) + " has " + std::to_string(fields.size()) + " fields, not " +
                      std::to_string(csv.front().size());
            return false;
        }
        rows.push_back({fields[0], fields[1], fields[2], fields[3], fields.size() > 4 ? fields[4] : std::string()});
    }
    return true;
}

// Outcomes are matched by their exact text, and one not known here is left alone. The outcome is
// judged before the handling.
UndoStep UndoStepFor(std::string_view outcome, std::string_view handling, bool sourceThere)
{
    if (outcome == "already there, original removed") {
        return UndoStep::RestoreCopy;
    }
    // Must precede the handling test: under "move" this row would otherwise go to MoveBack, though
    // its original never left.
    if (outcome == "filed, original kept") {
        return UndoStep::RemoveCopy;  // the original stayed: what the run made is a copy
    }
    if (outcome != "filed") {
        return UndoStep::LeaveAlone;
    }
    if (handling == "copy") {
        return UndoStep::RemoveCopy;
    }
    if (handling == "move") {
        return UndoStep::MoveBack;
    }
    return sourceThere ? UndoStep::RemoveCopy : UndoStep::MoveBack;
}

// Also returns 2, before any file is touched, when the report cannot be read or the undo's own
// report cannot be opened.
int UndoReport(const UndoSettings& settings, std::FILE* out, std::FILE* err)
{
    std::vector<ReportRow> rows;
    std::string problem;
    if (!ReadReport(settings.report, rows, problem)) {
        std::fprintf(err, "quorrin-photo-batch: cannot undo '%s': %s\n", NativePathText(settings.report).c_str(),
                     problem.c_str());
        return 2;
    }
    std::FILE* own = nullptr;
    if (!settings.ownReport.empty()) {
        own = OpenStreamForWriting(settings.ownReport);
        if (own == nullptr) {
            std::fprintf(err, "quorrin-photo-batch: cannot write the report '%s': %s\n",
                         NativePathText(settings.ownReport).c_str(), std::strerror(errno));
            return 2;
        }
        std::fputs("source,target,undo\r\n", own);
    }
    // One place for each RowResult value.
    std::size_t counts[7] = {};
    std::set<std::string> emptied;
    for (const ReportRow& row : rows) {
        Undone undone;
        // The source path is looked up at the row's turn, so what earlier rows put back or removed
        // is taken into account.
        switch (UndoStepFor(row.outcome, row.handling, Exists(row.source))) {
            case UndoStep::LeaveAlone:
                break;
            case UndoStep::RemoveCopy:
                undone = RemoveCopy(row, settings.dryRun);
                break;
            case UndoStep::MoveBack:
                undone = MoveBack(row, settings.dryRun);
                break;
            case UndoStep::RestoreCopy:
                undone = RestoreCopy(row, settings.dryRun);
                break;
        }
        ++counts[static_cast<int>(undone.result)];
        const char* word = ResultWord(undone.result, settings.dryRun);
        // Rows kept or failed go to `err` in a dry run too; a real run writes only its totals to
        // `out`.
        if (undone.result == RowResult::Kept || undone.result == RowResult::Failed) {
            std::fprintf(err, "quorrin-photo-batch: %s '%s' (from '%s'): %s\n", word,
                         NativePathText(row.target).c_str(), NativePathText(row.source).c_str(), undone.why.c_str());
        } else if (settings.dryRun && undone.result != RowResult::LeftAlone) {
            std::fprintf(out, "%s -> %s (%s)\n", NativePathText(row.target).c_str(), NativePathText(row.source).c_str(),
                         word);
        }
        // Only these two results take a file out of its filed place and so can leave a folder
        // empty.
        if (!settings.dryRun && (undone.result == RowResult::Removed || undone.result == RowResult::MovedBack)) {
            emptied.insert(row.target);
        }
        if (own != nullptr) {
            // Word and reason share one field, as in "kept: the copy is its source itself".
            const std::string said = undone.why.empty() ? std::string(word) : std::string(word) + ": " + undone.why;
            const std::string line = CsvField(row.source) + "," + CsvField(row.target) + "," + CsvField(said);
            std::fputs((line + "\r\n").c_str(), own);
        }
    }
    // Waits for the last row, since a folder may become empty only through several rows together.
    RemoveEmptiedFolders(emptied);
    // Buffered rows may fail to reach the disk only at the flush or the close, so both results are
    // checked. With no report asked for, this counts as written.
    const bool reportWritten = own == nullptr || (std::fflush(own) == 0 && std::fclose(own) == 0);
    if (!reportWritten) {
        std::fprintf(err, "quorrin-photo-batch: cannot write the report '%s': %s\n",
                     NativePathText(settings.ownReport).c_str(), std::strerror(errno));
    }
    const auto count = [&counts](RowResult result) { return std::to_string(counts[static_cast<int>(result)]); };
    std::fprintf(out, "%s%s copies, %s %s, %s %s; left alone %s, copies already gone %s, kept %s, failed %s\n",
                 settings.dryRun ? "Dry run: would remove " : "Removed ", count(RowResult::Removed).c_str(),
                 settings.dryRun ? "would move back" : "moved back", count(RowResult::MovedBack).c_str(),
                 settings.dryRun ? "would restore" : "restored", count(RowResult::Restored).c_str(),
                 count(RowResult::LeftAlone).c_str(), count(RowResult::AlreadyGone).c_str(),
                 count(RowResult::Kept).c_str(), count(RowResult::Failed).c_str());
    // A copy already gone does not spoil the exit status: what the undo wanted is the case.
    const bool clean =
        counts[static_cast<int>(RowResult::Kept)] == 0 && counts[static_cast<int>(RowResult::Failed)] == 0;
    return clean && reportWritten ? 0 : 1;
}

}  // namespace quorrin
