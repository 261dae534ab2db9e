// quorrin-photo-batch [options] SOURCE SAVE
//
// Files every file beneath SOURCE into year/month folders under SAVE, exactly as the window does after a drop of
// SOURCE, a choice of SAVE and a press of the start button. For scripts, benchmarks and large libraries: needs no
// display. Options: --dry-run, --move, --report FILE, --no-month-folders, --jobs N, --video-dates, --keep-together,
// --all-files, --help, --version.
// The run is the window's (RunFiling), given the options from the arguments; its events become the tool's lines and
// report rows in the tool's own sink (tools/batch_tool_sink.h).
//
// Standard output: the number of files found, with --dry-run every file's planned target and what would happen to it,
// then a summary of what was done (or would be).
// Standard error: a progress bar when it is a terminal, every folder beneath SOURCE that could not be read, every
// file that could not be filed and every message of the run, each naming its file. Exit status: 0 when every
// file was filed (or was already there, or skipped), 1 when any failed, a folder could not be read, the report
// could not be written or the run was interrupted, 2 for wrong arguments or unusable folders.
//
// For tests that change the world at a chosen moment of a run: with QUORRIN_BATCH_PAUSE_AFTER=N in the environment,
// the tool stops itself (SIGSTOP) once N files are handled, until it is continued (SIGCONT); not on Windows.
//
// Paths are shown as the system writes them ("\" on Windows), in the messages and the report alike.

#include "imaging/codes/video_recording.h"
#include "imaging/gdip_image.h"
#include "imaging/library/image_library.h"
#include "intake/folder_scan.h"
#include "organiser/filing_run.h"
#include "organiser/thread_count.h"
#include "platform/console.h"
#include "platform/directory_search.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tools/batch_tool_sink.h"
#include "tools/counted.h"
#include "tools/file_report.h"
#include "tools/report_undo.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kExitFiled = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: quorrin-photo-batch [--dry-run] [--move] [--report FILE] [--no-month-folders] [--jobs N]\n"
    "                           [--video-dates] [--keep-together] [--all-files]\n"
    "                           [--skip-duplicates] SOURCE SAVE\n"
    "       quorrin-photo-batch --undo REPORT [--dry-run] [--report FILE]\n"
    "       quorrin-photo-batch --help | --version\n"
    "\n"
    "Copies every file beneath the folder SOURCE into the folder SAVE, as SAVE/yyyy/MM/ (or SAVE/yyyy/ with\n"
    "--no-month-folders) under the name yyyyMMdd_HHmmss_Model_CRC.ext, from the picture's EXIF date and camera\n"
    "model or else the file's times. SAVE is made when missing. Without --move the files under SOURCE are never\n"
    "changed. A file whose content is already at its target is not copied again; two different files that meet\n"
    "on one name are both kept, the later as name_2.ext, name_3.ext, ... SOURCE may hold SAVE or lie in it: the\n"
    "copies this tool filed into SAVE before are skipped, every other file is filed. Files that only a system\n"
    "keeps (macOS' ._* companions and .DS_Store, Thumbs.db, desktop.ini, and whatever lies in .Trashes,\n"
    ".Spotlight-V100, .fseventsd, $RECYCLE.BIN or System Volume Information below SOURCE) are listed but not\n"
    "filed.\n"
    "\n"
    "  --dry-run           print every file's target and what would happen to it (SOURCE -> TARGET (would be\n"
    "                      filed)) and the summary; make, copy, move and change nothing, but still write the\n"
    "                      report asked for with --report\n"
    "  --move              move the files instead of copying them; a file is removed from SOURCE only once it is\n"
    "                      whole at its target (on another file system: once its copy reads back as the\n"
    "                      original), and one whose content is already there once that copy is on its disk\n"
    "                      (already there, original removed); where the originals cannot be removed (a\n"
    "                      write-protected card), each file is filed as a copy and its original kept (filed,\n"
    "                      original kept; exit status 1)\n"
    "  --report FILE       write a CSV report: source, target, outcome (filed, renewed, already there,\n"
    "                      already there, original removed, skipped, system file, not filed, failed; in a dry\n"
    "                      run would be filed, would be renewed, is already there, would be skipped, system\n"
    "                      file, would not be filed, would fail) and date source (exif, video, file times;\n"
    "                      empty for a skipped file and a system file) of every file, row by row as the run\n"
    "                      goes\n"
    "  --no-month-folders  file into year folders only\n"
    "  --jobs N            file on N threads at once (1 to 64); what is filed, and every line and report row, is\n"
    "                      the same for any N. Default: the processor's threads, at most 8, 16 when SOURCE or\n"
    "                      SAVE lies on a network share, and 1 when either lies on a rotating disk\n"
    "  --video-dates       file a video by the date and camera model it recorded, as a picture by its EXIF\n"
    "                      date and model: a date that states the camera's wall time, as written (QuickTime\n"
    "                      keys, a maker's records, XMP, the user data's date, AVCHD's MDPM, DV's packs, AVI's\n"
    "                      IDIT or ICRD), else the movie header's or Matroska's UTC time on the local clock (the\n"
    "                      movie header's as written where the file shows a camera maker that writes its wall\n"
    "                      time there); a video without a usable one (none, zero, before 1970-01-02, more than\n"
    "                      a day after now) goes by its file times, as every video does without this option.\n"
    "                      Videos read: @VIDEO_KINDS@\n"
    "  --skip-duplicates   leave a file whose content is filed already (under any name in SAVE's year and\n"
    "                      month folders, or by an earlier file of the run) where it is: its report row says\n"
    "                      duplicate and names that copy, and the summary counts them\n"
    "  --undo REPORT       reverse the run that wrote REPORT (with --report): its copies are removed while they\n"
    "                      still hold their sources' content, its moved files go back to their source paths\n"
    "                      where nothing has taken them, originals it removed come back as copies, and the\n"
    "                      year and month folders it leaves empty go; a file that cannot be put back so is kept\n"
    "                      and named (exit status 1). With --dry-run only says what it would do; with --report\n"
    "                      writes a row for each row undone\n"
    "  --keep-together     keep a shot's files together: the files of one folder whose names share the part\n"
    "                      before the first dot (a RAW and its JPEG, .xmp, .aae, .thm, .wav sidecars, a Live\n"
    "                      Photo's .mov) go into one folder under one name, each with its own extension part,\n"
    "                      dated by the picture with an EXIF date (else a video's own date with --video-dates,\n"
    "                      else the earliest file times); files whose EXIF dates lie more than 3 s apart are\n"
    "                      filed each by itself\n"
    "  --all-files         file the files that only a system keeps too\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Exit status: 0 all filed, 1 some files could not be filed, some folders could not be read, the report\n"
    "could not be written (each is named on standard error), originals were kept or the disk was full (the run\n"
    "stops at the first file that does not fit), 2 wrong arguments or an unusable folder.\n";

