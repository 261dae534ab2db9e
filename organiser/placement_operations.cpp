#include "organiser/placement_operations.h"

#include "organiser/filed_name.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

#include <algorithm>
#include <cerrno>

namespace quorrin {

bool IsExistingDirectory(const std::string& path) { return PathIsDirectory(path); }

bool EnsureDirectoryPath(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    // Only what stands before the last separator is made; the separator makes the last level part of it.
    return MakeSureDirectoryPathExists(path.back() == '/' ? path : path + '/');
}

bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists)
{
    return CopyFileKeepingTimes(source, target, failIfExists);
}

bool MoveFileTo(const std::string& source, const std::string& target) { return MoveFileNoReplace(source, target); }

std::error_code PrepareSaveFolder(const std::string& saveFolder)
{
    if (!EnsureDirectoryPath(saveFolder)) {
        const int error = errno;
        FileStatus status;
        const bool noFolder = StatusOfFile(saveFolder, status) && status.kind != FileStatus::Kind::Directory;
        return {noFolder ? ENOTDIR : error, std::generic_category()};
    }
    if (!MayChangeFolder(saveFolder)) {
        return {errno, std::generic_category()};
    }
    return {};
}

bool RunsOutOfRoom(const PlacementResult& result)
{
    if (result.outcome != PlacementOutcome::Failed) {
        return false;
    }
#ifdef EDQUOT
    // The user's quota used up is as full as a full disk (a system without quotas has no such error).
    if (result.error == std::error_code(EDQUOT, std::generic_category())) {
        return true;
    }
#endif
    return result.error == std::errc::no_space_on_device;
}

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

enum class TargetState {
    Free,          // nothing there, or nothing that can be told: the placement itself finds out
    SameFile,      // the source itself
    SameContent,   // a file with the source's content
    OtherContent,  // anything else: another file, a folder, a link
    Unreadable,    // a file whose content cannot be compared with the source's: left alone
};

// The source of one placement: the one the caller opened, or else opened here on the first look that needs it.
class PlacementSource {
public:
    PlacementSource(const std::string& path, const OpenedSource* given) : path_(path), given_(given) {}

    // The open source; null, with errno set, when it cannot be opened.
    const OpenedSource* Get()
    {
        if (given_ != nullptr) {
            return given_;
        }
        if (!tried_) {
            tried_ = true;
            if (!OpenSource(path_, own_)) {
                error_ = errno;
            }
        }
        if (!own_.file.IsOpen()) {
            errno = error_;
            return nullptr;
        }
        return &own_;
    }
    // The source if it is open already (no attempt to open it).
    const OpenedSource* IfOpen() const { return given_ != nullptr ? given_ : own_.file.IsOpen() ? &own_ : nullptr; }

private:
    const std::string& path_;
    const OpenedSource* given_;
    OpenedSource own_;
    bool tried_ = false;
    int error_ = 0;
};

struct Examination {
    TargetState state = TargetState::Free;
    FileStatus holder;  // the status of what holds the name, for SameContent
    std::error_code error;
};

// What holds the name `held`: nothing, the source itself, its content, or something else.
Examination ExamineTarget(PlacementSource& placementSource, const std::string& held)
{
    Examination result;
    if (!StatusOfEntry(held, result.holder)) {
        return result;
    }
    if (result.holder.kind != FileStatus::Kind::Regular) {
        result.state = TargetState::OtherContent;
        return result;
    }
    const OpenedSource* source = placementSource.Get();
    if (source == nullptr) {
        result.state = TargetState::Unreadable;
        result.error = LastError();
        return result;
    }
    if (result.holder.IsSameFileAs(source->status)) {
        result.state = TargetState::SameFile;
        return result;
    }
    if (result.holder.size != source->status.size) {
        result.state = TargetState::OtherContent;
        return result;
    }
    const FileDescriptor other = OpenForReading(held, true);
    if (!other.IsOpen()) {
        result.state = TargetState::Unreadable;
        result.error = LastError();
        return result;
    }
    switch (CompareFileContents(source->file, other, source->status.size)) {
        case ContentMatch::Same:
            result.state = TargetState::SameContent;
            break;
        case ContentMatch::Differs:
            result.state = TargetState::OtherContent;
            break;
        case ContentMatch::Unreadable:
            result.state = TargetState::Unreadable;
            result.error = LastError();
            break;
    }
    return result;
}

constexpr std::int64_t kNanoseconds = 1'000'000'000;

}  // namespace

bool CarriesTimesAndBitsOf(const FileStatus& holder, const FileStatus& source, const KeptAttributes& kept)
{
    if (kept.permissions && holder.permissions != source.permissions) {
        return false;
    }
    // In nanoseconds from the holder's second: no product of seconds that could overflow.
    const std::int64_t seconds = holder.lastWriteSeconds - source.lastWriteSeconds;
    if (seconds > 1000 || seconds < -1000) {
        return false;
    }
    const std::int64_t apart = seconds * kNanoseconds + holder.lastWriteNanoseconds - source.lastWriteNanoseconds;
    return (apart < 0 ? -apart : apart) < std::max<std::int64_t>(kept.timeStepNanoseconds, 1);
}

KeptAttributes KeptAttributesSeenOn(const FileStatus& file)
{
    KeptAttributes kept;
    if (file.lastWriteNanoseconds == 0) {
        kept.timeStepNanoseconds = file.lastWriteSeconds % 2 == 0 ? 2 * kNanoseconds : kNanoseconds;
        return kept;
    }
    for (std::int64_t fraction = file.lastWriteNanoseconds; fraction % 10 == 0; fraction /= 10) {
        kept.timeStepNanoseconds *= 10;
    }
    return kept;
}

