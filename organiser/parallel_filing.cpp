#include "organiser/parallel_filing.h"

#include "organiser/file_examination.h"
#include "organiser/filing_decision.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quorrin {
namespace {

using SkipTest = std::function<bool(const std::string& path)>;

constexpr std::size_t kAheadPerThread = 16;
constexpr std::size_t kAheadAtLeast = 64;
// The descriptors the process keeps apart from a run's files (standard streams, a report, the libraries' own, a
// window's), and those one thread may hold at once beside the sources held ahead: a target compared, the target's
// folder, the copy and its read back.
constexpr std::size_t kOpenFilesKept = 64;
constexpr std::size_t kOpenFilesPerThread = 4;

// The placement keys a run has met, in little memory (a Bloom filter): a key met before is always told so, a new one
// is taken for met only now and then (which costs a look at a name, never a wrong result).
class KeysMet {
public:
    explicit KeysMet(std::size_t files)
        : words_(std::bit_ceil(std::clamp<std::size_t>(files * 8, std::size_t{1} << 16, std::size_t{1} << 24)) / 64)
    {
    }

    // Records the key; false when it was certainly not met before.
    bool Meet(std::string_view key)
    {
        const std::size_t hash = std::hash<std::string_view>{}(key);
        const std::size_t step = (hash >> 29 | hash << 35) | 1;
        const std::size_t mask = words_.size() * 64 - 1;
        bool met = true;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t bit = (hash + k * step) & mask;
            const std::uint64_t flag = std::uint64_t{1} << (bit % 64);
            if ((words_[bit / 64] & flag) == 0) {
                met = false;
                words_[bit / 64] |= flag;
            }
        }
        return met;
    }

private:
    std::vector<std::uint64_t> words_;
};

// One file on its way through the run.
struct FileWork {
    FileResult file;        // what is handed out of it
    ExaminedFile examined;  // the source stays open from its examination to its placement
    FilingTarget target;
    std::string key;      // PlacementGroupKey of a file to be placed
    bool keyNew = false;  // no earlier file of the list had the key
    bool toBePlaced = false;
};

// The files that are filed as one: a file by itself, or the members of a candidate shot, in list order.
struct UnitWork {
    std::vector<FileWork> files;
    bool shot = false;              // the members to be placed are one shot: they take one number together
    bool keyNew = false;            // a shot's: no earlier file of the list had its key
    std::vector<std::string> keys;  // the keys of its files to be placed, each once
    std::size_t blockers = 0;       // its keys that earlier units hold or wait for (several threads only)
};

// Shots of more members than this are taken for files that merely share a name: each is filed by itself. (A RAW, its
// JPEG and HEIC, their sidecars, edits, sound and thumbnail make fewer.)
constexpr std::size_t kMostShotMembers = 12;

// The list in the order it is filed: unit by unit, each file of the list in exactly one unit. Without shots each file
// is a unit of its own, in list order; a shot is a unit at the place of its first member.
class FilingUnits {
public:
    explicit FilingUnits(const ParallelFilingJob& job) : files_(job.count)
    {
        if (job.shots.empty()) {
            return;
        }
        std::unordered_map<std::size_t, std::size_t> shotOf;  // a member's index, its shot
        for (std::size_t s = 0; s < job.shots.size(); ++s) {
            const auto& members = job.shots[s];
            if (members.size() >= 2 && members.size() <= kMostShotMembers) {
                for (const std::size_t member : members) {
                    shotOf.emplace(member, s);
                }
            }
        }
        order_.reserve(files_);
        starts_.reserve(files_ + 1);
        for (std::size_t index = 0; index < files_; ++index) {
            const auto shot = shotOf.find(index);
            if (shot == shotOf.end()) {
                starts_.push_back(order_.size());
                order_.push_back(index);
            } else if (job.shots[shot->second].front() == index) {
                starts_.push_back(order_.size());
                order_.insert(order_.end(), job.shots[shot->second].begin(), job.shots[shot->second].end());
            }
        }
        starts_.push_back(order_.size());
    }