std::atomic<bool> stopRequested{false};

// A path as people read it on this system.
std::string Shown(const std::string& path) { return quorrin::NativePathText(path); }

struct Arguments {
    std::string source;
    std::string save;
    std::string report;
    bool monthFolders = true;
    bool move = false;
    bool dryRun = false;
    std::size_t jobs = 0;  // 0: DefaultThreadCount
    bool videoDates = false;
    std::string undo;  // the report of the run to undo
    bool allFiles = false;
    bool keepTogether = false;
    bool skipDuplicates = false;
};

constexpr std::size_t kMostJobs = 64;

// The usage, with the list of the kinds of video that are read.
std::string Usage()
{
    std::string usage = kUsage;
    const std::string marker = "@VIDEO_KINDS@";
    return usage.replace(usage.find(marker), marker.size(), quorrin::VideoKindList());
}

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "quorrin-photo-batch: %s\n\n%s", problem.c_str(), Usage().c_str());
    return kExitUsage;
}

int FolderError(const std::string& what, const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "quorrin-photo-batch: %s '%s': %s\n", what.c_str(), Shown(path).c_str(), reason.c_str());
    return kExitUsage;
}

// The folder as an absolute text without a trailing separator (a root keeps its own: "/", "C:/").
std::string FolderText(const std::string& argument)
{
    std::string text = quorrin::AbsolutePathText(argument);
    return text.empty() ? argument : text;
}

// The folder with one separator after it, to which names are joined.
std::string WithSeparator(const std::string& folder) { return folder.back() == '/' ? folder : folder + "/"; }

