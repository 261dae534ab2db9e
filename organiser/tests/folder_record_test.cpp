/*
 * Checks how a folder path is split into levels, and how a record of what is known about those
 * levels answers three questions: where a real run starts making folders, which level a dry run
 * looks at next, and which made folders are given back. The table tests split one path, fill a
 * record and compare one answer. The last two tests drive a single record through a sequence, so
 * their expectations rest on the notes made before. Indexes count from zero into the list of
 * levels, topmost first.
 */
#include "organiser/folder_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrin {
namespace {

using Level = FolderRecord::Level;
using Kind = FolderRecord::Outlook::Kind;
using Levels = std::vector<std::string>;

// A level is the given text cut before a separator, so it keeps the spelling of the path and ends
// without a slash: "/out//05/" gives "/out" and "/out//05", not a tidied "/out/05".
TEST(FolderLevels, NamesEachLevelOnceByThePathsOwnTextAndNoRoot)
{
    const struct {
        const char* folder;
        Levels levels;
    } cases[] = {
        {"/out/2019/05/", {"/out", "/out/2019", "/out/2019/05"}},
        {"/out/2019/05", {"/out", "/out/2019", "/out/2019/05"}},
        {"out/2019/", {"out", "out/2019"}},
        {"/out//05/", {"/out", "/out//05"}},  // a blank year only doubles a separator
        {"//server/share/2019/", {"//server", "//server/share", "//server/share/2019"}},
        {"/", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderLevels(c.folder), c.levels) << c.folder;
    }
}

// A record holding the given states.
FolderRecord RecordOf(const std::vector<std::pair<const char*, Level>>& states)
{
    FolderRecord record;
    for (const auto& [level, state] : states) {
        record.Note(level, state);
    }
    return record;
}

// The path has four levels, from "/share" at 0 to the month at 3. The answer is one past the
// deepest level noted as Stands or Made: "/share/out" at 1 gives 2, and the month itself gives 4,
// the size of the list, so nothing is made. With no such level it is the last index, 3.
TEST(FolderRecord, MakesBelowTheDeepestLevelKnownToStandAndStartsAtTheFolderItselfWithNoneKnown)
{
    const Levels month = FolderLevels("/share/out/2019/05/");
    const struct {
        const char* what;
        std::vector<std::pair<const char*, Level>> known;
        std::size_t first;
    } cases[] = {
        {"nothing known: the month itself (its parent usually stands)", {}, 3},
        {"the save folder stands: the year, then the month", {{"/share/out", Level::Stands}}, 2},
        {"the year was made by the run: only the month",
         {{"/share/out", Level::Stands}, {"/share/out/2019", Level::Made}},
         3},
        {"the month stands: nothing to make", {{"/share/out/2019/05", Level::Stands}}, 4},
        {"a level that went away is no help: the one above it is",
         {{"/share/out", Level::Stands}, {"/share/out/2019", Level::Unknown}},
         2},
        {"what a dry run found absent is no level to build on", {{"/share/out/2019", Level::Absent}}, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordOf(c.known).FirstToMake(month), c.first) << c.what;
    }
}

// The levels here are "/out" at 0, the year at 1 and the month at 2. An absent level settles what
// lies below it, so the question moves upwards: month absent, look at 1. A level that stands moves
// it downwards: year stands, month unknown, look at 2.
TEST(FolderRecord, TellsADryRunWhichLevelToLookAtUntilTheFolderIsKnown)
{
    const Levels month = FolderLevels("/out/2019/05/");
    const struct {
        const char* what;
        std::vector<std::pair<const char*, Level>> known;
        Kind kind;
        std::size_t look;
    } cases[] = {
        {"nothing known: the month first", {}, Kind::LookAt, 2},
        {"the month is not there: its year next", {{"/out/2019/05", Level::Absent}}, Kind::LookAt, 1},
        {"the year stands: the month would be made",
         {{"/out/2019/05", Level::Absent}, {"/out/2019", Level::Stands}},
         Kind::WouldBeMade,
         0},
        {"the month stands", {{"/out/2019/05", Level::Stands}}, Kind::Stands, 0},
        {"a file holds the year",
         {{"/out/2019/05", Level::Absent}, {"/out/2019", Level::NotAFolder}},
         Kind::Blocked,
         0},
        {"the year stands, the month is not known: the month next", {{"/out/2019", Level::Stands}}, Kind::LookAt, 2},
        {"the save folder is not there: no month below it is looked at",
         {{"/out", Level::Absent}, {"/", Level::Stands}},
         Kind::WouldBeMade,
         0},
        {"the save folder is not there, what holds it is not known yet",
         {{"/out", Level::Absent}},
         Kind::WouldBeMade,
         0},
        {"a file holds the save folder's place",
         {{"/out/2019", Level::Absent}, {"/out", Level::NotAFolder}},
         Kind::Blocked,
         0},
        {"nothing there up to the top",
         {{"/out/2019/05", Level::Absent}, {"/out/2019", Level::Absent}, {"/out", Level::Absent}},
         Kind::WouldBeMade,
         0},
    };
    for (const auto& c : cases) {
        const FolderRecord::Outlook outlook = RecordOf(c.known).OutlookOf(month);
        EXPECT_EQ(outlook.kind, c.kind) << c.what;
        // The index has a meaning only when a look is asked for; the zeros in the other rows are
        // not compared.
        if (c.kind == Kind::LookAt) {
            EXPECT_EQ(outlook.look, c.look) << c.what;
        }
    }
}

TEST(FolderRecord, AsksADryRunAboutEachLevelOnceAndNothingBelowAFolderThatIsNotThere)
{
    // The disk: "/share" stands, nothing below it. The looks each outlook asks for, answered from it, for a run of
    // many months.
    FolderRecord record;
    std::vector<std::string> looked;
    for (const char* folder :
         {"/share/out/2019/05/", "/share/out/2019/06/", "/share/out/2020/01/", "/share/out/2019/05/"}) {
        const Levels levels = FolderLevels(folder);
        FolderRecord::Outlook outlook;
        // The loop ends because the noted answer changes the next outlook. An outlook that asked
        // again about a level already noted would keep this test running forever.
        while ((outlook = record.OutlookOf(levels)).kind == Kind::LookAt) {
            const std::string& level = levels[outlook.look];
            looked.push_back(level);
            record.Note(level, level == "/share" ? Level::Stands : Level::Absent);
        }
        EXPECT_EQ(outlook.kind, Kind::WouldBeMade) << folder;
    }
    // The first month costs four looks, from the bottom up. The other three folders cost none:
    // "2019/06" lies below the absent year, "2020/01" below the absent "/share/out", and the last
    // is a repeat.
    EXPECT_EQ(looked, (Levels{"/share/out/2019/05", "/share/out/2019", "/share/out", "/share"}));
}

// A child comes before its parent in the list given back, since a folder can be removed only once
// the folders inside it are gone.
TEST(FolderRecord, GivesBackOnlyTheMadeLevelsThatReceivedNothingDeepestFirstAndOnlyOnce)
{
    FolderRecord record;
    record.Note("/out", Level::Stands);
    for (const char* level : {"/out/2019", "/out/2019/05", "/out/2019/06", "/out/2020", "/out/2020/01"}) {
        record.Note(level, Level::Made);
    }
    record.Note("/out/2019", Level::Stands);  // seen again as the parent of a level made later: still the run's
    record.Note("/out/2018/03", Level::Stands);
    // The file counts for the levels above it too, so "/out/2019" is kept along with its month,
    // while its empty sibling "/out/2019/06" is given back.
    record.NoteReceived(FolderLevels("/out/2019/05/"));
    // This month was found standing, not made by the run, so it stays out of the list whether or
    // not it received a file.
    record.NoteReceived(FolderLevels("/out/2018/03/"));

    EXPECT_EQ(record.Of("/out/2019"), Level::Made);
    EXPECT_EQ(record.TakeMadeAndLeftEmpty(), (Levels{"/out/2020/01", "/out/2020", "/out/2019/06"}));
    // Taking the list also clears it: a second call finds nothing left to give back.
    EXPECT_TRUE(record.TakeMadeAndLeftEmpty().empty());

    // A level that went away and was made again is given back once.
    record.Forget("/out/2021");
    record.Note("/out/2021", Level::Made);
    record.Forget("/out/2021");
    record.Note("/out/2021", Level::Made);
    EXPECT_EQ(record.TakeMadeAndLeftEmpty(), Levels{"/out/2021"});
}

}  // namespace
}  // namespace quorrin