    std::size_t Count() const { return starts_.empty() ? files_ : starts_.size() - 1; }
    std::size_t SizeOf(std::size_t unit) const { return starts_.empty() ? 1 : starts_[unit + 1] - starts_[unit]; }
    std::size_t Member(std::size_t unit, std::size_t k) const
    {
        return starts_.empty() ? unit : order_[starts_[unit] + k];
    }

private:
    std::size_t files_;
    std::vector<std::size_t> order_;   // the list's indexes in filing order; empty: the list's own order
    std::vector<std::size_t> starts_;  // where each unit begins in order_, and its end
};

// How many units may be held ahead (FilesAhead): where shots are filed, as many fewer as a shot may hold more files
// open, so that the files held open stay within the bound.
std::size_t UnitsAhead(const ParallelFilingJob& job)
{
    const std::size_t files = FilesAhead(ThreadsWithin(job.threads, job.openFiles), job.openFiles);
    return job.shots.empty() || job.openFiles == 0 ? files : std::max<std::size_t>(files / kMostShotMembers, 1);
}

// Takes up the unit's files: their positions and paths.
void LoadUnit(const ParallelFilingJob& job, const FilingUnits& units, std::size_t unit, UnitWork& work)
{
    work.files.resize(units.SizeOf(unit));
    for (std::size_t k = 0; k < work.files.size(); ++k) {
        const std::size_t index = units.Member(unit, k);
        work.files[k].file.position = index + 1;
        job.pathAt(index, work.files[k].file.source);
    }
}

// Settles an examined file with its target: refused, skipped as one of the organiser's own copies, or to be placed.
void Settle(const ParallelFilingJob& job, FileWork& work)
{
    FileResult& file = work.file;
    file.dateSource = work.target.dateSource;
    if (work.target.refusal != Refusal::None) {
        file.placement = {PlacementOutcome::Refused, work.target.Path(), {}};
        work.examined.source.file = FileDescriptor();
        return;
    }
    if (job.skipAsFiled && job.skipAsFiled(file.source, work.examined.facts, work.target)) {
        file.placement = {PlacementOutcome::Skipped, file.source, {}};
        work.examined.source.file = FileDescriptor();
        return;
    }
    if (job.duplicates != nullptr) {
        const DuplicateFinder::Match match = job.duplicates->Find(file.position - 1, work.examined.source, work.target);
        if (match.found) {
            file.placement = {PlacementOutcome::Duplicate, match.filed, {}};
            file.duplicateOf = match.earlier == SIZE_MAX ? 0 : match.earlier + 1;
            work.examined.source.file = FileDescriptor();
            return;
        }
    }
    work.key = PlacementGroupKey(work.target);
    work.toBePlaced = true;
}

// Examines the file where it is to be filed at all; false for a file that is not (its result is there then).
bool Examine(const ParallelFilingJob& job, GdipImage& image, const SkipTest& skip, FileWork& work)
{
    FileResult& file = work.file;
    work.toBePlaced = false;
    file.dateSource = DateSource::None;
    file.duplicateOf = 0;
    if (job.isSystemFile && job.isSystemFile(file.source)) {
        file.placement = {PlacementOutcome::SystemFile, file.source, {}};
        return false;
    }
    if (skip && skip(file.source)) {
        file.placement = {PlacementOutcome::Skipped, file.source, {}};
        return false;
    }
    if (job.examine) {
        job.examine(file.source, image, work.examined);
    } else {
        ExamineFile(file.source, image, nullptr, work.examined, job.videoDates);
    }
    if (work.examined.unfileable) {
        file.placement = {PlacementOutcome::Failed, {}, work.examined.unfileable};
        return false;
    }
    return true;
}

// Examines the unit's files and chooses their targets: a shot's together (ChooseShotTargets), where its members are
// one, else each file's by itself (ChooseTarget). A file that is not to be placed has its result afterwards.
void Decide(const ParallelFilingJob& job, GdipImage& image, const SkipTest& skip, UnitWork& unit)
{
    std::vector<FileWork*> examined;
    for (FileWork& work : unit.files) {
        if (Examine(job, image, skip, work)) {
            examined.push_back(&work);
        }
    }
    std::vector<FilingTarget> shotTargets;
    if (examined.size() >= 2) {
        std::vector<std::string> paths;
        std::vector<const FileFacts*> facts;
        for (const FileWork* work : examined) {
            paths.push_back(work->file.source);
            facts.push_back(&work->examined.facts);
        }
        shotTargets = ChooseShotTargets(paths, facts, job.layout);
    }
    unit.shot = !shotTargets.empty();
    unit.keys.clear();
    for (std::size_t k = 0; k < examined.size(); ++k) {
        FileWork& work = *examined[k];
        work.target =
            unit.shot ? std::move(shotTargets[k]) : ChooseTarget(work.file.source, work.examined.facts, job.layout);
        Settle(job, work);
        if (work.toBePlaced && std::find(unit.keys.begin(), unit.keys.end(), work.key) == unit.keys.end()) {
            unit.keys.push_back(work.key);
        }
    }
}