// What the existing entry at path is: empty when it is a folder, else why it is not.
std::string NotAFolder(const std::string& path)
{
    quorrin::FileStatus status;
    if (!quorrin::StatusOfFile(path, status)) {
        return errno == ENOENT ? std::string("not a folder") : std::string(std::strerror(errno));
    }
    return status.kind == quorrin::FileStatus::Kind::Directory ? std::string() : std::string("not a folder");
}

std::string CheckSource(const std::string& source)
{
    if (const std::string problem = NotAFolder(source); !problem.empty()) {
        return problem;
    }
    const quorrin::DirectorySearch search(WithSeparator(source) + "*.*");
    return search.IsOpen() ? std::string() : std::string(std::strerror(search.Error()));
}

// The window's rule: the save folder is made where missing, and must take new files.
std::string MakeSaveFolder(const std::string& save)
{
    const std::error_code problem = quorrin::PrepareSaveFolder(save);
    return problem ? problem.message() : std::string();
}

// For a dry run, which makes nothing: the save folder is there, or its nearest existing level is a folder.
std::string CheckSaveFolder(const std::string& save)
{
    std::string level = save;
    quorrin::FileStatus status;
    while (!quorrin::StatusOfFile(level, status)) {
        const std::size_t slash = level.rfind('/');
        if (errno != ENOENT || slash == std::string::npos || slash + 1 >= level.size()) {
            return errno != ENOENT ? std::string(std::strerror(errno)) : std::string("no such folder");
        }
        // The parent, which for a level just below a root is the root itself.
        level.resize(slash == 0 || (slash == 2 && level[1] == ':') ? slash + 1 : slash);
    }
    return status.kind == quorrin::FileStatus::Kind::Directory ? std::string() : std::string("not a folder");
}

// The report must not take the place of a file that is to be filed.
std::string CheckReport(const std::string& report, const std::string& source)
{
    const std::string real = quorrin::RealPath(report);
    if (real.empty()) {
        return {};  // not there yet
    }
    if (quorrin::PathIsDirectory(real)) {
        return "a folder";
    }
    const std::string realSource = quorrin::RealPath(source);
    if (!realSource.empty() && real.starts_with(WithSeparator(realSource))) {
        return "it lies beneath SOURCE, among the files to be filed";
    }
    return {};
}

std::string Reason(const std::error_code& error) { return error ? error.message() : std::string("unknown error"); }

// The number of handled files after which the tool stops itself; 0 for never.
std::size_t PauseAfter()
{
    const char* value = std::getenv("QUORRIN_BATCH_PAUSE_AFTER");
    return value == nullptr ? 0 : static_cast<std::size_t>(std::strtoull(value, nullptr, 10));
}

