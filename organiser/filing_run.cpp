/*
 * Carries out a filing run: both RunFiling overloads pass their list to RunOver, which refuses a
 * run that cannot begin, then builds a ParallelFilingJob from the options and gives it to
 * FileEveryEntry. The job's callbacks refer to locals of RunOver, and results come back through
 * `filed`, which tallies and reports them. A FiledOutputFinder per filing thread recognises the
 * organiser's own copies by path. FileOneFile takes a single file through the same examination,
 * target choice and placement without a job.
 */
#include "organiser/filing_run.h"

#include "organiser/filed_name.h"
#include "organiser/parallel_filing.h"
#include "organiser/progress_pacer.h"
#include "organiser/shot_grouping.h"
#include "organiser/system_files.h"
#include "platform/file_system.h"
#include "platform/open_file_limit.h"

#include <climits>
#include <memory>
#include <string>
#include <unordered_map>

namespace quorrin {

// Every result raises `handled` by one, but the other counters overlap: a PlacedNumbered file
// counts in both filed and filedNumbered, so they must not be summed to get the number of files.
void RunTally::Add(const FileResult& file)
{
    switch (file.placement.outcome) {
        case PlacementOutcome::Placed:
            ++filed;
            break;
        case PlacementOutcome::PlacedNumbered:
            ++filed;
            ++filedNumbered;
            break;
        case PlacementOutcome::Renewed:
            ++renewed;
            break;
        case PlacementOutcome::AlreadyThere:
            ++alreadyThere;
            break;
        case PlacementOutcome::AlreadyThereOriginalRemoved:
            ++alreadyThere;
            ++originalsRemoved;
            break;
        case PlacementOutcome::Skipped:
            ++skipped;
            break;
        case PlacementOutcome::SystemFile:
            ++systemFiles;
            break;
        case PlacementOutcome::Duplicate:
            ++duplicates;
            break;
        case PlacementOutcome::Refused:
        case PlacementOutcome::Failed:
            ++failed;
            break;
        case PlacementOutcome::FolderOnly:
            ++foldersOnly;
            break;
        case PlacementOutcome::FiledOriginalKept:
            ++originalsKept;
            // Only the first error is kept; an error_code without an error tests false, so the
            // slot stays open until a real one comes.
            if (!originalsKeptBecause) {
                originalsKeptBecause = file.placement.error;
            }
            break;
    }
    // Stays set once a file has run out of room, whatever the later results say.
    outOfRoom = outOfRoom || RunsOutOfRoom(file.placement);
    ++handled;
}

FiledOutputFinder::FiledOutputFinder(const std::string& saveFolder)
    : written_(saveFolder), real_(saveFolder.empty() ? std::string() : RealPath(saveFolder))
{
}

// Compares the path as written first, which needs no look at the disk, and resolves links only
// when that fails. The cached folder changes without a lock, so a finder belongs to one thread.
bool FiledOutputFinder::Holds(const std::string& path)
{
    if (IsFiledOutput(path, written_)) {
        return true;
    }
    const auto slash = path.rfind('/');
    if (real_.empty() || slash == std::string::npos) {
        return false;
    }
    // The path may reach the save folder another way: its folder is compared with links resolved.
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    // `parent` is never empty here, so the first path always differs from the initial lastParent_
    // and is resolved. A folder that cannot be resolved is remembered too, as an empty
    // lastRealParent_, and not tried again for its next file.
    if (parent != lastParent_) {
        lastRealParent_ = RealPath(parent);
        lastParent_ = parent;
    }
    if (lastRealParent_.empty()) {
        return false;
    }
    std::string resolved = lastRealParent_;
    if (resolved.back() != '/') {
        resolved += '/';
    }
    // Only the folder is resolved; the file keeps its own name even when it is a link. If /link
    // leads to /disk/lib, /link/2024/a.jpg becomes /disk/lib/2024/a.jpg.
    resolved.append(path, slash + 1, std::string::npos);
    return IsFiledOutput(resolved, real_);
}

FileResult FileOneFile(const std::string& source, const RunOptions& options, GdipImage& image, Placer& placer,
                       bool placerIsNew, const FileTimeReader* readFileTimes)
{
    FileResult file;
    file.position = 1;
    file.source = source;
    ExaminedFile examined;
    ExamineFile(source, image, readFileTimes, examined, options.videoDates);
    // An unfileable file ends here with an empty target path, before any target is chosen.
    if (examined.unfileable) {
        file.placement = {PlacementOutcome::Failed, {}, examined.unfileable};
        return file;
    }
    const FilingTarget target = ChooseTarget(source, examined.facts, options.layout);
    file.dateSource = target.dateSource;
    if (target.refusal != Refusal::None) {
        file.placement = {PlacementOutcome::Refused, target.Path(), {}};
    } else {
        file.placement = placer.Place(source, examined.Opened(), target, options.handling, placerIsNew);
    }
    return file;
}

namespace {

// The folder of `roots` that `path` lies beneath (or the file itself); "" where none is.
std::string_view ScannedRootOf(std::string_view path, const std::vector<std::string>& roots)
{
    for (const std::string& root : roots) {
        std::string_view folder = root;
        while (folder.size() > 1 && folder.back() == '/') {
            folder.remove_suffix(1);
        }
        // The separator check keeps siblings apart: root "/pics/" is compared as "/pics", which
        // takes "/pics/a.jpg" but not "/pics2/a.jpg". The root "/" keeps its slash and takes any
        // absolute path. The first matching root wins, not the deepest, and the view returned
        // points into `roots`.
        if (path == folder ||
            (path.starts_with(folder) && (folder.ends_with('/') || path.substr(folder.size()).starts_with('/')))) {
            return root;
        }
    }
    return {};
}

template <class List>
RunTally RunOver(const List& files, const RunOptions& options, GdipImage& image, RunEvents& events,
                 const std::atomic<bool>& stopRequested)
{
    RunTally tally;
    tally.total = files.size();
    // Sent before the checks, so a refused run reports RunStarted and then RunRefused, without a
    // RunEnded.
    events.RunStarted(files.size());
    const std::string& saveFolder = options.layout.saveFolder;
    if (files.empty()) {
        events.RunRefused(RunRefusal::NoFiles, {});
        return tally;
    }
    if (saveFolder.empty()) {
        events.RunRefused(RunRefusal::NoSaveFolder, {});
        return tally;
    }
    // A dry run must not touch the save folder, so it is not refused for an unusable one.
    if (!options.dryRun) {
        if (const std::error_code problem = PrepareSaveFolder(saveFolder)) {
            events.RunRefused(RunRefusal::SaveFolderUnusable, problem);
            return tally;
        }
    }

    tally.started = true;
    DiskPlacer diskPlacer;
    DryRunPlacer dryRunPlacer;
    // The progress counts in ints, as a progress bar does.
    const int count = files.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(files.size());
    ProgressPacer pacer(count, options.progressEvery, ProgressPacer::Clock::now());

    ParallelFilingJob job;
    job.pathAt = [&files](std::size_t index, std::string& path) { path = PathAt(files, index, path); };
    job.count = static_cast<std::size_t>(count);
    job.layout = options.layout;
    job.handling = options.handling;
    job.videoDates = options.videoDates;
    // The cast gives both branches one type, since pointers to two different placers have no
    // common type by themselves.
    job.placer = options.dryRun ? static_cast<Placer*>(&dryRunPlacer) : &diskPlacer;
    job.threads = options.threads;
    // This limit bounds the threads and the units held ahead, because each examined source stays
    // open until it is placed; 0 means no bound.
    job.openFiles = RaiseOpenFileLimit();
    job.image = &image;
    // Called once on each thread that files, so each has its own finder and cache. The shared_ptr
    // lets copies of the test share that finder.
    job.makeSkipTest = [&saveFolder] {
        return [finder = std::make_shared<FiledOutputFinder>(saveFolder)](const std::string& path) {
            return finder->Holds(path);
        };
    };
    // Must be set before the shots are looked for below, as that search calls it. With allFiles it
    // stays empty and no file is taken for a system file.
    if (!options.allFiles) {
        job.isSystemFile = [&roots = options.scannedFrom](const std::string& path) {
            return IsSystemFile(path, ScannedRootOf(path, roots));
        };
    }
    // A copy filed under a date of another shape is known by its own picture's date and model.
    job.skipAsFiled = [&options](const std::string& path, const FileFacts& facts, const FilingTarget& target) {
        return IsFiledCopy(path, facts, target, options.layout);
    };
    if (options.keepTogether) {
        job.shots = FindShotCandidates(job.count, [&](std::size_t index, std::string& path) {
            path = PathAt(files, index, path);
            return !job.isSystemFile || !job.isSystemFile(path);
        });
    }
    DuplicateFinder duplicates;
    if (options.skipDuplicates) {
        duplicates.Prepare(saveFolder, job.pathAt, job.count);
        job.duplicates = &duplicates;
    }
    // The targets of the files that later files of the list duplicate, to name them in those files' results. (Where a
    // shot filed together puts a later file first, the earlier file's own path is named.)
    std::unordered_map<std::size_t, std::string> copiesMatched;
    // Runs on whichever thread hands out results, but on one at a time and in filing order, so the
    // tally, the map and the pacer need no lock. The events are therefore not bound to the calling
    // thread.
    job.filed = [&](const FileResult& handed) {
        const FileResult* result = &handed;
        FileResult named;
        // Positions count from 1, so a duplicate of the file at index 4 has duplicateOf 5. With 0
        // there is no earlier file of the list to name, and the result passes unchanged.
        if (handed.duplicateOf != 0) {
            named = handed;
            const auto matched = copiesMatched.find(handed.duplicateOf);
            if (matched != copiesMatched.end()) {
                named.placement.target = matched->second;
            } else {
                std::string scratch;
                named.placement.target = PathAt(files, handed.duplicateOf - 1, scratch);
            }
            result = &named;
        }
        if (job.duplicates != nullptr && duplicates.IsMatched(handed.position - 1)) {
            copiesMatched[handed.position] = handed.placement.target;
        }
        const FileResult& file = *result;
        tally.Add(file);
        events.FileDone(file);
        // The files done so far: a shot's members may come before files that precede them in the list.
        const int done = static_cast<int>(tally.handled);
        if (pacer.Due(done, ProgressPacer::Clock::now())) {
            events.Progress(tally.handled, job.count);
        }
    };
    // All filing threads have ended when this returns, so the code below has the locals to itself.
    FileEveryEntry(job, stopRequested);
    // Has to wait for the last placement, since a folder empty until then may still receive a
    // file. FolderOnly keeps its folders, empty or not.
    if (options.handling != Handling::FolderOnly) {
        diskPlacer.RemoveEmptyFoldersMade();
    }

    // Reports the last count the pacer held back, so the progress does not end short of the files
    // handled.
    if (pacer.Unshown() != 0) {
        events.Progress(static_cast<std::size_t>(pacer.Unshown()), job.count);
    }
    // The disk filling up on the last of 10 files still counts as stopped, though 10 of 10 were
    // handled; a stop requested after the last file does not.
    tally.stopped = tally.handled < job.count || tally.outOfRoom;
    events.RunEnded(tally);
    return tally;
}

}  // namespace

RunTally RunFiling(const std::vector<std::string>& files, const RunOptions& options, GdipImage& image,
                   RunEvents& events, const std::atomic<bool>& stopRequested)
{
    return RunOver(files, options, image, events, stopRequested);
}

RunTally RunFiling(const PathList& files, const RunOptions& options, GdipImage& image, RunEvents& events,
                   const std::atomic<bool>& stopRequested)
{
    return RunOver(files, options, image, events, stopRequested);
}

}  // namespace quorrin
