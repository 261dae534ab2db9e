#pragma once
// Putting a file where its FilingTarget says: on the disk (DiskPlacer), or for a dry run only in a record of what a
// real run would do (DryRunPlacer). Both may serve several threads at once.

#include "organiser/dry_run_targets.h"
#include "organiser/filing_target.h"
#include "organiser/folder_record.h"
#include "organiser/placement_operations.h"
#include "organiser/run_options.h"

#include <mutex>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace quorrin {

class Placer {
public:
    virtual ~Placer() = default;

    // Makes the target folder of `target` (which is not refused), then puts the file at `source` there as PlaceFile
    // does: copied or moved as `handling` says, or with Handling::FolderOnly not at all (FolderOnly). `opened` is the
    // source open already, or null (PlaceFile opens it by its path). A placement that failed because the folder could
    // not be made gives why that is as its error.
    //
    // Placements that may meet on one name (PlacementGroupKey) must not run at the same time; their order is the
    // order of their results.
    //
    // `keyNewToPlacer`: no earlier placement through this placer had the target's PlacementGroupKey, so none of its
    // names was given by it. A hint that saves looking at names where nothing else can hold them; the result is the
    // same whatever it says.
    virtual PlacementResult Place(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                                  Handling handling, bool keyNewToPlacer = false) = 0;
    // True when another content holds the name `number` of `target` (FiledName), so that a placement would go on to
    // the next number: for choosing one number for the members of a shot before any of them is placed. May make the
    // target folder, as the placement would. `keyNewToPlacer` as for Place.
    virtual bool HoldsOtherContent(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                                   long number, bool keyNewToPlacer = false) = 0;
    // True for a placer that makes, copies, moves and changes nothing.
    virtual bool IsDryRun() const = 0;
};

// The real placements. Each level of the target folders is asked about once while the placer lives (a FolderRecord):
// a new folder is made below the deepest level known to stand with one call a level, and a target folder that stood
// before loses, when first met, the hidden temporaries that killed copies left in it (RemoveStaleTemporaries). One
// removed meanwhile is made again when a placement into it finds it gone. What the target folders' file systems keep
// of times and bits is found out once for each. Placements make their folders at the same time; one whose folder
// cannot be made removes only the levels it made itself, and only empty ones, and a placement whose level above went
// makes it again. In a folder that the placer made, a target whose key is new to it is tried without a look at its
// name first: only other programs could hold it.
class DiskPlacer : public Placer {
public:
    PlacementResult Place(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                          Handling handling, bool keyNewToPlacer = false) override;
    bool HoldsOtherContent(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                           long number, bool keyNewToPlacer = false) override;
    bool IsDryRun() const override { return false; }

    // Removes the folders this placer made into which no placement left a file, and which are empty now (a run whose
    // files failed, or that stopped on a full disk, leaves no empty year or month folder behind). For the end of a run
    // that copies or moves; not while placements go on.
    void RemoveEmptyFoldersMade();

private:
    struct Folder {
        std::error_code error;  // why it could not be made
        bool made = false;      // by this placer: it was not there when first looked at
        std::string newFrom;    // the highest of its levels that this placer made; empty when it made none
    };
    // The first of `levels` (from the top) that this placer made; empty when none. Under mutex_.
    std::string HighestMade(const std::vector<std::string>& levels) const;
    // Makes the folder where it is not known to be there; `forget` first forgets what was known of its levels.
    Folder MakeFolder(const std::string& folder, bool forget);

    std::mutex mutex_;
    FolderRecord record_;
    std::unordered_set<std::string> metFolders_;  // target folders made or found, their stale temporaries gone
    KeptAttributesByDisk kept_;
};

// A dry run's placements: each result is what a real run would give, counting the targets that earlier placements
// were given as holding their files. A target folder that a real run could not make fails the placement with the
// reason the real run would meet (a level that is no folder); one that could be made is taken as made from then on.
// Each level is looked at once (a FolderRecord), and the names in a folder that is not there are not looked at.
class DryRunPlacer : public Placer {
public:
    PlacementResult Place(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                          Handling handling, bool keyNewToPlacer = false) override;
    bool HoldsOtherContent(const std::string& source, const OpenedSource* opened, const FilingTarget& target,
                           long number, bool keyNewToPlacer = false) override;
    bool IsDryRun() const override { return true; }

private:
    // What a real run would find of the target folder's levels, each looked at once.
    FolderRecord::Outlook OutlookOf(const std::string& folder);

    DryRunTargets given_;
    std::mutex mutex_;
    FolderRecord record_;
};

}  // namespace quorrin
