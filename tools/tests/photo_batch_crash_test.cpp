// The batch tool killed with SIGKILL at random moments of a run, many times over the same save folder: after
// every kill each file under the save folder is a complete copy of a source file and no temporary file is in
// sight, and a run started afterwards files everything, each file once.
//
// The runs file on four threads, so that a kill often lands while several copies are under way.
//
// QUORRIN_CRASH_KILLS, QUORRIN_CRASH_FILES and QUORRIN_CRASH_SEED change the number of kills, the number of
// source files and the random choices (scripts/crash_runs.sh runs many more kills); QUORRIN_CRASH_JOBS the threads.

#include "tools/tests/batch_tool_runs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace quorrin::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void ExpectOnlyCompleteCopies(const SaveFolderState& state)
{
    for (const std::string& problem : state.problems) {
        ADD_FAILURE() << problem;
    }
}

TEST(PhotoBatchCrash, LeavesOnlyCompleteCopiesWhenKilledAndAnotherRunFilesEverythingOnce)
{
    const int kills = FromEnvironment("QUORRIN_CRASH_KILLS", 25);
    const int fileCount = FromEnvironment("QUORRIN_CRASH_FILES", 200);
    const auto seed = static_cast<std::uint32_t>(FromEnvironment("QUORRIN_CRASH_SEED", 20261215));
    const std::vector<std::string> jobs = {"--jobs", std::to_string(FromEnvironment("QUORRIN_CRASH_JOBS", 4))};
    std::printf("kills %d, files %d, seed %u, %s %s\n", kills, fileCount, seed, jobs[0].c_str(), jobs[1].c_str());
    TempDir dir;
    const SourceFiles sources(dir, "camera", fileCount, seed);
    const std::string save = dir.Text() + "/sorted";

    // One whole run first: how long a run takes here, and what a complete filing looks like.
    const auto started = Clock::now();
    {
        ToolRun run(sources.folder, save, dir.Path(), 0, jobs);
        ASSERT_TRUE(run.Started());
        ASSERT_EQ(run.Wait(), 0) << run.Err();
    }
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    {
        const SaveFolderState state(save, sources);
        ExpectOnlyCompleteCopies(state);
        ASSERT_EQ(state.Missing(), 0);
        ASSERT_EQ(state.Duplicated(), 0);
    }

    std::mt19937 random(seed);
    int killedRunning = 0;
    long filesChecked = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        // Every third round starts from an empty save folder; the others file over what earlier runs left.
        if (kill % 3 == 0) {
            fs::remove_all(save);
        }
        const auto delay = std::chrono::microseconds(random() % (whole.count() + 1));
        ToolRun run(sources.folder, save, dir.Path(), 0, jobs);
        ASSERT_TRUE(run.Started());
        std::this_thread::sleep_for(delay);
        killedRunning += run.Kill() ? 1 : 0;

        const SaveFolderState state(save, sources);
        ExpectOnlyCompleteCopies(state);
        EXPECT_EQ(state.Duplicated(), 0);
        filesChecked += state.files;
        if (HasFailure()) {
            break;
        }
    }
    std::printf("%d kills (%d while running), %ld filed files checked; a whole run takes %.2f s\n", kills,
                killedRunning, filesChecked, static_cast<double>(whole.count()) / 1e6);

    ToolRun last(sources.folder, save, dir.Path(), 0, jobs);
    ASSERT_EQ(last.Wait(), 0) << last.Err();
    const SaveFolderState state(save, sources);
    ExpectOnlyCompleteCopies(state);
    EXPECT_EQ(state.Missing(), 0);
    EXPECT_EQ(state.Duplicated(), 0);
    EXPECT_EQ(state.files, fileCount);
    for (std::size_t i = 0; i < sources.paths.size(); ++i) {
        EXPECT_TRUE(ReadFile(sources.paths[i]) == sources.contents[i]) << "source changed: " << sources.paths[i];
    }
}

}  // namespace
}  // namespace quorrin::testing
