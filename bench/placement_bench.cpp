// Copying a camera card's worth of files: CopyFileTo against `cp --preserve=mode,timestamps` of the same 2,000
// files of 300 KB, side by side in one run (best run with --benchmark_enable_random_interleaving=true). Every round
// starts from an empty target folder with the previous round's data on disk, so that neither side pays for the other's
// write-back.

#include "organiser/placement_operations.h"
#include "platform/file_system.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int fileCount = 2000;
constexpr std::size_t fileSize = 300 * 1024;

// The source files, made once for the whole run and removed at its end.
struct SourceSet {
    fs::path root;
    std::vector<std::string> names;

    SourceSet()
    {
        std::string pattern = (fs::temp_directory_path() / "quorrin-placement-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root = pattern;
        fs::create_directory(root / "source");
        std::string content(fileSize, '\0');
        for (int i = 0; i < fileCount; ++i) {
            for (std::size_t b = 0; b < fileSize; ++b) {
                content[b] = static_cast<char>(b * 31 + static_cast<std::size_t>(i) * 7);
            }
            names.push_back("IMG_" + std::to_string(10000 + i) + ".JPG");
            std::ofstream(root / "source" / names.back(), std::ios::binary).write(content.data(), content.size());
        }
        sync();
    }
    ~SourceSet()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    SourceSet(const SourceSet&) = delete;
    SourceSet& operator=(const SourceSet&) = delete;

    std::string Source() const { return (root / "source").string(); }
    std::string Target() const { return (root / "target").string(); }

    // An empty target folder, with everything written before already on disk.
    void FreshTarget() const
    {
        fs::remove_all(root / "target");
        fs::create_directory(root / "target");
        sync();
    }
};

const SourceSet& Sources()
{
    static const SourceSet sources;
    return sources;
}

// Processor time spent by this process (own) or by the commands it ran (children), in milliseconds.
double ProcessorMilliseconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Besides the wall time, the processor time of the copying itself (for cp that of the child process), which a
// busy shared machine disturbs much less.
void Report(benchmark::State& state, double processorMilliseconds)
{
    state.counters["cpu_ms"] = benchmark::Counter(processorMilliseconds, benchmark::Counter::kAvgIterations);
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(fileCount), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileCount *
                            static_cast<std::int64_t>(fileSize));
}

// Copies every source file into a fresh target folder per round with copyOne(source, target).
template <typename CopyOne>
void TimeCopies(benchmark::State& state, CopyOne copyOne)
{
    const SourceSet& set = Sources();
    double processor = 0;
    const std::string from = set.Source() + "/";
    const std::string to = set.Target() + "/";
    for (auto _ : state) {
        state.PauseTiming();
        set.FreshTarget();
        state.ResumeTiming();
        const double before = ProcessorMilliseconds(RUSAGE_SELF);
        for (const std::string& name : set.names) {
            if (!copyOne(from + name, to + name)) {
                state.SkipWithError("copy failed");
                return;
            }
        }
        processor += ProcessorMilliseconds(RUSAGE_SELF) - before;
    }
    Report(state, processor);
}

void BM_CopyFileTo(benchmark::State& state)
{
    TimeCopies(state, [](const std::string& source, const std::string& target) {
        return quorrin::CopyFileTo(source, target, false);
    });
}

// The same copy with every file and its name flushed to disk before the call returns: what a crash-proof copy
// would cost (the move across file systems pays this, a plain copy does not).
void BM_CopyFileToFlushed(benchmark::State& state)
{
    TimeCopies(state, [](const std::string& source, const std::string& target) {
        return quorrin::CopyFileKeepingTimes(source, target, false, quorrin::CopyDurability::Flushed);
    });
}

void BM_CpPreserveModeTimestamps(benchmark::State& state)
{
    const SourceSet& set = Sources();
    double processor = 0;
    const std::string command = "cp --preserve=mode,timestamps '" + set.Source() + "'/* '" + set.Target() + "'/";
    for (auto _ : state) {
        state.PauseTiming();
        set.FreshTarget();
        state.ResumeTiming();
        const double before = ProcessorMilliseconds(RUSAGE_CHILDREN);
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp failed");
            return;
        }
        processor += ProcessorMilliseconds(RUSAGE_CHILDREN) - before;
    }
    Report(state, processor);
}

// The machine is shared, so each side runs several rounds; the fastest round is the least disturbed one.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(BM_CpPreserveModeTimestamps)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(6)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_CopyFileTo)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(6)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_CopyFileToFlushed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();
