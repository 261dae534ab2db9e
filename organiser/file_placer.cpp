#include "organiser/file_placer.h"

#include "platform/file_system.h"

#include <cerrno>

namespace quorrin {
namespace {

constexpr char kSeparator = '/';

// A dry run makes no folder, but a real run fails where a level of the folder cannot be made: where the nearest
// existing level is no folder.
std::error_code FolderCannotBeMade(const std::string& folder)
{
    std::string level = folder;
    while (!level.empty() && level.back() == kSeparator) {
        level.pop_back();
    }
    while (!level.empty()) {
        if (IsExistingDirectory(level)) {
            return {};
        }
        if (FileStatus status; StatusOfFile(level, status)) {
            return std::make_error_code(std::errc::not_a_directory);
        }
        const auto slash = level.rfind(kSeparator);
        if (slash == std::string::npos) {
            break;
        }
        level.resize(slash);
    }
    return {};
}

bool CopiesOrMoves(std::int32_t handlingMode) { return handlingMode == kHandlingCopy || handlingMode == kHandlingMove; }

Placing PlacingFor(std::int32_t handlingMode) { return handlingMode == kHandlingCopy ? Placing::Copy : Placing::Move; }

}  // namespace

DiskPlacer::Folder DiskPlacer::MakeFolder(const std::string& folder, bool forget)
{
    const std::lock_guard lock(mutex_);
    if (forget) {
        knownFolders_.erase(folder);
        madeFolders_.erase(folder);
    } else if (knownFolders_.contains(folder)) {
        return {{}, madeFolders_.contains(folder)};
    }
    Folder result;
    if (IsExistingDirectory(folder)) {
        // What copies into it left when their process was killed goes, before this run adds to it.
        RemoveStaleTemporaries(folder);
    } else {
        std::vector<std::string> levels;
        if (!MakeSureDirectoryPathExists(folder.back() == kSeparator ? folder : folder + kSeparator, &levels)) {
            result.error = {errno, std::generic_category()};
            return result;
        }
        result.made = true;
        madeFolders_.insert(folder);
        levelsMade_.insert(levelsMade_.end(), levels.begin(), levels.end());
    }
    knownFolders_.insert(folder);
    return result;
}

PlacementResult DiskPlacer::Place(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                                  std::int32_t handlingMode, bool keyNewToPlacer)
{
    const Folder folder = MakeFolder(target.folder, false);
    if (!CopiesOrMoves(handlingMode)) {
        return {PlacementOutcome::FolderOnly, target.Path(), {}};
    }
    const Placing placing = PlacingFor(handlingMode);
    const bool lookFirst = !(folder.made && keyNewToPlacer);
    PlacementResult result =
        PlaceFile(source, target.folder, target.stem, target.extension, placing, nullptr, opened, lookFirst, &kept_);
    const bool noFolder =
        result.outcome == PlacementOutcome::Failed && result.error == std::errc::no_such_file_or_directory;
    if (noFolder && folder.error) {
        // The copy found no folder to go into: its reason is why the folder could not be made.
        result.error = folder.error;
    } else if (noFolder && !IsExistingDirectory(target.folder)) {
        // The folder went away during the run.
        const Folder madeAgain = MakeFolder(target.folder, true);
        result =
            PlaceFile(source, target.folder, target.stem, target.extension, placing, nullptr, opened, true, &kept_);
        if (madeAgain.error && result.outcome == PlacementOutcome::Failed &&
            result.error == std::errc::no_such_file_or_directory) {
            result.error = madeAgain.error;
        }
    }
    return result;
}

void DiskPlacer::RemoveEmptyFoldersMade()
{
    const std::lock_guard lock(mutex_);
    // The deepest first: a year folder is empty only once its month folders are gone.
    for (auto level = levelsMade_.rbegin(); level != levelsMade_.rend(); ++level) {
        if (RemoveFolderIfEmpty(*level)) {
            knownFolders_.erase(*level + kSeparator);
            madeFolders_.erase(*level + kSeparator);
        }
    }
    levelsMade_.clear();
}

PlacementResult PlanningPlacer::Place(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                                      std::int32_t handlingMode, bool)
{
    {
        // A dry run changes nothing, so a folder that could be made once can be made for every later file too.
        const std::lock_guard lock(mutex_);
        if (!possibleFolders_.contains(target.folder)) {
            if (const std::error_code blocked = FolderCannotBeMade(target.folder); !blocked) {
                possibleFolders_.insert(target.folder);
            } else if (CopiesOrMoves(handlingMode)) {
                return {PlacementOutcome::Failed, target.Path(), blocked};
            }
        }
    }
    if (!CopiesOrMoves(handlingMode)) {
        return {PlacementOutcome::FolderOnly, target.Path(), {}};
    }
    return PlaceFile(source, target.folder, target.stem, target.extension, PlacingFor(handlingMode), &plan_, opened);
}

}  // namespace quorrin