void Place(const ParallelFilingJob& job, FileWork& work)
{
    work.file.placement =
        job.placer->Place(work.file.source, work.examined.Opened(), work.target, job.handling, work.keyNew);
    work.examined.source.file = FileDescriptor();  // closed now, not when its slot is taken again
}

// Places the unit's files in list order. A shot's members take one number: the first under which no other content
// holds the name of any of them, so that they keep one stem (name_2.CR2 beside name_2.JPG).
void PlaceUnit(const ParallelFilingJob& job, UnitWork& unit)
{
    long number = 1;
    if (unit.shot && job.handling != Handling::FolderOnly) {
        const auto taken = [&](long n) {
            return std::any_of(unit.files.begin(), unit.files.end(), [&](FileWork& work) {
                return work.toBePlaced && job.placer->HoldsOtherContent(work.file.source, work.examined.Opened(),
                                                                        work.target, n, unit.keyNew);
            });
        };
        while (taken(number)) {
            ++number;
        }
    }
    for (FileWork& work : unit.files) {
        if (work.toBePlaced) {
            if (unit.shot) {
                work.target.number = number;
                work.keyNew = unit.keyNew;
            }
            Place(job, work);
        }
    }
}

// Whether a key of each of the unit's files to be placed is new: the first of a shot's members stands for them all.
void MeetKeys(KeysMet& keysMet, UnitWork& unit)
{
    bool first = true;
    for (FileWork& work : unit.files) {
        if (work.toBePlaced) {
            work.keyNew = !keysMet.Meet(work.key);
            if (first) {
                unit.keyNew = work.keyNew;
                first = false;
            }
        }
    }
}

std::size_t FileOneByOne(const ParallelFilingJob& job, const std::atomic<bool>& stopRequested)
{
    const SkipTest skip = job.makeSkipTest ? job.makeSkipTest() : SkipTest();
    const FilingUnits units(job);
    KeysMet keysMet(job.count);
    UnitWork unit;
    std::size_t handedOut = 0;
    for (std::size_t u = 0; u < units.Count(); ++u) {
        if (stopRequested.load()) {
            return handedOut;
        }
        LoadUnit(job, units, u, unit);
        Decide(job, *job.image, skip, unit);
        MeetKeys(keysMet, unit);
        PlaceUnit(job, unit);
        bool outOfRoom = false;
        for (const FileWork& work : unit.files) {
            job.filed(work.file);
            outOfRoom = outOfRoom || RunsOutOfRoom(work.file.placement);
        }
        handedOut += unit.files.size();
        if (outOfRoom) {
            return handedOut;
        }
    }
    return handedOut;
}

// The run on several threads. Every unit passes, in filing order:
//   claimed  - a thread has taken it and examines its files (Deciding), then it waits with their targets (Decided);
//   its turn - once every earlier unit is Decided, it joins the group of each of its keys (Queued): ready to be placed
//              once no earlier unit holds or waits for any of them, else behind those;
//   placed   - (Done) by the thread that took it from the ready ones, or that placed the last unit it waited for;
//   handed out, file by file, in filing order, by whichever thread finds the next result there and no other thread
//   handing out.
class ParallelFiling {
public:
    ParallelFiling(const ParallelFilingJob& job, const std::atomic<bool>& stopRequested)
        : job_(job), stopRequested_(stopRequested), units_(job), slots_(UnitsAhead(job)), keysMet_(job.count)
    {
    }