KeptAttributes KeptAttributesByDisk::For(const std::string& folder, std::uint64_t device)
{
    const std::lock_guard lock(mutex_);
    const auto known = known_.find(device);
    if (known != known_.end()) {
        return known->second;
    }
    KeptAttributes kept;
    if (FindKeptAttributes(folder, kept)) {
        known_.emplace(device, kept);
    }
    return kept;
}

bool OpenSource(const std::string& path, OpenedSource& source)
{
    source.file = OpenForReading(path);
    if (source.file.IsOpen() && StatusOfOpenFile(source.file, source.status)) {
        return true;
    }
    source.file = FileDescriptor();
    return false;
}

bool HoldsOtherContent(const std::string& source, const OpenedSource* opened, const std::string& path,
                       DryRunTargets* dryRun, bool look)
{
    PlacementSource placementSource(source, opened);
    std::string holder;
    const bool givenBefore = dryRun != nullptr && dryRun->HolderOf(path, holder);
    if (!givenBefore && !look) {
        return false;
    }
    return ExamineTarget(placementSource, givenBefore ? holder : path).state == TargetState::OtherContent;
}

PlacementResult PlaceFile(const std::string& source, const std::string& folder, const std::string& stem,
                          const std::string& extension, Placing placing, DryRunTargets* dryRun,
                          const OpenedSource* opened, bool lookFirst, KeptAttributesByDisk* kept,
                          const std::string& newFoldersFrom, long firstNumber)
{
    // A dry run always looks at the names it gave; at the disk only where the folder stands (lookFirst).
    bool look = lookFirst;
    const bool copying = placing == Placing::Copy;
    PlacementSource placementSource(source, opened);
    // The copy takes the source open already where it is; otherwise it opens the source by its path.
    const auto copy = [&](const std::string& target) {
        const OpenedSource* open = placementSource.IfOpen();
        return open != nullptr ? CopyOpenFileKeepingTimes(open->file, open->status, target, true)
                               : CopyFileTo(source, target, true);
    };
    int races = 0;
    std::string holder;
    for (long suffix = std::max(firstNumber, 1L);; ++suffix) {
        PlacementResult result;
        result.target = folder + FiledName(stem, suffix, extension);
        const PlacementOutcome placed = suffix > 1 ? PlacementOutcome::PlacedNumbered : PlacementOutcome::Placed;

        // In a dry run a name given to an earlier file of the run holds that file.
        const bool givenBefore = dryRun != nullptr && dryRun->HolderOf(result.target, holder);
        const Examination examination =
            givenBefore || look ? ExamineTarget(placementSource, givenBefore ? holder : result.target) : Examination{};
        MoveDetails move;
        move.newFoldersFrom = newFoldersFrom;
        switch (examination.state) {
            case TargetState::Free:
                if (dryRun != nullptr) {
                    dryRun->Give(result.target, source);
                    result.outcome = placed;
                } else if (copying ? copy(result.target) : MoveFileNoReplace(source, result.target, move)) {
                    result.outcome = placed;
                    if (move.originalKeptBecause != 0) {
                        result.outcome = PlacementOutcome::FiledOriginalKept;
                        result.error = {move.originalKeptBecause, std::generic_category()};
                    }
                } else if (errno == EEXIST && !look) {
                    // The name is held after all: from here on as if it had been looked at.
                    look = true;
                    --suffix;
                    continue;
                } else if (errno == EEXIST && ++races < 100) {
                    // Another program made the name meanwhile: look at it again.
                    --suffix;
                    continue;
                } else {
                    result.outcome = PlacementOutcome::Failed;
                    result.error = !copying && move.failure ? move.failure : LastError();
                }
                return result;
            case TargetState::Unreadable:
                result.outcome = PlacementOutcome::Failed;
                result.error = examination.error;
                return result;
            case TargetState::SameFile:
                result.outcome = PlacementOutcome::AlreadyThere;
                return result;
            case TargetState::SameContent: {
                const FileStatus& sourceStatus = placementSource.IfOpen()->status;
                if (!copying) {
                    // Moving the same file again (a run stopped between its copy and its removal of the source, or a
                    // card filed twice): the copy that is there does, once it is on its disk, and the source goes.
                    result.outcome = PlacementOutcome::AlreadyThereOriginalRemoved;
                    if (dryRun == nullptr &&
                        !RemoveOriginalHeldAt(source, sourceStatus, result.target, newFoldersFrom)) {
                        result.outcome = PlacementOutcome::FiledOriginalKept;
                        result.error = LastError();
                    }
                    return result;
                }
                // Filing the same file again: nothing is copied.
                result.outcome = PlacementOutcome::AlreadyThere;
                // Where times and bits differ as they are, what the file system keeps decides.
                KeptAttributes keeps{};
                const bool differ = !CarriesTimesAndBitsOf(examination.holder, sourceStatus, keeps);
                if (differ && dryRun != nullptr) {
                    keeps = KeptAttributesSeenOn(examination.holder);
                } else if (differ && kept != nullptr) {
                    keeps = kept->For(folder, examination.holder.device);
                }
                if (differ && !CarriesTimesAndBitsOf(examination.holder, sourceStatus, keeps)) {
                    bool changed = true;
                    if (dryRun == nullptr &&
                        !MatchTimesAndPermissions(sourceStatus, result.target, changed, keeps.permissions)) {
                        result.outcome = PlacementOutcome::Failed;
                        result.error = LastError();
                        return result;
                    }
                    if (changed) {
                        result.outcome = PlacementOutcome::Renewed;
                    }
                }
                return result;
            }
            case TargetState::OtherContent:
                break;
        }
    }
}

}  // namespace quorrin
