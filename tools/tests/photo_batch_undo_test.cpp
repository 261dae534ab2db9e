// Undoing a run from its report (--undo REPORT): the source tree and the save folder come back byte for byte as they
// were before the run, and what cannot be put back without a loss is kept and named.

#include "tools/tests/batch_tool_runs.h"

#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace quorrin::testing {
namespace {

namespace fs = std::filesystem;

// Every entry below a folder: a file's content, or "<folder>".
std::map<std::string, std::string> Manifest(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? std::string("<folder>") : ReadFile(entry.path());
    }
    return entries;
}

ProgramOutcome Tool(const TempDir& dir, const std::vector<std::string>& arguments)
{
    return RunProgram(QUORRIN_PHOTO_BATCH_PROGRAM, arguments, dir);
}

// A source tree (with names that meet, so numbered names too) and a save folder that holds an earlier run's file.
struct Library {
    TempDir dir;
    SourceFiles sources{dir, "camera", 30, 7};
    std::string save = dir.Text() + "/sorted";
    std::string report = dir.Text() + "/run.csv";
    std::string earlier = dir.WriteFile("sorted/2015/01/20150101_000000_1234ABCD.MP4", "an earlier run's file");
};

TEST(PhotoBatchUndo, PutsBackTheSourceTreeAndTheSaveFolderAfterACopyOrAMoveOnAnyNumberOfJobs)
{
    for (const bool move : {false, true}) {
        for (const char* jobs : {"1", "4"}) {
            SCOPED_TRACE(std::string(move ? "move" : "copy") + ", " + jobs + " jobs");
            Library library;
            const auto sourceBefore = Manifest(library.sources.folder);
            const auto saveBefore = Manifest(library.save);
            std::vector<std::string> run = {"--jobs",    jobs, "--report", library.report, library.sources.folder,
                                            library.save};
            if (move) {
                run.insert(run.begin(), "--move");
            }
            const ProgramOutcome filed = Tool(library.dir, run);
            ASSERT_EQ(filed.status, 0) << filed.err;
            const auto sourceFiled = Manifest(library.sources.folder);
            const auto saveFiled = Manifest(library.save);

            const ProgramOutcome dry = Tool(library.dir, {"--undo", library.report, "--dry-run"});
            EXPECT_EQ(dry.status, 0) << dry.err;
            EXPECT_NE(dry.out.find(move ? "would move back 30" : "would remove 30 copies"), std::string::npos)
                << dry.out;
            EXPECT_EQ(Manifest(library.sources.folder), sourceFiled) << "a dry run changed the source";
            EXPECT_EQ(Manifest(library.save), saveFiled) << "a dry run changed the save folder";

            const std::string undoReport = library.dir.Text() + "/undo.csv";
            const ProgramOutcome undone = Tool(library.dir, {"--undo", library.report, "--report", undoReport});
            EXPECT_EQ(undone.status, 0) << undone.err;
            EXPECT_EQ(undone.err, "");
            EXPECT_TRUE(Manifest(library.sources.folder) == sourceBefore) << "the source tree differs";
            EXPECT_TRUE(Manifest(library.save) == saveBefore) << "the save folder differs";
            EXPECT_EQ(ReadFile(undoReport).rfind("source,target,undo\r\n", 0), 0u);
        }
    }
}

