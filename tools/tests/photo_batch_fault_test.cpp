// The batch tool while the world changes under it: the save folder's disk fills up, the save folder turns
// read-only, source files are cut short or removed while they are filed. Whatever happens, every file under the
// save folder is a complete copy of a source, every file that was not filed is named as a failure, the sources
// are untouched, and the exit status says whether all went well.

#include "tools/tests/batch_tool_runs.h"

#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

namespace quorrin::testing {
namespace {

namespace fs = std::filesystem;

// The sources named in the tool's failure lines ("quorrin-photo-batch: cannot copy 'SOURCE' to 'TARGET': why", and
// "quorrin-photo-batch: cannot read 'SOURCE': why" for a file that could not be opened at all).
std::set<std::string> NamedFailures(const std::string& err)
{
    static const std::string kCopy = "quorrin-photo-batch: cannot copy '";
    static const std::string kRead = "quorrin-photo-batch: cannot read '";
    std::set<std::string> named;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        const bool copy = line.find(kCopy) != std::string::npos;
        const std::string& lead = copy ? kCopy : kRead;
        const auto at = line.find(lead);
        const auto to = line.find(copy ? "' to '" : "': ");
        if (at != std::string::npos && to != std::string::npos) {
            named.insert(line.substr(at + lead.size(), to - at - lead.size()));
        }
    }
    return named;
}

// Each source either filed once, whole, or named as a failure; nothing else under the save folder.
void ExpectFiledOrNamed(const fs::path& save, const SourceFiles& sources, const std::set<std::string>& named)
{
    const SaveFolderState state(save, sources);
    for (const std::string& problem : state.problems) {
        ADD_FAILURE() << problem;
    }
    for (std::size_t i = 0; i < sources.paths.size(); ++i) {
        const bool filed = state.copies[i] == 1;
        const bool failed = named.count(sources.paths[i]) == 1;
        EXPECT_LE(state.copies[i], 1) << sources.paths[i];
        EXPECT_TRUE(filed != failed) << sources.paths[i]
                                     << (filed ? " filed and named as failed" : " neither filed nor named");
    }
}

void ExpectSourcesUntouched(const SourceFiles& sources)
{
    for (std::size_t i = 0; i < sources.paths.size(); ++i) {
        EXPECT_TRUE(ReadFile(sources.paths[i]) == sources.contents[i]) << "source changed: " << sources.paths[i];
    }
}

// A small file system of its own under `where` (needs root; Mounted() tells).
class SmallDisk {
public:
    SmallDisk(const fs::path& where, const char* size) : path_(where)
    {
        fs::create_directories(path_);
        const std::string options = std::string("size=") + size;
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // Remounts read-only, waiting while files are still open for writing; false when it never succeeds.
    bool MakeReadOnly() const
    {
        for (int attempt = 0; attempt < 2000; ++attempt) {
            if (::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    fs::path path_;
    bool mounted_ = false;
};

// A full disk stops the run at the first file that does not fit: one line names it, the summary counts the files not
// tried, and no partial copy or empty folder of the run's making is left.
TEST(PhotoBatchFaults, DiskThatFillsUpStopsTheRunOnceWithOneLineAndLeavesNoPartialFile)
{
    TempDir dir;
    const SmallDisk disk(dir.Path() / "disk", "2m");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "needs root to mount a small file system";
    }
    // About 15 MB of sources for a 2 MB disk, more files than a run examines ahead of the one that finds it full.
    const int count = 100;
    const SourceFiles sources(dir, "camera", count, 7, 4);
    const std::string save = dir.Text() + "/disk/sorted";

    ToolRun run(sources.folder, save, dir.Path());
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(), 1);
    const std::set<std::string> named = NamedFailures(run.Err());
    EXPECT_EQ(named.size(), 1u) << run.Err();
    EXPECT_NE(run.Err().find("is full: the run stops here"), std::string::npos) << run.Err();
    const SaveFolderState state(save, sources);
    EXPECT_TRUE(state.problems.empty()) << state.problems.front();
    for (const std::string& source : named) {
        EXPECT_EQ(state.copies[static_cast<std::size_t>(sources.Find(ReadFile(source)))], 0) << source;
    }
    // Every file filed, failed (the one named, and any in flight beside it that found no room either) or not tried.
    const std::string out = run.Out();
    const auto failedAt = out.find(", failed ");
    const auto notTriedAt = out.find("Stopped: the disk of " + save + " is full; ");
    ASSERT_NE(failedAt, std::string::npos) << out;
    ASSERT_NE(notTriedAt, std::string::npos) << out;
    const int failed = std::atoi(out.c_str() + failedAt + 9);
    const int notTried = std::atoi(out.c_str() + out.find(" is full; ", notTriedAt) + 10);
    EXPECT_GE(failed, 1);
    EXPECT_GT(notTried, 0);
    EXPECT_EQ(state.files + failed + notTried, count) << out;
    EXPECT_LT(state.files, count - 1);
    for (auto it = fs::recursive_directory_iterator(save); it != fs::recursive_directory_iterator(); ++it) {
        EXPECT_FALSE(it->is_directory() && fs::is_empty(it->path())) << it->path() << " left empty";
    }
    ExpectSourcesUntouched(sources);
}

TEST(PhotoBatchFaults, SaveFolderThatTurnsReadOnlyInTheMiddleNamesEveryFileNotFiled)
{
    TempDir dir;
    const SmallDisk disk(dir.Path() / "disk", "256m");
    if (!disk.Mounted() && ::geteuid() == 0) {
        GTEST_SKIP() << "needs a file system of its own to make read-only (folder permissions do not stop root), "
                        "and mounting one was refused";
    }
    const SourceFiles sources(dir, "camera", 150, 11);
    const std::string save = dir.Text() + "/disk/sorted";

    // Once ten files are filed, nothing more may be written there. (One job: with more, files past the tenth may be
    // placed already while the tenth is handed out.)
    ToolRun run(sources.folder, save, dir.Path(), 10, {"--jobs", "1"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
    EXPECT_EQ(FileCount(save), 10u);
    if (disk.Mounted()) {
        ASSERT_TRUE(disk.MakeReadOnly());
    } else {
        for (const auto& entry : fs::recursive_directory_iterator(save)) {
            if (entry.is_directory()) {
                fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
            }
        }
        fs::permissions(save, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    run.Resume();
    EXPECT_EQ(run.Wait(), 1);
    const std::set<std::string> named = NamedFailures(run.Err());
    EXPECT_EQ(named.size(), 140u);
    EXPECT_NE(run.Out().find("failed " + std::to_string(named.size())), std::string::npos) << run.Out();
    ExpectFiledOrNamed(save, sources, named);
    ExpectSourcesUntouched(sources);
}

// Many jobs under a small, fixed bound on open files (a hard limit the tool cannot raise): the run keeps the files it
// holds open ahead within it, so that no source fails to open, and none is filed by its file times for that.
TEST(PhotoBatchFaults, ManyJobsUnderASmallOpenFileLimitFileEveryFile)
{
    TempDir dir;
    const SourceFiles sources(dir, "camera", 300, 23, 40);
    const std::string save = dir.Text() + "/sorted";
    const ProgramOutcome outcome = RunProgram("/bin/sh",
                                              {"-c", "ulimit -n 128 && exec \"$0\" \"$@\"", QUORRIN_PHOTO_BATCH_PROGRAM,
                                               "--jobs", "64", sources.folder, save},
                                              dir);
    EXPECT_EQ(outcome.status, 0) << outcome.err.substr(0, 2000);
    EXPECT_NE(outcome.out.find("Filed 300, failed 0"), std::string::npos) << outcome.out;
    const SaveFolderState state(save, sources);
    EXPECT_TRUE(state.problems.empty());
    EXPECT_EQ(std::count(state.copies.begin(), state.copies.end(), 1), 300);
}

// An interrupt ends the run after the files in flight: with one job the current file, with several the ones begun by
// then. Either way what is filed is a beginning of the list, and the run says how many files it did not handle. Ctrl-C,
// a closed terminal (SIGHUP) and a polite end (SIGTERM) alike.
TEST(PhotoBatchFaults, AnInterruptedRunStopsAfterTheFilesInFlightAndSaysSo)
{
    const struct {
        const char* jobs;
        int signal;
    } cases[] = {{"1", SIGINT}, {"4", SIGINT}, {"1", SIGHUP}, {"4", SIGHUP}, {"4", SIGTERM}};
    for (const auto& [jobs, signal] : cases) {
        SCOPED_TRACE(std::string(jobs) + " jobs, signal " + std::to_string(signal));
        TempDir dir;
        const SourceFiles sources(dir, "camera", 120, 17);
        const std::string save = dir.Text() + "/sorted";
        ToolRun run(sources.folder, save, dir.Path(), 5, {"--jobs", jobs});
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
        run.Signal(signal);
        run.Resume();
        EXPECT_EQ(run.Wait(), 1);
        const SaveFolderState state(save, sources);
        EXPECT_TRUE(state.problems.empty());
        if (std::string(jobs) == "1") {
            EXPECT_EQ(state.files, 5);
        }
        ASSERT_GE(state.files, 5);
        ASSERT_LT(state.files, 120);
        EXPECT_NE(run.Out().find("Interrupted: " + std::to_string(120 - state.files) + " files were not handled"),
                  std::string::npos)
            << run.Out();
        const std::vector<std::size_t> order = sources.FilingOrder();
        for (std::size_t n = 0; n < order.size(); ++n) {
            EXPECT_EQ(state.copies[order[n]], n < static_cast<std::size_t>(state.files) ? 1 : 0)
                << sources.paths[order[n]];
        }
        ExpectSourcesUntouched(sources);
    }
}

TEST(PhotoBatchFaults, SourceCutShortOrRemovedWhileFiledIsFiledWholeOrNamed)
{
    TempDir dir;
    // Every other file large (4 to 16 MB), so that a change often lands while one is being copied.
    SourceFiles sources(dir, "camera", 24, 13, 2, 4 << 20);
    const std::string save = dir.Text() + "/sorted";
    const std::vector<std::size_t> order = sources.FilingOrder();
    const auto change = [&](std::size_t n) {
        const std::size_t i = order[n];
        if (n % 2 == 0) {
            sources.formerContents[i] = sources.contents[i];
            fs::resize_file(sources.paths[i], 1000);
            sources.contents[i].resize(1000);
        } else {
            fs::remove(sources.paths[i]);
        }
    };

    // One job: with more, the files are examined ahead of their turn, so that the last four may be open before they
    // change (and are then filed as they were).
    ToolRun run(sources.folder, save, dir.Path(), 0, {"--jobs", "1"});
    ASSERT_TRUE(run.Started());
    while (!run.Ended() && run.Out().find("Found") == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The last four, listed by the scan but not reached yet: cut short or gone when their turn comes.
    const std::size_t early = order.size() - 4;
    for (std::size_t n = early; n < order.size(); ++n) {
        change(n);
    }
    // The others as the run reaches them: some of these changes land in the middle of a copy.
    for (std::size_t n = 0; n < early && !run.Ended(); ++n) {
        while (!run.Ended() && FileCount(save) < n) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        change(n);
    }
    const int status = run.Wait();
    const std::set<std::string> named = NamedFailures(run.Err());
    EXPECT_EQ(status, 1) << run.Err();
    // A cut file is filed whole in its old or its new length, a removed one whole as it was, or either is named.
    ExpectFiledOrNamed(save, sources, named);
    for (std::size_t n = early; n < order.size(); ++n) {
        const std::string& path = sources.paths[order[n]];
        if (n % 2 == 0) {
            EXPECT_EQ(named.count(path), 0u) << path << " was cut before its turn: filed in its new length";
        } else {
            EXPECT_EQ(named.count(path), 1u) << path << " was gone before its turn: named";
        }
    }
    std::printf("%zu of %zu files named as failures\n", named.size(), order.size());
}

}  // namespace
}  // namespace quorrin::testing
