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

// Examines the file and chooses its target. A file that is not to be placed has its result afterwards.
void Decide(const ParallelFilingJob& job, GdipImage& image, const SkipTest& skip, FileWork& work)
{
    FileResult& file = work.file;
    work.toBePlaced = false;
    file.dateSource = DateSource::None;
    if (job.isSystemFile && job.isSystemFile(file.source)) {
        file.placement = {PlacementOutcome::SystemFile, file.source, {}};
        return;
    }
    if (skip && skip(file.source)) {
        file.placement = {PlacementOutcome::Skipped, file.source, {}};
        return;
    }
    if (job.examine) {
        job.examine(file.source, image, work.examined);
    } else {
        ExamineFile(file.source, image, nullptr, work.examined, job.videoDates);
    }
    if (work.examined.unfileable) {
        file.placement = {PlacementOutcome::Failed, {}, work.examined.unfileable};
        return;
    }
    work.target = ChooseTarget(file.source, work.examined.facts, job.layout);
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
    work.key = PlacementGroupKey(work.target);
    work.toBePlaced = true;
}

void Place(const ParallelFilingJob& job, FileWork& work)
{
    work.file.placement =
        job.placer->Place(work.file.source, work.examined.Opened(), work.target, job.handling, work.keyNew);
    work.examined.source.file = FileDescriptor();  // closed now, not when its slot is taken again
}

std::size_t FileOneByOne(const ParallelFilingJob& job, const std::atomic<bool>& stopRequested)
{
    const SkipTest skip = job.makeSkipTest ? job.makeSkipTest() : SkipTest();
    KeysMet keysMet(job.count);
    FileWork work;
    for (std::size_t index = 0; index < job.count; ++index) {
        if (stopRequested.load()) {
            return index;
        }
        work.file.position = index + 1;
        job.pathAt(index, work.file.source);
        Decide(job, *job.image, skip, work);
        if (work.toBePlaced) {
            work.keyNew = !keysMet.Meet(work.key);
            Place(job, work);
        }
        job.filed(work.file);
        if (RunsOutOfRoom(work.file.placement)) {
            return index + 1;
        }
    }
    return job.count;
}

// The run on several threads. Every file passes, in list order of its index:
//   claimed  - a thread has taken it and examines it (Deciding), then it waits with its target (Decided);
//   its turn - once every earlier file is Decided, it joins its group (Queued): at once ready to be placed when no
//              earlier file of its group waits, else behind them;
//   placed   - (Done) by the thread that took it from the ready ones, or that placed the file before it in its group;
//   handed out, in list order, by whichever thread finds the next result there and no other thread handing out.
class ParallelFiling {
public:
    ParallelFiling(const ParallelFilingJob& job, const std::atomic<bool>& stopRequested)
        : job_(job),
          stopRequested_(stopRequested),
          slots_(FilesAhead(ThreadsWithin(job.threads, job.openFiles), job.openFiles)),
          keysMet_(job.count)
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
        return delivered_;
    }

private:
    enum class State : std::uint8_t { Free, Deciding, Decided, Queued, Done };
    struct Slot {
        FileWork work;
        State state = State::Free;
    };

    Slot& SlotOf(std::size_t index) { return slots_[index % slots_.size()]; }

    // Every file to be handed out is handed out: the whole list, or once stopping the files begun by then.
    bool Finished() const { return delivered_ == (stopping_ ? end_ : job_.count); }

    // No file is taken any more, and of the ones taken only those up to the last whose placement has begun are
    // placed and handed out (so that the files handed out are still a beginning of the list).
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
                const std::size_t index = ready_.front();
                ready_.pop_front();
                PlaceGroup(index, lock);
                continue;
            }
            if (!stopping_ && claimed_ < job_.count && claimed_ < delivered_ + slots_.size()) {
                const std::size_t index = claimed_++;
                Slot& slot = SlotOf(index);
                slot.state = State::Deciding;
                lock.unlock();
                slot.work.file.position = index + 1;
                job_.pathAt(index, slot.work.file.source);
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

    // Places the file at `index`, then each file that waits behind it in its group, in list order. Once stopping,
    // files past the end are left as they are.
    void PlaceGroup(std::size_t index, std::unique_lock<std::mutex>& lock)
    {
        for (;;) {
            Slot& slot = SlotOf(index);
            if (stopping_ && index >= end_) {
                groups_.erase(slot.work.key);
                return;
            }
            placedUpTo_ = std::max(placedUpTo_, index + 1);
            lock.unlock();
            Place(job_, slot.work);
            lock.lock();
            slot.state = State::Done;
            const auto group = groups_.find(slot.work.key);
            const bool more = !group->second.empty();
            if (more) {
                index = group->second.front();
                group->second.pop_front();
            } else {
                groups_.erase(group);
            }
            HandOut(lock);
            if (!more) {
                return;
            }
        }
    }

    // Gives every Decided file at the front of the ones without a turn its turn, in list order. Under the lock.
    void GiveTurns()
    {
        while (registered_ < claimed_ && SlotOf(registered_).state == State::Decided) {
            const std::size_t index = registered_++;
            Slot& slot = SlotOf(index);
            if (!slot.work.toBePlaced) {
                slot.state = State::Done;
                continue;
            }
            slot.state = State::Queued;
            slot.work.keyNew = !keysMet_.Meet(slot.work.key);
            const auto [group, first] = groups_.try_emplace(slot.work.key);
            if (first) {
                ready_.push_back(index);
                if (idle_ > 0) {
                    wake_.notify_one();
                }
            } else {
                group->second.push_back(index);
            }
        }
    }

    // Hands out the results that are there, in list order, unless another thread does so already. Under the lock,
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
            for (std::size_t index = first; index < last; ++index) {
                const Slot& slot = SlotOf(index);
                job_.filed(slot.work.file);
                outOfRoom = outOfRoom || RunsOutOfRoom(slot.work.file.placement);
            }
            lock.lock();
            if (outOfRoom && !stopping_) {
                Stop();  // no later file would fit
            }
            for (std::size_t index = first; index < last; ++index) {
                SlotOf(index).state = State::Free;
            }
            delivered_ = last;
            handedOut = true;
        }
        handingOut_ = false;
        // Threads that wait may now take files again (the window moved on), or end.
        if (handedOut && idle_ > 0) {
            wake_.notify_all();
        }
    }

    const ParallelFilingJob& job_;
    const std::atomic<bool>& stopRequested_;
    std::vector<Slot> slots_;  // the files from delivered_ on, each in the slot of its index modulo the size

    std::mutex mutex_;  // guards everything below, and the states of the slots
    std::condition_variable wake_;
    std::size_t claimed_ = 0;     // the files taken so far: the ones before this index
    std::size_t registered_ = 0;  // the files given their turn
    std::size_t delivered_ = 0;   // the files handed out
    std::size_t placedUpTo_ = 0;  // the files up to the last whose placement has begun
    bool stopping_ = false;       // no file is taken any more
    std::size_t end_ = 0;         // once stopping: the files before this index are handed out, no later one
    bool handingOut_ = false;
    std::size_t handingOutTo_ = 0;   // the end of the results being handed out, or handed out last
    std::size_t idle_ = 0;           // threads waiting for work
    std::deque<std::size_t> ready_;  // files whose turn has come
    std::unordered_map<std::string, std::deque<std::size_t>> groups_;  // per group being placed, who waits behind
    KeysMet keysMet_;                                                  // the keys given their turn so far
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
