// The folder scan of a large tree, side by side with `find DIR -type f | LC_ALL=C sort`, which produces the same
// sorted list of paths. The tree (200,000 empty files in 10,000 folders) is made once and kept for later runs:
// QUORRIN_SCAN_BENCH_TREE names its folder (default /tmp/quorrin-scan-bench-tree).
//
// Counters: files found, and the peak resident memory (getrusage ru_maxrss) of this process, which the scan
// sets as the first benchmark run. Run through bench/scan_bench.sh, which also measures the peak memory of find
// and sort (a child's ru_maxrss here would count the pages it shared with this process before exec) and times
// the log view.

#include "intake/folder_scan.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kTopFolders = 100;
constexpr int kSubfoldersEach = 99;  // 100 + 100 * 99 = 10,000 folders
constexpr int kFilesPerFolder = 20;  // 200,000 files
constexpr std::size_t kFileCount = std::size_t{kTopFolders} * (1 + kSubfoldersEach) * kFilesPerFolder;

std::string TreeFolder()
{
    const char* named = std::getenv("QUORRIN_SCAN_BENCH_TREE");
    return named != nullptr && *named != '\0' ? named : "/tmp/quorrin-scan-bench-tree";
}

void MakeEmptyFiles(const std::string& folder)
{
    for (int f = 0; f < kFilesPerFolder; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%04d.JPG", f);
        const int fd = open((folder + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
        }
    }
}

// The tree, made unless a complete one is there already.
const std::string& Tree()
{
    static const std::string tree = [] {
        const std::string root = TreeFolder();
        // Beside the tree, so that the tree holds the counted files alone.
        const std::string done = root + ".complete";
        if (!std::filesystem::exists(done)) {
            std::fprintf(stderr, "making %zu files in %s ...\n", kFileCount, root.c_str());
            std::filesystem::remove_all(root);
            for (int t = 0; t < kTopFolders; ++t) {
                const std::string top = root + "/Folder " + std::to_string(t);
                std::filesystem::create_directories(top);
                MakeEmptyFiles(top);
                for (int s = 0; s < kSubfoldersEach; ++s) {
                    const std::string sub = top + "/" + std::to_string(100 + s) + "CANON";
                    mkdir(sub.c_str(), 0755);
                    MakeEmptyFiles(sub);
                }
            }
            std::ofstream(done).put('\n');
        }
        return root;
    }();
    return tree;
}

class QuietWindow : public quorrin::WindowOperations {
public:
    void SetLogText(const std::string& text) override { logBytes = text.size(); }
    void AppendLogText(const std::string&) override {}
    void SetStatusText(int, const std::string&) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPosition(int) override {}
    bool IsChecked(quorrin::Control control) override { return control == quorrin::Control::单选框_处理所有文件; }
    quorrin::NativeWindowHandle GetControlHandle(quorrin::Control) override { return nullptr; }
    void SetLogLineNumbers(int) override {}
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowRunSummary(const std::string&) override {}

    std::size_t logBytes = 0;
};

double PeakMiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_ScanDroppedFolder(benchmark::State& state)
{
    const std::string& tree = Tree();
    std::size_t found = 0;
    for (auto _ : state) {
        QuietWindow window;
        std::vector<std::string> fileList;
        quorrin::ScanDroppedFolder(tree.c_str(), fileList, window);
        found = fileList.size();
        benchmark::DoNotOptimize(window.logBytes);
    }
    state.counters["files"] = static_cast<double>(found);
    state.counters["peak_MiB"] = PeakMiB(RUSAGE_SELF);
}
BENCHMARK(BM_ScanDroppedFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_FindPipeSort(benchmark::State& state)
{
    const std::string& tree = Tree();
    const std::string command = "find '" + tree + "' -type f | LC_ALL=C sort > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("find | sort failed");
            break;
        }
    }
}
BENCHMARK(BM_FindPipeSort)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// The parts of the scan: the search in path order, the same search in the file system's order, and what
// sorting that order afterwards would cost (one stretch in which the window could not be served).
void BM_FindFiles(benchmark::State& state)
{
    const std::string& tree = Tree();
    const bool sorted = state.range(0) != 0;
    for (auto _ : state) {
        std::vector<std::string> list;
        quorrin::FindFiles(tree, "*.*", list, quorrin::kFullPath, sorted, quorrin::kWithSubfolders);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_FindFiles)->ArgName("sorted")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_SortTexts(benchmark::State& state)
{
    std::vector<std::string> found;
    quorrin::FindFiles(Tree(), "*.*", found, quorrin::kFullPath, quorrin::kUnsorted, quorrin::kWithSubfolders);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> list = found;
        state.ResumeTiming();
        quorrin::SortTexts(list);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_SortTexts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
