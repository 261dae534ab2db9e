#include "organiser/parallel_filing.h"

#include "organiser/filing_decision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorrin {
namespace {

// A placer that touches no disk: it gives each file the first of stem, stem_2, stem_3, ... that no earlier placement
// took, as a disk would, after a pause that differs from file to file (so that the threads finish out of order). It
// fails the test when two placements of one group run at once, or when a key is said to be new that was placed
// before, and records what it placed.
class RecordingPlacer : public Placer {
public:
    PlacementResult Place(const std::string& source, const OpenedSource*, const FilingTarget& target, Handling,
                          bool keyNewToPlacer) override
    {
        const std::string key = PlacementGroupKey(target);
        {
            const std::lock_guard lock(mutex_);
            EXPECT_TRUE(active_.insert(key).second) << "two placements of one group at once: " << key;
            EXPECT_FALSE(keyNewToPlacer && keys_.contains(key)) << "a key placed before said to be new: " << key;
            keys_.insert(key);
            placed_.insert(source);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::hash<std::string>{}(source) % 300));
        const std::lock_guard lock(mutex_);
        active_.erase(key);
        for (long n = 1;; ++n) {
            FilingTarget numbered = target;
            if (n > 1) {
                numbered.stem += "_" + std::to_string(n);
            }
            if (taken_.insert(numbered.Path()).second) {
                return {n > 1 ? PlacementOutcome::PlacedNumbered : PlacementOutcome::Placed, numbered.Path(), {}};
            }
        }
    }
    bool HoldsOtherContent(const std::string&, const OpenedSource*, const FilingTarget&, long, bool) override
    {
        return false;
    }
    bool IsDryRun() const override { return false; }

    std::set<std::string> Placed() const
    {
        const std::lock_guard lock(mutex_);
        return placed_;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::string> active_;
    std::set<std::string> keys_;
    std::set<std::string> placed_;
    std::set<std::string> taken_;
};

struct Handed {
    std::size_t index;
    std::string source;
    std::string target;
    PlacementOutcome outcome;
    DateSource dateSource;
    bool operator==(const Handed&) const = default;
};

// Paths that name no file (so that examining them costs little and gives no date): many share a name with files
// close by and further on in other folders, and so one target; every seventh is skipped.
std::vector<std::string> Paths()
{
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        const std::string name = i % 2 == 0 ? "IMG_" + std::to_string(i / 8 % 13) : "MVI_" + std::to_string(i);
        paths.push_back("/nowhere/d" + std::to_string(i) + "/" + name + (i % 7 == 0 ? ".skip" : ".MP4"));
    }
    return paths;
}

struct EngineRun {
    std::vector<Handed> handed;
    std::size_t count = 0;
    std::set<std::string> placed;
};

// The examination of a path that names no file, as of a file without a picture or times: nothing found, and filed
// undated (the engine's order is what these tests look at, not the dates).
void ExamineNothing(const std::string&, GdipImage&, ExaminedFile& examined)
{
    examined.source.file = FileDescriptor();
    examined.facts = {};
    examined.unfileable.clear();
}

EngineRun FileList(const std::vector<std::string>& paths, std::size_t threads, std::size_t stopAfter = SIZE_MAX)
{
    RecordingPlacer placer;
    GdipImage image;
    std::atomic<bool> stop{false};
    std::atomic<int> inside{0};
    EngineRun run;
    ParallelFilingJob job;
    job.pathAt = [&](std::size_t index, std::string& path) { path = paths[index]; };
    job.count = paths.size();
    job.layout = {"/save", true};
    job.handling = Handling::Copy;
    job.placer = &placer;
    job.threads = threads;
    job.image = &image;
    job.examine = ExamineNothing;
    // Asked as each file's examination begins: a pause that differs from file to file makes the examinations end
    // out of order too.
    job.makeSkipTest = [] {
        return [](const std::string& path) {
            std::this_thread::sleep_for(std::chrono::microseconds(std::hash<std::string>{}(path + "?") % 200));
            return path.ends_with(".skip");
        };
    };
    job.filed = [&](const FileResult& file) {
        EXPECT_EQ(++inside, 1) << "two threads hand out results at once";
        const std::size_t index = file.position - 1;
        run.handed.push_back({index, file.source, file.placement.target, file.placement.outcome, file.dateSource});
        if (index == stopAfter) {
            stop = true;
        }
        --inside;
    };
    run.count = FileEveryEntry(job, stop);
    run.placed = placer.Placed();
    return run;
}