// A copy changed since the run is no copy of its source any more, and a source path that holds a file again is not
// replaced: both stay as they are, named, and the exit status says so; every other row is undone.
TEST(PhotoBatchUndo, KeepsAChangedCopyAndASourcePathTakenAgainAndNamesThem)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        Library library;
        std::vector<std::string> run = {"--report", library.report, library.sources.folder, library.save};
        if (move) {
            run.insert(run.begin(), "--move");
        }
        ASSERT_EQ(Tool(library.dir, run).status, 0);
        // The report's second row: its filed file, and its source.
        std::ifstream in(library.report);
        std::string header;
        std::string row;
        std::getline(in, header);
        std::getline(in, row);
        const std::string source = row.substr(0, row.find(','));
        const std::string target = row.substr(source.size() + 1, row.find(',', source.size() + 1) - source.size() - 1);
        if (move) {
            library.dir.WriteFile(fs::relative(source, library.dir.Path()).string(), "a new file at the old path");
        } else {
            library.dir.WriteFile(fs::relative(target, library.dir.Path()).string(), "the copy, edited");
        }
        const std::string targetHolds = ReadFile(target);

        const ProgramOutcome undone = Tool(library.dir, {"--undo", library.report});
        EXPECT_EQ(undone.status, 1);
        EXPECT_NE(undone.err.find("quorrin-photo-batch: kept '" + target + "' (from '" + source + "'): "),
                  std::string::npos)
            << undone.err;
        EXPECT_NE(undone.err.find(move ? "its source path holds a file again" : "the copy was changed since the run"),
                  std::string::npos)
            << undone.err;
        EXPECT_NE(undone.out.find("kept 1, failed 0"), std::string::npos) << undone.out;
        EXPECT_EQ(ReadFile(target), targetHolds);
        if (move) {
            EXPECT_EQ(ReadFile(source), "a new file at the old path");
        } else {
            EXPECT_GE(library.sources.Find(ReadFile(source)), 0) << "the source changed";
        }
        // Everything else is undone: the kept file and the earlier run's are all the save folder holds.
        EXPECT_EQ(FilesBelow(library.save).size(), 2u);
    }
}

// A move that found its content filed already removed the original: undoing brings it back as a copy of that file,
// which stays. A report written before reports said copy or move (no handling column) is undone as well.
TEST(PhotoBatchUndo, BringsBackAnOriginalThatAMoveRemovedAndTakesAnOlderReport)
{
    Library library;
    const std::string& picture = library.sources.paths[3];
    const auto sourceBefore = Manifest(library.sources.folder);
    ASSERT_EQ(Tool(library.dir, {"--report", library.report, library.sources.folder, library.save}).status, 0);
    fs::remove(library.report);
    ASSERT_EQ(Tool(library.dir, {"--move", "--report", library.report, library.sources.folder, library.save}).status,
              0);
    EXPECT_FALSE(fs::exists(picture));
    const std::string report = ReadFile(library.report);
    EXPECT_NE(report.find(",\"already there, original removed\","), std::string::npos) << report;
    const auto saveFiled = Manifest(library.save);

    // The same report as an earlier version wrote it: without its last column.
    std::string older;
    std::ifstream in(library.report, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        older += line.substr(0, line.rfind(',')) + "\r\n";
    }
    const std::string olderReport = library.dir.WriteFile("older.csv", older);
    const ProgramOutcome undone = Tool(library.dir, {"--undo", olderReport});
    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_NE(undone.out.find("restored 30"), std::string::npos) << undone.out;
    EXPECT_TRUE(Manifest(library.sources.folder) == sourceBefore) << "the source tree differs";
    EXPECT_TRUE(Manifest(library.save) == saveFiled) << "the copies filed before the move are gone";
}

TEST(PhotoBatchUndo, RefusesWhatIsNoReportAndOptionsThatDoNotApply)
{
    TempDir dir;
    const std::string notReport = dir.WriteFile("notes.csv", "name,size\r\na,1\r\n");
    const ProgramOutcome refused = Tool(dir, {"--undo", notReport});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("cannot undo '" + notReport + "': not a report"), std::string::npos) << refused.err;
    EXPECT_EQ(Tool(dir, {"--undo", notReport, "--move"}).status, 2);
    EXPECT_EQ(Tool(dir, {"--undo", notReport, dir.Text(), dir.Text()}).status, 2);
    EXPECT_EQ(Tool(dir, {"--undo", dir.Text() + "/missing.csv"}).status, 2);
}

}  // namespace
}  // namespace quorrin::testing
