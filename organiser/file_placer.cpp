#include "organiser/file_placer.h"

#include <cerrno>
#include <filesystem>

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
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::path(level), ignored)) {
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

std::error_code DiskPlacer::MakeFolder(const std::string& folder, bool forget)
{
    const std::lock_guard lock(mutex_);
    if (forget) {
        knownFolders_.erase(folder);
    } else if (knownFolders_.contains(folder)) {
        return {};
    }
    if (!IsExistingDirectory(folder) && !EnsureDirectoryPath(folder)) {
        return {errno, std::generic_category()};
    }
    knownFolders_.insert(folder);
    return {};
}

PlacementResult DiskPlacer::Place(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                                  std::int32_t handlingMode)
{
    const std::error_code folderError = MakeFolder(target.folder, false);
    if (!CopiesOrMoves(handlingMode)) {
        return {PlacementOutcome::FolderOnly, target.Path(), {}};
    }
    const Placing placing = PlacingFor(handlingMode);
    PlacementResult result = PlaceFile(source, target.folder, target.stem, target.extension, placing, nullptr, opened);
    const bool noFolder =
        result.outcome == PlacementOutcome::Failed && result.error == std::errc::no_such_file_or_directory;
    if (noFolder && folderError) {
        // The copy found no folder to go into: its reason is why the folder could not be made.
        result.error = folderError;
    } else if (noFolder && !IsExistingDirectory(target.folder)) {
        // The folder went away during the run.
        const std::error_code madeAgain = MakeFolder(target.folder, true);
        result = PlaceFile(source, target.folder, target.stem, target.extension, placing, nullptr, opened);
        if (madeAgain && result.outcome == PlacementOutcome::Failed &&
            result.error == std::errc::no_such_file_or_directory) {
            result.error = madeAgain;
        }
    }
    return result;
}

PlacementResult PlanningPlacer::Place(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                                      std::int32_t handlingMode)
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