TEST(FileEveryEntry, GivesOnSeveralThreadsExactlyWhatOneThreadGivesInListOrder)
{
    const std::vector<std::string> paths = Paths();
    const EngineRun one = FileList(paths, 1);
    ASSERT_EQ(one.count, paths.size());
    ASSERT_EQ(one.handed.size(), paths.size());
    std::size_t numbered = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(one.handed[i].index, i);
        EXPECT_EQ(one.handed[i].source, paths[i]);
        numbered += one.handed[i].outcome == PlacementOutcome::PlacedNumbered ? 1 : 0;
    }
    EXPECT_GT(numbered, 50u);  // the list meets on names often

    for (const std::size_t threads : {2, 4, 8}) {
        for (int round = 0; round < 3; ++round) {
            const EngineRun several = FileList(paths, threads);
            EXPECT_EQ(several.count, paths.size()) << threads << " threads";
            EXPECT_TRUE(several.handed == one.handed) << threads << " threads";
        }
    }
}

TEST(FileEveryEntry, StopsAfterTheFilesInFlightAndFilesNothingPastThem)
{
    const std::vector<std::string> paths = Paths();
    for (const std::size_t threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const EngineRun run = FileList(paths, threads, 20);

        if (threads == 1) {
            EXPECT_EQ(run.count, 21u);
        }
        ASSERT_GE(run.count, 21u);
        ASSERT_LT(run.count, paths.size());
        ASSERT_EQ(run.handed.size(), run.count);
        std::set<std::string> handedPlaced;
        for (std::size_t i = 0; i < run.count; ++i) {
            EXPECT_EQ(run.handed[i].source, paths[i]);
            if (run.handed[i].outcome != PlacementOutcome::Skipped) {
                handedPlaced.insert(paths[i]);
            }
        }
        // Every file placed is handed out: none past the last one handed out was placed.
        EXPECT_EQ(run.placed, handedPlaced);
    }
}

// A placer that touches no disk (each file under its first name) and holds the placement of chosen files until the
// test lets each go, so that the files around them are certain to be in flight: taken, examined, placed where they may
// be, but not handed out.
class HoldingPlacer : public Placer {
public:
    explicit HoldingPlacer(std::set<std::string> held) : held_(std::move(held)) {}

    PlacementResult Place(const std::string& source, const OpenedSource*, const FilingTarget& target, Handling,
                          bool) override
    {
        std::unique_lock lock(mutex_);
        if (held_.contains(source)) {
            holding_.insert(source);
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_.contains(source); });
        }
        placed_.insert(source);
        changed_.notify_all();
        return {PlacementOutcome::Placed, target.Path(), {}};
    }
    bool HoldsOtherContent(const std::string&, const OpenedSource*, const FilingTarget&, long, bool) override
    {
        return false;
    }
    bool IsDryRun() const override { return false; }

    // Waits until every held file's placement has begun and `others` more placements have ended.
    void WaitUntilHoldingWith(std::size_t others)
    {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(30),
                                      [&] { return holding_ == held_ && placed_.size() == others; }))
            << placed_.size() << " placed besides the held files, not " << others;
    }
    // Lets the held placement of `source` go on, and waits until it has ended.
    void Release(const std::string& source)
    {
        std::unique_lock lock(mutex_);
        released_.insert(source);
        changed_.notify_all();
        changed_.wait(lock, [&] { return placed_.contains(source); });
    }
    std::set<std::string> Placed() const
    {
        const std::lock_guard lock(mutex_);
        return placed_;
    }

private:
    const std::set<std::string> held_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> holding_;
    std::set<std::string> released_;
    std::set<std::string> placed_;
};

// A run on `threads` threads over `paths` through a HoldingPlacer: the files taken from the list (by index), the
// files handed out, and what FileEveryEntry returned.
class HeldRun {
public:
    HeldRun(const std::vector<std::string>& paths, std::size_t threads, std::set<std::string> held)
        : paths_(paths), placer(std::move(held))
    {
        job_.pathAt = [this](std::size_t index, std::string& path) {
            const std::lock_guard lock(mutex_);
            taken_.push_back(index);
            path = paths_[index];
        };
        job_.count = paths.size();
        job_.layout = {"/save", true};
        job_.placer = &placer;
        job_.threads = threads;
        job_.image = &image_;
        job_.examine = ExamineNothing;
        job_.filed = [this](const FileResult& file) {
            const std::lock_guard lock(mutex_);
            handed_.push_back(file.source);
        };
        runner_ = std::thread([this] { count_ = FileEveryEntry(job_, stop); });
    }
    // Ends the run (the held files must have been let go) and returns what FileEveryEntry returned.
    std::size_t Join()
    {
        runner_.join();
        return count_;
    }
    std::vector<std::size_t> Taken()
    {
        const std::lock_guard lock(mutex_);
        return taken_;
    }
    std::vector<std::string> Handed()
    {
        const std::lock_guard lock(mutex_);
        return handed_;
    }

private:
    const std::vector<std::string>& paths_;

public:
    HoldingPlacer placer;
    std::atomic<bool> stop{false};

private:
    GdipImage image_;
    ParallelFilingJob job_;
    std::mutex mutex_;
    std::vector<std::size_t> taken_;
    std::vector<std::string> handed_;
    std::size_t count_ = 0;
    std::thread runner_;
};