// The summary that ends every run, made from its tally; a dry run's speaks of what would happen.
std::string Summary(const quorrin::RunTally& tally, const Arguments& arguments, double seconds)
{
    const auto count = [](std::size_t n) { return std::to_string(n); };
    char time[32];
    std::snprintf(time, sizeof time, "%.1f", seconds);
    const std::string skipReason = " (copies filed into " + Shown(arguments.save) + " by an earlier run)";
    const std::string systemReason = " (--all-files files them)\n";
    std::string text;
    if (arguments.dryRun) {
        text = "Dry run: nothing was made, copied, moved or changed";
        text += arguments.report.empty() ? "\n" : " but the report " + arguments.report + "\n";
        text += "Would file " + count(tally.filed) + ", would fail " + count(tally.failed) + ", in " + time + " s\n";
        text += "Would renew " + count(tally.renewed) + ", already there " + count(tally.alreadyThere) +
                ", would skip " + count(tally.skipped) + skipReason + "\n";
        if (tally.filedNumbered > 0) {
            text +=
                "Would file under a numbered name: " + count(tally.filedNumbered) + " (another file holds the name)\n";
        }
        if (tally.originalsRemoved > 0) {
            text += "Already there, original would be removed: " + count(tally.originalsRemoved) + "\n";
        }
        if (tally.systemFiles > 0) {
            text += "System files, would not be filed: " + count(tally.systemFiles) + systemReason;
        }
        if (arguments.skipDuplicates) {
            text += "Duplicates: " + count(tally.duplicates) + " (their content is filed already)\n";
        }
        return text;
    }
    text = "Filed " + count(tally.filed) + ", failed " + count(tally.failed) + ", in " + time + " s\n";
    text += "Renewed " + count(tally.renewed) + ", already there " + count(tally.alreadyThere) + ", skipped " +
            count(tally.skipped) + skipReason + "\n";
    if (tally.filedNumbered > 0) {
        text += "Filed under a numbered name: " + count(tally.filedNumbered) + " (another file held the name)\n";
    }
    if (tally.originalsRemoved > 0) {
        text += "Already there, original removed: " + count(tally.originalsRemoved) + "\n";
    }
    if (tally.systemFiles > 0) {
        text += "System files, not filed: " + count(tally.systemFiles) + systemReason;
    }
    if (arguments.skipDuplicates) {
        text += "Duplicates: " + count(tally.duplicates) + " (their content is filed already, left where they are)\n";
    }
    if (tally.originalsKept > 0) {
        text += "Filed, original kept: " + count(tally.originalsKept) +
                " (the originals could not be removed: " + Reason(tally.originalsKeptBecause) + ")\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    quorrin::UseUtf8Console();
    const std::vector<std::string> given = quorrin::ProgramArguments(argc, argv);
    const std::size_t count = given.size();
    Arguments arguments;
    std::vector<std::string> folders;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& argument = given[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            folders.push_back(argument);
        } else if (argument == "-h" || argument == "--help") {
            std::fputs(Usage().c_str(), stdout);
            return kExitFiled;
        } else if (argument == "--version") {
            std::printf("quorrin-photo-batch %s\n", QUORRIN_VERSION);
            return kExitFiled;
        } else if (argument == "--no-month-folders") {
            arguments.monthFolders = false;
        } else if (argument == "--move") {
            arguments.move = true;
        } else if (argument == "--dry-run") {
            arguments.dryRun = true;
        } else if (argument == "--video-dates") {
            arguments.videoDates = true;
        } else if (argument == "--all-files") {
            arguments.allFiles = true;
        } else if (argument == "--keep-together") {
            arguments.keepTogether = true;
        } else if (argument == "--skip-duplicates") {
            arguments.skipDuplicates = true;
        } else if (argument == "--report" || argument.rfind("--report=", 0) == 0) {
            if (argument == "--report") {
                if (i + 1 >= count) {
                    return UsageError("--report needs a FILE");
                }
                arguments.report = given[++i];
            } else {
                arguments.report = argument.substr(std::strlen("--report="));
            }
            if (arguments.report.empty()) {
                return UsageError("--report needs a FILE");
            }
        } else if (argument == "--undo" || argument.rfind("--undo=", 0) == 0) {
            if (argument == "--undo") {
                if (i + 1 >= count) {
                    return UsageError("--undo needs a REPORT");
                }
                arguments.undo = given[++i];
            } else {
                arguments.undo = argument.substr(std::strlen("--undo="));
            }
            if (arguments.undo.empty()) {
                return UsageError("--undo needs a REPORT");
            }
        } else if (argument == "--jobs" || argument.rfind("--jobs=", 0) == 0) {
            std::string number;
            if (argument == "--jobs") {
                if (i + 1 >= count) {
                    return UsageError("--jobs needs a number N");
                }
                number = given[++i];
            } else {
                number = argument.substr(std::strlen("--jobs="));
            }
            std::size_t jobs = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), jobs);
            if (error != std::errc() || end != number.data() + number.size() || jobs < 1 || jobs > kMostJobs) {
                return UsageError("--jobs needs a number from 1 to " + std::to_string(kMostJobs) + ", not '" + number +
                                  "'");
            }
            arguments.jobs = jobs;
        } else if (argument == "--") {
            optionsEnded = true;
        } else {
            return UsageError("unknown option " + argument);
        }
    }
    if (!arguments.undo.empty()) {
        // Undoing a run takes its report alone: where its files came from and went is in it.
        if (!folders.empty() || arguments.move || !arguments.monthFolders || arguments.videoDates ||
            arguments.jobs != 0 || arguments.skipDuplicates) {
            return UsageError("--undo takes only --dry-run and --report besides its REPORT");
        }
        return quorrin::UndoReport(
            {.report = arguments.undo, .ownReport = arguments.report, .dryRun = arguments.dryRun}, stdout, stderr);
    }
    if (folders.size() != 2) {
        return UsageError(folders.size() < 2 ? "SOURCE and SAVE are both needed" : "too many arguments");
    }
    if (folders[0].empty() || folders[1].empty()) {
        return UsageError("a folder argument is empty");
    }
    arguments.source = FolderText(folders[0]);
    arguments.save = FolderText(folders[1]);

    if (const std::string problem = CheckSource(arguments.source); !problem.empty()) {
        return FolderError("cannot read the source folder", arguments.source, problem);
    }
    if (!arguments.report.empty()) {
        if (const std::string problem = CheckReport(arguments.report, arguments.source); !problem.empty()) {
            return FolderError("will not write the report", arguments.report, problem);
        }
    }
    if (const std::string problem = arguments.dryRun ? CheckSaveFolder(arguments.save) : MakeSaveFolder(arguments.save);
        !problem.empty()) {
        return FolderError("cannot use the save folder", arguments.save, problem);
    }
    std::uintptr_t token = 0;
    const quorrin::GdiplusStartupInput startup;
    if (quorrin::GdiplusStartup(&token, &startup, nullptr) != quorrin::kGpOk || token == 0) {
        std::fprintf(stderr, "quorrin-photo-batch: the image library did not start\n");
        return kExitUsage;
    }

    // Interrupting ends the run after the files in flight, so that no copy is cut off halfway. A second
    // interrupt ends the process at once.
    quorrin::SetStopOnInterrupt(stopRequested);

    const auto started = std::chrono::steady_clock::now();
    quorrin::PathList fileList;
    const quorrin::FolderScanResult scan = quorrin::ScanFolderListOnly(arguments.source.c_str(), fileList);
    for (const quorrin::UnreadableFolder& folder : scan.unreadableFolders) {
        std::fprintf(stderr, "quorrin-photo-batch: cannot read the folder '%s': %s\n", Shown(folder.path).c_str(),
                     std::strerror(folder.error));
    }
    std::printf("Found %s in %s\n", quorrin::Counted(fileList.size(), "file", "files").c_str(),
                Shown(arguments.source).c_str());
    std::fflush(stdout);

    // Made after the scan, so that a report inside SOURCE is not among the files.
    quorrin::FileReport report;
    quorrin::BatchToolSink sink({.source = arguments.source,
                                 .save = arguments.save,
                                 .report = arguments.report,
                                 .move = arguments.move,
                                 .dryRun = arguments.dryRun,
                                 .progressBar = quorrin::IsTerminal(stderr) && !arguments.dryRun,
                                 .pauseAfter = PauseAfter()},
                                report);
    if (!arguments.report.empty() && !report.Open(arguments.report)) {
        sink.ReportFailed();
    }

    quorrin::RunOptions options;
    options.layout = {arguments.save, arguments.monthFolders};
    options.handling = arguments.move ? quorrin::Handling::Move : quorrin::Handling::Copy;
    options.dryRun = arguments.dryRun;
    options.videoDates = arguments.videoDates;
    options.scannedFrom = {arguments.source};
    options.allFiles = arguments.allFiles;
    options.keepTogether = arguments.keepTogether;
    options.skipDuplicates = arguments.skipDuplicates;
    options.threads =
        arguments.jobs != 0 ? arguments.jobs : quorrin::DefaultThreadCount({arguments.source, arguments.save});
    quorrin::GdipImage image;
    const quorrin::RunTally tally = quorrin::RunFiling(fileList, options, image, sink, stopRequested);
    if (report.IsOpen() && !report.Close()) {
        sink.ReportFailed();
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fputs(Summary(tally, arguments, seconds).c_str(), stdout);
    if (!scan.unreadableFolders.empty()) {
        std::printf("Not read: %s\n", quorrin::Counted(scan.unreadableFolders.size(), "folder", "folders").c_str());
    }
    if (tally.outOfRoom) {
        std::printf("Stopped: the disk of %s is full; %s not tried\n", arguments.save.c_str(),
                    (quorrin::Counted(tally.NotTried(), "file was", "files were")).c_str());
        return kExitFailures;
    }
    if (tally.stopped) {
        const std::size_t left = tally.total - tally.handled;
        std::printf("Interrupted: %s not handled\n",
                    (quorrin::Counted(left, "file", "files") + (left == 1 ? " was" : " were")).c_str());
        return kExitFailures;
    }
    return tally.failed > 0 || tally.originalsKept > 0 || !scan.unreadableFolders.empty() || sink.ReportHasFailed()
               ? kExitFailures
               : kExitFiled;
}
