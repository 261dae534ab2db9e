/*
 * Checks the directory search against real folders, files and links built in a TempDir. The
 * matching and kind tests go through Search, which runs a search to its end and gathers the
 * entries by name, so the order of entries plays no part; Names then drops the kinds where only
 * matching matters. Tests of error codes and folder identity ask DirectorySearch objects directly,
 * since the gathered map cannot show either.
 */
#include "platform/directory_search.h"

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace quorrin {
namespace {

using quorrin::testing::TempDir;

// The two flags exclude each other in the expectations below: a link to a folder sets only the
// second, and a file or a link to one sets neither. The defaulted comparison lets whole maps be
// compared.
struct Kind {
    bool isDirectory = false;
    bool isSymlinkToDirectory = false;
    bool operator==(const Kind&) const = default;
};

// Every entry the search gives, by name; a name given twice shows up as a failure.
std::map<std::string, Kind> Search(const std::string& folderAndPattern, bool* opened = nullptr)
{
    DirectorySearch search(folderAndPattern);
    // Read before the first Next, so it tells whether the search started, not how it ended.
    if (opened != nullptr) {
        *opened = search.IsOpen();
    }
    std::map<std::string, Kind> found;
    FoundEntry entry;
    while (search.Next(entry)) {
        // emplace reports false for a name already in the map, which would otherwise hide a
        // repeated entry.
        EXPECT_TRUE(found.emplace(entry.name, Kind{entry.isDirectory, entry.isSymlinkToDirectory}).second)
            << entry.name << " given twice";
    }
    EXPECT_FALSE(search.Next(entry)) << "a finished search stays finished";
    return found;
}

std::set<std::string> Names(const std::map<std::string, Kind>& found)
{
    std::set<std::string> names;
    for (const auto& [name, kind] : found) {
        names.insert(name);
    }
    return names;
}

TEST(DirectorySearch, MatchesNamesByWildcardWithoutRegardToCase)
{
    TempDir dir;
    for (const char* name : {"a.jpg", "B.JPG", "c.Jpg", "clip.mp4", "CLIP2.MP4", "noext", "x.jpeg", "y.jpg.txt", "ab",
                             ".hidden.jpg", "photo.mp4x", "\xe7\x85\xa7\xe7\x89\x87.jpg"}) {
        dir.WriteFile(name, "x");
    }
    std::filesystem::create_directory(dir.Path() / "sub.jpg");

    const std::set<std::string> everything{
        ".",      "..",     "a.jpg",     "B.JPG", "c.Jpg",       "clip.mp4",   "CLIP2.MP4",
        "noext",  "x.jpeg", "y.jpg.txt", "ab",    ".hidden.jpg", "photo.mp4x", "\xe7\x85\xa7\xe7\x89\x87.jpg",
        "sub.jpg"};
    const struct {
        const char* pattern;
        std::set<std::string> expected;
    } cases[] = {
        {"*.*", everything},
        {"*", everything},
        {"*.jpg", {"a.jpg", "B.JPG", "c.Jpg", ".hidden.jpg", "\xe7\x85\xa7\xe7\x89\x87.jpg", "sub.jpg"}},
        {"*.mp4", {"clip.mp4", "CLIP2.MP4"}},
        {"?.jpg", {"a.jpg", "B.JPG", "c.Jpg"}},
        {"??", {"ab", ".."}},
        {"CLIP*.mp4", {"clip.mp4", "CLIP2.MP4"}},
        {"*.j*g", {"a.jpg", "B.JPG", "c.Jpg", "x.jpeg", ".hidden.jpg", "\xe7\x85\xa7\xe7\x89\x87.jpg", "sub.jpg"}},
        {"noext", {"noext"}},
        {"NOEXT", {"noext"}},
        {"*.gif", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Names(Search(dir.Text() + "/" + c.pattern)), c.expected) << c.pattern;
    }
}

TEST(DirectorySearch, ReportsDotEntriesFoldersFilesAndLinksByKind)
{
    TempDir dir;
    dir.WriteFile("file.jpg", "x");
    dir.WriteFile(".hidden/inner.jpg", "x");
    std::filesystem::create_symlink("file.jpg", dir.Path() / "link-to-file.jpg");
    // The target does not exist, so there is no folder to find behind the link, and it is expected
    // as a plain file rather than left out.
    std::filesystem::create_symlink("missing.jpg", dir.Path() / "dangling.jpg");
    // A link back to the folder itself: a scan that descended through it would never end.
    std::filesystem::create_directory(dir.Path() / "loop");
    // A relative target is resolved from the folder that holds the link, so ".." in loop leads to
    // the TempDir's own folder.
    std::filesystem::create_directory_symlink("..", dir.Path() / "loop" / "up");
    std::filesystem::create_directory_symlink(dir.Path() / "loop", dir.Path() / "link-to-loop");

    const Kind file{false, false};
    const Kind folder{true, false};
    const Kind linkToFolder{false, true};
    const std::map<std::string, Kind> expected{
        {".", folder},
        {"..", folder},
        {"file.jpg", file},
        {".hidden", folder},
        {"link-to-file.jpg", file},
        {"dangling.jpg", file},
        {"loop", folder},
        {"link-to-loop", linkToFolder},
    };
    EXPECT_EQ(Search(dir.Text() + "/*.*"), expected);
    EXPECT_EQ(Search(dir.Text() + "/loop/*.*"),
              (std::map<std::string, Kind>{{".", folder}, {"..", folder}, {"up", linkToFolder}}));
}

TEST(DirectorySearch, FindsNothingWhenTheSearchCannotStart)
{
    TempDir dir;
    const std::string file = dir.WriteFile("file.jpg", "x");
    // The text with a NUL is given its length, 5, because a plain literal would end at the NUL and
    // become empty. The name of 5000 letters is longer than Linux allows for a path.
    const std::string cases[] = {
        "",
        dir.Text() + "/missing/*.*",
        file + "/*.*",
        dir.Text() + "/",  // no pattern after the separator
        dir.Text() + std::string("\0/*.*", 5),
        "/" + std::string(5000, 'a') + "/*.*",
    };
    for (const std::string& path : cases) {
        // Starts as true, so the false expected below can only come from Search.
        bool opened = true;
        EXPECT_TRUE(Search(path, &opened).empty()) << path;
        EXPECT_FALSE(opened) << path;
    }
}

TEST(DirectorySearch, FindsNothingInAFolderItMayNotReadAndSaysSo)
{
    // Root may read a folder whatever its mode, so mode 0 would prove nothing there. The TempDir
    // is made inside the callback because chmod needs the folder's owner.
    testing::RunAsUnprivilegedUser([] {
        TempDir dir;
        dir.WriteFile("closed/file.jpg", "x");
        ASSERT_EQ(chmod((dir.Path() / "closed").c_str(), 0), 0);
        bool opened = true;
        EXPECT_TRUE(Search(dir.Text() + "/closed/*.*", &opened).empty());
        EXPECT_FALSE(opened);
        const DirectorySearch closed(dir.Text() + "/closed/*.*");
        EXPECT_EQ(closed.Error(), EACCES);
        EXPECT_TRUE(closed.FolderUnreadable());
    });
}

TEST(DirectorySearch, TellsAMissingFolderFromAnUnreadableOne)
{
    TempDir dir;
    const std::string file = dir.WriteFile("photo.jpg", "x");
    for (const std::string& path : {dir.Text() + "/missing/*.*", file + "/*.*", std::string()}) {
        const DirectorySearch search(path);
        EXPECT_FALSE(search.IsOpen()) << path;
        // An error code alone does not mean an unreadable folder: these paths must give a code and
        // still leave FolderUnreadable false.
        EXPECT_NE(search.Error(), 0) << path;
        EXPECT_FALSE(search.FolderUnreadable()) << path;
    }
    const DirectorySearch open(dir.Text() + "/*.*");
    EXPECT_EQ(open.Error(), 0);
    EXPECT_FALSE(open.FolderUnreadable());
}

TEST(DirectorySearch, GivesTheSameIdentityForAFolderAndALinkToIt)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "real");
    std::filesystem::create_directory(dir.Path() / "other");
    std::filesystem::create_directory_symlink(dir.Path() / "real", dir.Path() / "link");
    FolderIdentity real;
    FolderIdentity link;
    FolderIdentity other;
    // Each search is a temporary, gone at the end of its statement, so the identities compared
    // below must hold without an open search.
    ASSERT_TRUE(DirectorySearch(dir.Text() + "/real/*.*").Identity(real));
    ASSERT_TRUE(DirectorySearch(dir.Text() + "/link/*.*").Identity(link));
    ASSERT_TRUE(DirectorySearch(dir.Text() + "/other/*.*").Identity(other));
    EXPECT_EQ(real, link);
    EXPECT_NE(real, other);
    FolderIdentity none;
    EXPECT_FALSE(DirectorySearch(dir.Text() + "/missing/*.*").Identity(none));
}

TEST(DirectorySearch, SearchesTheCurrentFolderForABarePatternAndTheRootForASingleSeparator)
{
    TempDir dir;
    dir.WriteFile("here.jpg", "x");
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked and before the TempDir goes.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const auto found = Names(Search("*.jpg"));
    std::filesystem::current_path(previous);
    EXPECT_EQ(found, std::set<std::string>{"here.jpg"});

    // The one separator is both the root and the divider before the pattern, so the folder part
    // must remain "/" and not become empty.
    const auto root = Search("/*.*");
    // Stops the test when tmp is missing, as at() would throw; tmp may itself be a link on some
    // systems.
    ASSERT_TRUE(root.count("tmp"));
    EXPECT_TRUE(root.at("tmp").isDirectory || root.at("tmp").isSymlinkToDirectory);
}

}  // namespace
}  // namespace quorrin