// Paths of files that name no file: "IMG_<i>.JPG" each of a name of its own (so that no placement waits for another),
// but those in `sameName`, which are all "IMG.JPG" in folders of their own, and so have one target.
std::vector<std::string> PathsOf(std::size_t count, const std::set<std::size_t>& sameName = {})
{
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        paths.push_back(sameName.contains(i) ? "/nowhere/d" + std::to_string(i) + "/IMG.JPG"
                                             : "/nowhere/IMG_" + std::to_string(i) + ".JPG");
    }
    return paths;
}

std::vector<std::string> FirstOf(const std::vector<std::string>& paths, std::size_t count)
{
    return {paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(count)};
}

// While the first file's placement is held, the threads take the files up to the end of the window ahead of the
// results handed out, place them, and take no file beyond it; let go, the run files the rest in list order.
TEST(FileEveryEntry, TakesNoFilePastItsWindowAheadWhileAnEarlierOneIsHeld)
{
    for (const std::size_t threads : {2, 4, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::size_t ahead = FilesAhead(threads);
        const std::vector<std::string> paths = PathsOf(ahead * 3);
        HeldRun run(paths, threads, {paths[0]});

        run.placer.WaitUntilHoldingWith(ahead - 1);  // the window is full: every other file in it is placed
        // The threads have nothing left to do now; one that took a file past the window would do so at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::size_t> taken = run.Taken();
        std::sort(taken.begin(), taken.end());
        std::vector<std::size_t> window(ahead);
        std::iota(window.begin(), window.end(), std::size_t{0});
        EXPECT_EQ(taken, window);
        EXPECT_TRUE(run.Handed().empty());

        run.placer.Release(paths[0]);
        EXPECT_EQ(run.Join(), paths.size());
        EXPECT_EQ(run.Handed(), paths);
        EXPECT_EQ(run.placer.Placed(), std::set<std::string>(paths.begin(), paths.end()));
    }
}

// A stop while two placements are held: the first file's, and one further on (`held`), behind which every later file
// of the window waits in the first file's group. The files in flight up to the last whose placement had begun are
// handed out, in list order; the files of the group behind it are neither placed nor handed out, and no file is taken
// past the window.
TEST(FileEveryEntry, HandsOutTheFilesInFlightAtAStopAndPlacesNoneBehindThem)
{
    for (const std::size_t threads : {3, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::size_t ahead = FilesAhead(threads);
        const std::size_t held = 10;
        std::set<std::size_t> group = {0};
        for (std::size_t i = held + 1; i < ahead; ++i) {
            group.insert(i);
        }
        const std::vector<std::string> paths = PathsOf(ahead * 2, group);
        HeldRun run(paths, threads, {paths[0], paths[held]});
        run.placer.WaitUntilHoldingWith(held - 1);
        for (int tries = 0; run.Taken().size() < ahead && tries < 3000; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(run.Taken().size(), ahead);

        run.stop = true;
        // The thread that placed it sees the stop; then the first file's thread goes on with its group.
        run.placer.Release(paths[held]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run.placer.Release(paths[0]);

        const std::vector<std::string> inFlight = FirstOf(paths, held + 1);
        EXPECT_EQ(run.Join(), held + 1);
        EXPECT_EQ(run.Handed(), inFlight);
        EXPECT_EQ(run.placer.Placed(), std::set<std::string>(inFlight.begin(), inFlight.end()));
        EXPECT_EQ(run.Taken().size(), ahead);
    }
}

// On one thread, a stop asked for while a file is being placed ends the run with that file: it is handed out, and no
// later file is taken.
TEST(FileEveryEntry, OnOneThreadEndsWithTheFileBeingPlacedAtAStop)
{
    const std::vector<std::string> paths = PathsOf(10);
    HeldRun run(paths, 1, {paths[0]});
    run.placer.WaitUntilHoldingWith(0);

    run.stop = true;
    run.placer.Release(paths[0]);

    EXPECT_EQ(run.Join(), 1u);
    EXPECT_EQ(run.Handed(), FirstOf(paths, 1));
    EXPECT_EQ(run.placer.Placed(), std::set<std::string>{paths[0]});
    EXPECT_EQ(run.Taken(), std::vector<std::size_t>{0});
}

}  // namespace
}  // namespace quorrin
