#include "organiser/placers.h"

#include "organiser/filed_name.h"
#include "platform/file_system.h"

#include <cerrno>

namespace quorrin {
namespace {

constexpr char kSeparator = '/';

bool CopiesOrMoves(Handling handling) { return handling != Handling::FolderOnly; }

Placing PlacingFor(Handling handling) { return handling == Handling::Copy ? Placing::Copy : Placing::Move; }

// Whether a placement left a file in its target folder (so that the folder is not empty at the end of the run).
bool LeavesAFile(PlacementOutcome outcome)
{
    switch (outcome) {
        case PlacementOutcome::Placed:
        case PlacementOutcome::PlacedNumbered:
        case PlacementOutcome::Renewed:
        case PlacementOutcome::AlreadyThere:
        case PlacementOutcome::AlreadyThereOriginalRemoved:
        case PlacementOutcome::FiledOriginalKept:
            return true;
        case PlacementOutcome::Skipped:
        case PlacementOutcome::SystemFile:
        case PlacementOutcome::Duplicate:
        case PlacementOutcome::Refused:
        case PlacementOutcome::Failed:
        case PlacementOutcome::FolderOnly:
            return false;
    }
    return false;
}

// Enough for a path of any depth whose levels others remove and make again meanwhile: then the placement fails.
constexpr int kMostFolderCalls = 256;

}  // namespace

std::string DiskPlacer::HighestMade(const std::vector<std::string>& levels) const
{
    for (const std::string& level : levels) {
        if (record_.Of(level) == FolderRecord::Level::Made) {
            return level;
        }
    }
    return {};
}

DiskPlacer::Folder DiskPlacer::MakeFolder(const std::string& folder, bool forget)
{
    using Level = FolderRecord::Level;
    const std::vector<std::string> levels = FolderLevels(folder);
    std::size_t next = 0;
    {
        const std::lock_guard lock(mutex_);
        if (forget) {
            for (const std::string& level : levels) {
                record_.Forget(level);
            }
            metFolders_.erase(folder);
        } else if (metFolders_.contains(folder)) {
            return {{}, !levels.empty() && record_.Of(levels.back()) == Level::Made, HighestMade(levels)};
        }
        next = record_.FirstToMake(levels);
    }
    // The calls go without the lock: on a share each is a round trip, and placements into other folders need not wait
    // for them. Two placements that make one level at once both find it standing.
    Folder result;
    std::vector<std::string> madeNow;
    int calls = 0;
    while (next < levels.size()) {
        bool made = false;
        if (MakeFolderLevel(levels[next], made)) {
            const std::lock_guard lock(mutex_);
            record_.Note(levels[next], made ? Level::Made : Level::Stands);
            if (next > 0) {
                record_.Note(levels[next - 1], Level::Stands);
            }
            if (made) {
                madeNow.push_back(levels[next]);
            }
            ++next;
        } else if (errno == ENOENT && next > 0 && ++calls < kMostFolderCalls) {
            // The level above is not there (never known, or gone meanwhile): it is made first.
            const std::lock_guard lock(mutex_);
            record_.Forget(levels[--next]);
        } else {
            // A folder that cannot be made leaves none of the levels this call made behind.
            result.error = {errno, std::generic_category()};
            for (auto level = madeNow.rbegin(); level != madeNow.rend(); ++level) {
                if (RemoveFolderIfEmpty(*level)) {
                    const std::lock_guard lock(mutex_);
                    record_.Forget(*level);
                }
            }
            return result;
        }
    }
    bool firstMet = false;
    {
        const std::lock_guard lock(mutex_);
        result.made = !levels.empty() && record_.Of(levels.back()) == Level::Made;
        result.newFrom = HighestMade(levels);
        firstMet = metFolders_.insert(folder).second;
    }
    if (!result.made && firstMet) {
        // What copies into it left when their process was killed goes (a running copy's temporaries stay).
        RemoveStaleTemporaries(folder);
    }
    return result;
}

PlacementResult DiskPlacer::Place(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                                  Handling handling, bool keyNewToPlacer)
{
    const Folder folder = MakeFolder(target.folder, false);
    if (!CopiesOrMoves(handling)) {
        return {PlacementOutcome::FolderOnly, target.Path(), {}};
    }
    const Placing placing = PlacingFor(handling);
    const bool lookFirst = !(folder.made && keyNewToPlacer);
    PlacementResult result = PlaceFile(source, target.folder, target.stem, target.extension, placing, nullptr, opened,
                                       lookFirst, &kept_, folder.newFrom, target.number);
    const bool noFolder =
        result.outcome == PlacementOutcome::Failed && result.error == std::errc::no_such_file_or_directory;
    if (noFolder && folder.error) {
        // The copy found no folder to go into: its reason is why the folder could not be made.
        result.error = folder.error;
    } else if (noFolder && !IsExistingDirectory(target.folder)) {
        // The folder went away during the run.
        const Folder madeAgain = MakeFolder(target.folder, true);
        result = PlaceFile(source, target.folder, target.stem, target.extension, placing, nullptr, opened, true, &kept_,
                           madeAgain.newFrom, target.number);
        if (madeAgain.error && result.outcome == PlacementOutcome::Failed &&
            result.error == std::errc::no_such_file_or_directory) {
            result.error = madeAgain.error;
        }
    }
    if (LeavesAFile(result.outcome)) {
        const std::lock_guard lock(mutex_);
        record_.NoteReceived(FolderLevels(target.folder));
    }
    return result;
}

bool DiskPlacer::HoldsOtherContent(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                                   long number, bool keyNewToPlacer)
{
    const Folder folder = MakeFolder(target.folder, false);
    if (folder.error || (folder.made && keyNewToPlacer)) {
        return false;  // nothing there: the placement finds out why, or only its own names could be
    }
    return quorrin::HoldsOtherContent(source, opened, target.folder + FiledName(target.stem, number, target.extension));
}

void DiskPlacer::RemoveEmptyFoldersMade()
{
    const std::lock_guard lock(mutex_);
    // The deepest first: a year folder is empty only once its month folders are gone.
    for (const std::string& level : record_.TakeMadeAndLeftEmpty()) {
        if (RemoveFolderIfEmpty(level)) {
            record_.Forget(level);
            metFolders_.erase(level + kSeparator);
        }
    }
}

FolderRecord::Outlook DryRunPlacer::OutlookOf(const std::string& folder)
{
    FolderRecord::Outlook outlook;
    {
        // A dry run changes nothing, so what one look found holds for every later file too.
        const std::vector<std::string> levels = FolderLevels(folder);
        const std::lock_guard lock(mutex_);
        for (outlook = record_.OutlookOf(levels); outlook.kind == FolderRecord::Outlook::Kind::LookAt;
             outlook = record_.OutlookOf(levels)) {
            FileStatus status;
            const std::string& level = levels[outlook.look];
            if (!StatusOfFile(level, status)) {
                // Not there, or not to be looked at: the real run finds out when it makes it.
                record_.Note(level, FolderRecord::Level::Absent);
            } else {
                record_.Note(level, status.kind == FileStatus::Kind::Directory ? FolderRecord::Level::Stands
                                                                               : FolderRecord::Level::NotAFolder);
            }
        }
    }
    return outlook;
}

bool DryRunPlacer::HoldsOtherContent(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                                     long number, bool)
{
    const FolderRecord::Outlook outlook = OutlookOf(target.folder);
    if (outlook.kind == FolderRecord::Outlook::Kind::Blocked) {
        return false;
    }
    return quorrin::HoldsOtherContent(source, opened, target.folder + FiledName(target.stem, number, target.extension),
                                      &given_, outlook.kind == FolderRecord::Outlook::Kind::Stands);
}

PlacementResult DryRunPlacer::Place(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                                    Handling handling, bool)
{
    const FolderRecord::Outlook outlook = OutlookOf(target.folder);
    if (!CopiesOrMoves(handling)) {
        return {PlacementOutcome::FolderOnly, target.Path(), {}};
    }
    if (outlook.kind == FolderRecord::Outlook::Kind::Blocked) {
        return {PlacementOutcome::Failed, target.Path(), std::make_error_code(std::errc::not_a_directory)};
    }
    // In a folder that is not there, only the names this dry run gave are held.
    const bool stands = outlook.kind == FolderRecord::Outlook::Kind::Stands;
    return PlaceFile(source, target.folder, target.stem, target.extension, PlacingFor(handling), &given_, opened,
                     stands, nullptr, {}, target.number);
}

}  // namespace quorrin