    std::size_t Run()
    {
        std::vector<std::unique_ptr<GdipImage>> images;
        std::vector<std::thread> threads;
        for (std::size_t k = 1; k < ThreadsWithin(job_.threads, job_.openFiles); ++k) {
            try {
                images.push_back(std::make_unique<GdipImage>());
                threads.emplace_back([this, image = images.back().get()] { Work(*image); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the ones there are file the list
            }
        }
        Work(*job_.image);
        for (std::thread& thread : threads) {
            thread.join();
        }
        return deliveredFiles_;
    }

private:
    enum class State : std::uint8_t { Free, Deciding, Decided, Queued, Done };
    struct Slot {
        UnitWork work;
        State state = State::Free;
    };

    Slot& SlotOf(std::size_t unit) { return slots_[unit % slots_.size()]; }

    // Every unit to be handed out is handed out: the whole list, or once stopping the units begun by then.
    bool Finished() const { return delivered_ == (stopping_ ? end_ : units_.Count()); }

    // No unit is taken any more, and of the ones taken only those up to the last whose placement has begun are
    // placed and handed out (so that the files handed out are still a beginning of the filing order).
    void Stop()
    {
        stopping_ = true;
        end_ = std::max({placedUpTo_, delivered_, handingOutTo_});
    }

    void Work(GdipImage& image)
    {
        const SkipTest skip = job_.makeSkipTest ? job_.makeSkipTest() : SkipTest();
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!stopping_ && stopRequested_.load()) {
                Stop();
            }
            // Placements first: they let the results be handed out and the window move on.
            if (!ready_.empty()) {
                const std::size_t unit = ready_.front();
                ready_.pop_front();
                PlaceInTurn(unit, lock);
                continue;
            }
            if (!stopping_ && claimed_ < units_.Count() && claimed_ < delivered_ + slots_.size()) {
                const std::size_t unit = claimed_++;
                Slot& slot = SlotOf(unit);
                slot.state = State::Deciding;
                lock.unlock();
                LoadUnit(job_, units_, unit, slot.work);
                Decide(job_, image, skip, slot.work);
                lock.lock();
                slot.state = State::Decided;
                GiveTurns();
                HandOut(lock);
                continue;
            }
            if (Finished()) {
                wake_.notify_all();
                return;
            }
            ++idle_;
            wake_.wait(lock);
            --idle_;
        }
    }

    // Places the unit, then each unit that waited for it last, in filing order. Once stopping, units past the end
    // are left as they are, and so are those that wait for them.
    void PlaceInTurn(std::size_t unit, std::unique_lock<std::mutex>& lock)
    {
        for (;;) {
            Slot& slot = SlotOf(unit);
            if (stopping_ && unit >= end_) {
                for (const std::string& key : slot.work.keys) {
                    groups_.erase(key);
                }
                return;
            }
            placedUpTo_ = std::max(placedUpTo_, unit + 1);
            lock.unlock();
            PlaceUnit(job_, slot.work);
            lock.lock();
            slot.state = State::Done;
            // The units whose last wait this was: the first is placed next on this thread, the others by any.
            std::optional<std::size_t> next;
            for (const std::string& key : slot.work.keys) {
                const auto group = groups_.find(key);
                group->second.pop_front();
                if (group->second.empty()) {
                    groups_.erase(group);
                    continue;
                }
                const std::size_t waiting = group->second.front();
                if (--SlotOf(waiting).work.blockers == 0) {
                    if (!next) {
                        next = waiting;
                    } else {
                        MakeReady(waiting);
                    }
                }
            }
            HandOut(lock);
            if (!next) {
                return;
            }
            unit = *next;
        }
    }

    void MakeReady(std::size_t unit)
    {
        ready_.push_back(unit);
        if (idle_ > 0) {
            wake_.notify_one();
        }
    }

    // Gives every Decided unit at the front of the ones without a turn its turn, in filing order. Under the lock.
    void GiveTurns()
    {
        while (registered_ < claimed_ && SlotOf(registered_).state == State::Decided) {
            const std::size_t unit = registered_++;
            Slot& slot = SlotOf(unit);
            if (slot.work.keys.empty()) {
                slot.state = State::Done;
                continue;
            }
            slot.state = State::Queued;
            MeetKeys(keysMet_, slot.work);
            slot.work.blockers = 0;
            for (const std::string& key : slot.work.keys) {
                std::deque<std::size_t>& group = groups_[key];
                if (!group.empty()) {
                    ++slot.work.blockers;
                }
                group.push_back(unit);
            }
            if (slot.work.blockers == 0) {
                MakeReady(unit);
            }
        }
    }

