#include "organiser/parallel_filing.h"

#include "organiser/filing_decision.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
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

}  // namespace
}  // namespace quorrin