    // Hands out the results that are there, in filing order, unless another thread does so already. Under the lock,
    // which it lets go while `filed` runs.
    void HandOut(std::unique_lock<std::mutex>& lock)
    {
        if (handingOut_) {
            return;
        }
        handingOut_ = true;
        bool handedOut = false;
        for (;;) {
            // The results there in a row are handed out in one go: no other thread touches a Done slot, and none is
            // taken again before delivered_ passes it.
            const std::size_t first = delivered_;
            const std::size_t end = stopping_ ? std::min(claimed_, end_) : claimed_;
            std::size_t last = first;
            while (last < end && SlotOf(last).state == State::Done) {
                ++last;
            }
            if (last == first) {
                break;
            }
            handingOutTo_ = last;
            lock.unlock();
            bool outOfRoom = false;
            std::size_t files = 0;
            for (std::size_t unit = first; unit < last; ++unit) {
                for (const FileWork& work : SlotOf(unit).work.files) {
                    job_.filed(work.file);
                    outOfRoom = outOfRoom || RunsOutOfRoom(work.file.placement);
                    ++files;
                }
            }
            lock.lock();
            if (outOfRoom && !stopping_) {
                Stop();  // no later file would fit
            }
            for (std::size_t unit = first; unit < last; ++unit) {
                SlotOf(unit).state = State::Free;
            }
            delivered_ = last;
            deliveredFiles_ += files;
            handedOut = true;
        }
        handingOut_ = false;
        // Threads that wait may now take units again (the window moved on), or end.
        if (handedOut && idle_ > 0) {
            wake_.notify_all();
        }
    }

    const ParallelFilingJob& job_;
    const std::atomic<bool>& stopRequested_;
    const FilingUnits units_;
    std::vector<Slot> slots_;  // the units from delivered_ on, each in the slot of its number modulo the size

    std::mutex mutex_;  // guards everything below, and the states of the slots and their blockers
    std::condition_variable wake_;
    std::size_t claimed_ = 0;         // the units taken so far: the ones before this number
    std::size_t registered_ = 0;      // the units given their turn
    std::size_t delivered_ = 0;       // the units handed out
    std::size_t deliveredFiles_ = 0;  // their files
    std::size_t placedUpTo_ = 0;      // the units up to the last whose placement has begun
    bool stopping_ = false;           // no unit is taken any more
    std::size_t end_ = 0;             // once stopping: the units before this number are handed out, no later one
    bool handingOut_ = false;
    std::size_t handingOutTo_ = 0;   // the end of the units being handed out, or handed out last
    std::size_t idle_ = 0;           // threads waiting for work
    std::deque<std::size_t> ready_;  // units whose turn has come
    // Per key being placed: the unit that holds it, then those that wait for it, in filing order.
    std::unordered_map<std::string, std::deque<std::size_t>> groups_;
    KeysMet keysMet_;  // the keys given their turn so far
};

}  // namespace

std::size_t ThreadsWithin(std::size_t threads, std::size_t openFiles)
{
    threads = std::max<std::size_t>(threads, 1);
    if (openFiles == 0) {
        return threads;
    }
    const std::size_t room = openFiles > kOpenFilesKept ? openFiles - kOpenFilesKept : 0;
    // Each thread needs its own files and one source held ahead at least.
    return std::clamp<std::size_t>(room / (kOpenFilesPerThread + 1), 1, threads);
}

std::size_t FilesAhead(std::size_t threads, std::size_t openFiles)
{
    const std::size_t ahead = std::max(kAheadAtLeast, threads * kAheadPerThread);
    if (openFiles == 0) {
        return ahead;
    }
    const std::size_t held = kOpenFilesKept + threads * kOpenFilesPerThread;
    return std::clamp<std::size_t>(openFiles > held ? openFiles - held : 0, 1, ahead);
}

std::size_t FileEveryEntry(const ParallelFilingJob& job, const std::atomic<bool>& stopRequested)
{
    if (job.threads <= 1 || job.count <= 1) {
        return FileOneByOne(job, stopRequested);
    }
    return ParallelFiling(job, stopRequested).Run();
}

}  // namespace quorrin
