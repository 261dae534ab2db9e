/*
 * Runs the folder scan on real trees in temporary directories and checks the list, the log text,
 * the count in the status bar and the folders reported as unreadable. A RecordingWindow carries
 * the checked file-type options in and the shown texts out, and the expected paths are built from
 * the directory's own text. Small trees are compared with lists written out by hand; larger ones
 * with a std::sort under UnsignedByteLess, or with what a second scan function gives for the same
 * tree. Where a folder must refuse to be read, the body runs as an unprivileged user. The message
 * pump and its interval outlast a scan, so the test that changes them puts them back.
 */
#include "intake/folder_scan.h"

#include "platform/message_pump.h"
#include "platform/qt/qt_message_pump.h"

#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_user.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMetaObject>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace quorrin {
namespace {

using testing::RecordingWindow;
using testing::TempDir;

// Splits the log text at its CR LF pairs. A single line feed does not split, and an empty text
// gives no lines rather than one empty line. A break at the very end would give an empty last
// line, so a comparison notices it.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    if (text.empty()) {
        return lines;
    }
    std::size_t start = 0;
    // For "/x\r\n/y" the first break is found at 2, "/x" is taken, and the search goes on at 4. No
    // further break is found, and the rest, "/y", is added after the loop.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// What one scan left behind: the list it filled, the log text as lines, and status part 1 as the
// text shown, not as a number.
struct Scan {
    std::vector<std::string> files;
    std::vector<std::string> logLines;
    std::string count;
};

// The list starts with an entry that no scan finds, so a scan that did not empty it would fail the
// comparison. File-type options must be set on the window before the call.
Scan ScanWith(RecordingWindow& window, const char* path, std::vector<std::string> fileList = {"stale entry"})
{
    ScanDroppedFolder(path, fileList, window);
    return {fileList, Lines(window.LogText()), window.StatusText(1)};
}

// For tests that need no options of their own: a fresh window starts with the all-files option
// checked.
Scan ScanOf(const char* path)
{
    RecordingWindow window;
    return ScanWith(window, path);
}

// The folder's place depends on its first byte: "Sub" (0x53) comes between "A.jpg" (0x41) and
// "b.jpg" (0x62), while "sub" (0x73) comes after both. An order that ignored case would fail one
// of the two rounds.
TEST(ScanDroppedFolder, ListsEveryFileBeneathTheFolderInByteOrder)
{
    struct Case {
        const char* subfolder;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{"sub", {"A.jpg", "b.jpg", "sub/c.mp4"}}, Case{"Sub", {"A.jpg", "Sub/c.mp4", "b.jpg"}}}) {
        // A new directory for each round; in a shared one the second scan would find the first
        // round's subfolder as well.
        TempDir dir;
        dir.WriteFile("b.jpg", "b");
        dir.WriteFile("A.jpg", "a");
        dir.WriteFile(std::string(c.subfolder) + "/c.mp4", "c");
        std::vector<std::string> expected;
        for (const std::string& name : c.expected) {
            expected.push_back(dir.Text() + "/" + name);
        }
        const Scan scan = ScanOf(dir.Text().c_str());
        EXPECT_EQ(scan.files, expected) << c.subfolder;
        EXPECT_EQ(scan.logLines, expected) << c.subfolder;
        EXPECT_EQ(scan.count, "3");
    }
}

TEST(ScanDroppedFolder, JoinsTheLogLinesWithNoBreakAfterTheLast)
{
    TempDir dir;
    dir.WriteFile("x", "");
    dir.WriteFile("y", "");
    RecordingWindow window;
    ScanWith(window, dir.Text().c_str());
    // Compares the text as a whole, so the kind of line break is checked along with its absence at
    // the end.
    EXPECT_EQ(window.LogText(), dir.Text() + "/x\r\n" + dir.Text() + "/y");
}

TEST(ScanFolderListOnly, GivesTheListAndCountAndLeavesTheLogViewAlone)
{
    TempDir dir;
    dir.WriteFile("b.jpg", "b");
    dir.WriteFile("sub/a.mp4", "a");
    RecordingWindow window;
    // A text that the scan could not have written; finding it unchanged afterwards shows that the
    // log view was neither cleared nor filled. The count in the status bar is updated all the
    // same.
    window.SetLogText("what the log showed");
    std::vector<std::string> fileList = {"stale entry"};
    const FolderScanResult result = ScanFolderListOnly(dir.Text().c_str(), fileList, window);
    EXPECT_EQ(fileList, (std::vector<std::string>{dir.Text() + "/b.jpg", dir.Text() + "/sub/a.mp4"}));
    EXPECT_EQ(result.fileCount, 2u);
    EXPECT_EQ(window.StatusText(1), "2");
    EXPECT_EQ(window.LogText(), "what the log showed");

    // The batch tool's source is a folder: a file gives nothing (the tool refuses it before).
    EXPECT_EQ(ScanFolderListOnly((dir.Text() + "/b.jpg").c_str(), fileList, window).fileCount, 0u);
    // The list still held the two paths of the scan before, so this also shows that a path which
    // gives nothing empties the list.
    EXPECT_TRUE(fileList.empty());
}

TEST(ScanDroppedFolder, GivesAnEmptyListForAnEmptyFolderOrNothing)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "empty");
    const std::string empty = (dir.Path() / "empty").string();
    const std::string missing = (dir.Path() / "missing").string();
    // The null pointer needs the cast: a bare nullptr has a type of its own, and the type of the
    // braced list could not be deduced.
    for (const char* path : {empty.c_str(), missing.c_str(), "", static_cast<const char*>(nullptr)}) {
        RecordingWindow window;
        // Some text has to be there first, or an empty log view would not prove that the scan
        // cleared it.
        window.SetLogText("the drop prompt");
        const Scan scan = ScanWith(window, path);
        EXPECT_TRUE(scan.files.empty()) << (path ? path : "null");
        EXPECT_EQ(window.LogText(), "");
        EXPECT_EQ(scan.count, "0");
    }
}

// What a drop of several files and folders collects: every file beneath the folders and each file itself, in one
// sorted list, a path given twice listed once; a dropped file whose type is not asked for is left out.
TEST(ScanDroppedItems, CollectsDroppedFilesAsThemselvesBesideTheFoldersFiles)
{
    TempDir dir;
    const std::string root = dir.Text() + "/";
    dir.WriteFile("card/DCIM/b.jpg", "");
    dir.WriteFile("card/DCIM/a.MP4", "");
    dir.WriteFile("loose/c.jpg", "");
    dir.WriteFile("loose/notes.txt", "");
    // The link's target is never created. The link counts as a file because it does not lead to a
    // folder.
    std::filesystem::create_symlink(root + "gone", root + "loose/dangling.jpg");
    struct Case {
        const char* what;
        std::vector<std::string> items;  // relative to the folder
        bool videosOnly;
        std::vector<std::string> listed;
    };
    // "card" and "card/" name the same folder and give the same paths, so the second adds nothing.
    // In the videos row a.MP4 comes in both by itself and through its folder and is listed once;
    // it matches although its ending is in capitals.
    const Case cases[] = {
        {"one file", {"loose/c.jpg"}, false, {"loose/c.jpg"}},
        {"a link that leads nowhere, as itself", {"loose/dangling.jpg"}, false, {"loose/dangling.jpg"}},
        {"files and a folder, sorted together",
         {"loose/notes.txt", "card", "loose/c.jpg"},
         false,
         {"card/DCIM/a.MP4", "card/DCIM/b.jpg", "loose/c.jpg", "loose/notes.txt"}},
        {"a file inside a dropped folder, and the folder twice",
         {"card/DCIM/b.jpg", "card", "card/"},
         false,
         {"card/DCIM/a.MP4", "card/DCIM/b.jpg"}},
        {"videos only: a dropped picture is no video",
         {"loose/c.jpg", "card/DCIM/a.MP4", "card"},
         true,
         {"card/DCIM/a.MP4"}},
        {"a missing item adds nothing", {"missing.jpg", "loose/c.jpg"}, false, {"loose/c.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingWindow window;
        // The options add up, so "videos only" needs the all-files option switched off as well as
        // the video option on.
        window.SetChecked(Control::单选框_处理所有文件, !c.videosOnly);
        window.SetChecked(Control::单选框_只处理视频, c.videosOnly);
        std::vector<std::string> items;
        for (const std::string& item : c.items) {
            items.push_back(root + item);
        }
        std::vector<std::string> expected;
        for (const std::string& path : c.listed) {
            expected.push_back(root + path);
        }
        std::vector<std::string> fileList = {"stale entry"};
        const FolderScanResult result = ScanDroppedItems(items, fileList, window);
        EXPECT_EQ(fileList, expected);
        EXPECT_EQ(Lines(window.LogText()), expected);
        EXPECT_EQ(result.fileCount, expected.size());
        EXPECT_EQ(window.StatusText(1), std::to_string(expected.size()));
    }
}

// A name holding a control byte is listed whole, the byte written out: 0x1A would end the accumulator's text, and a
// line break would split the line. The list itself keeps the real names.
TEST(ScanDroppedFolder, ShowsEveryNameWholeWithItsControlBytesWrittenOut)
{
    TempDir dir;
    // The literal is split because a hex escape takes in as many hex digits as follow: unsplit,
    // the "b" of "b.jpg" would become part of the escape. The "d" below has the same effect.
    const std::string first = dir.WriteFile(
        "a\x1A"
        "b.jpg",
        "");
    const std::string cut = dir.WriteFile(
        "c\x1A"
        "d.jpg",
        "");
    const std::string broken = dir.WriteFile("e\nf.jpg", "");
    const std::string last = dir.WriteFile("z.jpg", "");
    RecordingWindow window;
    std::vector<std::string> fileList;
    ScanDroppedFolder(dir.Text().c_str(), fileList, window);
    // The four names begin with a, c, e and z, so the control bytes play no part in their order.
    EXPECT_EQ(fileList, (std::vector<std::string>{first, cut, broken, last}));
    // In the log each such byte becomes four characters, a backslash, an "x" and two hex digits.
    // The line feed in "e\nf.jpg" thus shows as \x0A, and four files stay four lines.
    EXPECT_EQ(Lines(window.LogText()),
              (std::vector<std::string>{dir.Text() + "/a\\x1Ab.jpg", dir.Text() + "/c\\x1Ad.jpg",
                                        dir.Text() + "/e\\x0Af.jpg", last}));
    EXPECT_EQ(window.StatusText(1), "4");
}

TEST(ScanDroppedFolder, KeepsOnlyTheSecondOfTwoDroppedFolders)
{
    TempDir dir;
    dir.WriteFile("first/1.jpg", "");
    dir.WriteFile("second/2.jpg", "");
    RecordingWindow window;
    std::vector<std::string> fileList;
    ScanDroppedFolder((dir.Text() + "/first").c_str(), fileList, window);
    // Uses the same list and window as the first scan; list, log text and count must all be
    // replaced, not added to.
    ScanDroppedFolder((dir.Text() + "/second").c_str(), fileList, window);
    EXPECT_EQ(fileList, std::vector<std::string>{dir.Text() + "/second/2.jpg"});
    EXPECT_EQ(window.LogText(), dir.Text() + "/second/2.jpg");
    EXPECT_EQ(window.StatusText(1), "1");
}

TEST(ScanDroppedFolder, ListsHiddenFilesAndFilesInHiddenFolders)
{
    TempDir dir;
    dir.WriteFile(".hidden.jpg", "");
    dir.WriteFile(".thumbnails/t.jpg", "");
    const Scan scan = ScanOf(dir.Text().c_str());
    EXPECT_EQ(scan.files, (std::vector<std::string>{dir.Text() + "/.hidden.jpg", dir.Text() + "/.thumbnails/t.jpg"}));
}

// The dropped text ends in "/", and the listed path must still have a single one between the
// folder and "a".
TEST(ScanDroppedFolder, AddsNoSecondSeparatorToAPathEndingInOne)
{
    TempDir dir;
    dir.WriteFile("a/b.jpg", "");
    const Scan scan = ScanOf((dir.Text() + "/").c_str());
    EXPECT_EQ(scan.files, std::vector<std::string>{dir.Text() + "/a/b.jpg"});
}

TEST(ScanDroppedFolder, FollowsLinksToFoldersAndSearchesEachRealFolderOnce)
{
    TempDir dir;
    dir.WriteFile("tree/a.jpg", "");
    dir.WriteFile("tree/sub/s.jpg", "");
    const std::string elsewhere = dir.WriteFile("card/DCIM/e.jpg", "");
    const std::filesystem::path tree = dir.Path() / "tree";
    // Two links lead to the same real folder. "Phone" (0x50) comes before "sub" (0x73), so e.jpg
    // is listed under "Phone", and "sub/Phone again" finds its folder already searched.
    std::filesystem::create_directory_symlink(dir.Path() / "card/DCIM", tree / "Phone");
    std::filesystem::create_directory_symlink(dir.Path() / "card/DCIM", tree / "sub/Phone again");
    std::filesystem::create_symlink(elsewhere, tree / "linked.jpg");
    std::filesystem::create_directory_symlink(tree, tree / "loop");
    // A relative target counts from the folder that holds the link, so ".." in tree/sub means
    // tree. Both this link and "loop" lead back to the folder the search began with, and neither
    // adds a file.
    std::filesystem::create_directory_symlink("..", tree / "sub/up");
    const std::string t = tree.string();
    // All the files are .jpg, so a search for pictures must give the same list as one for all
    // files. Links to folders must therefore be followed even though their names do not match the
    // pattern.
    for (const Control option : {Control::单选框_处理所有文件, Control::单选框_只处理图片}) {
        RecordingWindow window;
        // Switches the all-files option off for the pictures round, since it starts out checked.
        window.SetChecked(Control::单选框_处理所有文件, option == Control::单选框_处理所有文件);
        window.SetChecked(option, true);
        std::vector<std::string> fileList;
        const FolderScanResult result = ScanDroppedFolder(t.c_str(), fileList, window);
        // The first path to a real folder in the list's order is the one searched; a link to a file is a file.
        EXPECT_EQ(fileList,
                  (std::vector<std::string>{t + "/Phone/e.jpg", t + "/a.jpg", t + "/linked.jpg", t + "/sub/s.jpg"}));
        EXPECT_EQ(result.fileCount, 4u);
        EXPECT_TRUE(result.unreadableFolders.empty());
    }
}

TEST(ScanDroppedFolder, GivesTheFoldersItCouldNotReadAndShowsTheRestAsUsual)
{
    // The superuser may read a folder whatever its mode bits say, so with those rights neither
    // folder would be refused.
    testing::RunAsUnprivilegedUser([] {
        TempDir dir;
        dir.WriteFile("tree/a.jpg", "");
        dir.WriteFile("tree/closed/hidden.jpg", "");
        dir.WriteFile("tree/open/sub/b.jpg", "");
        dir.WriteFile("tree/open/shut/c.jpg", "");
        const std::string t = dir.Text() + "/tree";
        ASSERT_EQ(chmod((t + "/closed").c_str(), 0), 0);
        ASSERT_EQ(chmod((t + "/open/shut").c_str(), 0300), 0);  // may be entered, not listed
        // In the order of the search: "closed" is met before "open", and "shut" lies inside the
        // latter.
        const std::vector<UnreadableFolder> expected = {{t + "/closed", EACCES}, {t + "/open/shut", EACCES}};

        // Each folder is given once, also when all three file-type options search it.
        for (const bool allOptions : {false, true}) {
            SCOPED_TRACE(allOptions ? "all three options" : "all files");
            RecordingWindow window;
            window.SetChecked(Control::单选框_只处理视频, allOptions);
            window.SetChecked(Control::单选框_只处理图片, allOptions);
            std::vector<std::string> fileList;
            const FolderScanResult result = ScanDroppedFolder(t.c_str(), fileList, window);
            EXPECT_EQ(result.unreadableFolders, expected);
            // With all options on, the pictures are found by two searches and listed twice, so the
            // list is compared for the single option alone.
            if (!allOptions) {
                EXPECT_EQ(fileList, (std::vector<std::string>{t + "/a.jpg", t + "/open/sub/b.jpg"}));
                EXPECT_EQ(window.LogText(), t + "/a.jpg\r\n" + t + "/open/sub/b.jpg");
                EXPECT_EQ(window.StatusText(1), "2");
            }
        }

        // The dropped folder itself; a missing path or a file is no unreadable folder.
        RecordingWindow window;
        std::vector<std::string> fileList;
        EXPECT_EQ(ScanDroppedFolder((t + "/closed").c_str(), fileList, window).unreadableFolders,
                  (std::vector<UnreadableFolder>{{t + "/closed", EACCES}}));
        EXPECT_EQ(window.StatusText(1), "0");
        EXPECT_TRUE(ScanDroppedFolder((t + "/missing").c_str(), fileList, window).unreadableFolders.empty());
        EXPECT_TRUE(ScanDroppedFolder((t + "/a.jpg").c_str(), fileList, window).unreadableFolders.empty());
    });
}

// The pattern must match the whole name with ASCII case ignored: "b.MP4" is a video, "d.mp4.txt"
// is not.
TEST(ScanDroppedFolder, ReadsTheFileTypeOptionsInTurnAndSortsTheirFindsTogether)
{
    TempDir dir;
    dir.WriteFile("a.jpg", "");
    dir.WriteFile("b.MP4", "");
    dir.WriteFile("sub/c.mp4", "");
    dir.WriteFile("sub/d.mp4.txt", "");
    const std::string root = dir.Text() + "/";

    RecordingWindow videosOnly;
    videosOnly.SetChecked(Control::单选框_处理所有文件, false);
    videosOnly.SetChecked(Control::单选框_只处理视频, true);
    EXPECT_EQ(ScanWith(videosOnly, dir.Text().c_str()).files,
              (std::vector<std::string>{root + "b.MP4", root + "sub/c.mp4"}));

    RecordingWindow picturesAndAll;
    picturesAndAll.SetChecked(Control::单选框_只处理图片, true);
    const Scan both = ScanWith(picturesAndAll, dir.Text().c_str());
    // a.jpg is found by the pictures search and again by the all-files search. The finds of
    // different options are not merged, so four files give five entries.
    EXPECT_EQ(both.files, (std::vector<std::string>{root + "a.jpg", root + "a.jpg", root + "b.MP4", root + "sub/c.mp4",
                                                    root + "sub/d.mp4.txt"}));
    EXPECT_EQ(both.count, "5");

    // With no option checked there is no pattern to search for, so the files in the folder go
    // unlisted.
    RecordingWindow noneChecked;
    noneChecked.SetChecked(Control::单选框_处理所有文件, false);
    EXPECT_EQ(ScanWith(noneChecked, dir.Text().c_str()).count, "0");
}

TEST(FindFiles, KeepsTheListOnlyWhenRecursingAndGivesNamesAloneWithoutFullPath)
{
    TempDir dir;
    dir.WriteFile("z.jpg", "");
    dir.WriteFile("sub/y.jpg", "");

    std::vector<std::string> list = {"m earlier entry"};
    // The returned number is the length of the whole list: the earlier entry counts along with the
    // two finds.
    EXPECT_EQ(FindFiles(dir.Text(), "*.*", list, kNameOnly, kSorted, kWithSubfolders), 3u);
    EXPECT_EQ(list, (std::vector<std::string>{"m earlier entry", "y.jpg", "z.jpg"}));

    list = {"m earlier entry"};
    // Without recursion the list is emptied first, so the earlier entry goes; y.jpg in the
    // subfolder is not reached.
    EXPECT_EQ(FindFiles(dir.Text(), "*.jpg", list, kFullPath, kSorted, kThisFolderOnly), 1u);
    EXPECT_EQ(list, std::vector<std::string>{dir.Text() + "/z.jpg"});
}

// The reference order for these tests. memcmp compares bytes as unsigned, so those from 0x80 up
// follow all ASCII. When the shorter text begins the longer one, the shorter comes first: "a"
// before "ab".
bool UnsignedByteLess(const std::string& a, const std::string& b)
{
    const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order != 0 ? order < 0 : a.size() < b.size();
}

TEST(SortTexts, OrdersByUnsignedBytesWithEqualTextsSideBySide)
{
    std::vector<std::string> fixed = {"b", "é", "a", "B", "ab", "a", "0", "/", ""};
    // Holds an empty text, a duplicate and a text that begins another. "é" starts with 0xC3 in
    // UTF-8 and so belongs last.
    SortTexts(fixed);
    EXPECT_EQ(fixed, (std::vector<std::string>{"", "/", "0", "B", "a", "a", "ab", "b", "é"}));

    // The seed is fixed, so each run builds the same tables and a failing round can be repeated.
    std::mt19937 random(20240601);
    for (int round = 0; round < 50; ++round) {
        // Between 0 and 299 entries, so an empty table is possible too.
        std::vector<std::string> table(random() % 300);
        for (std::string& text : table) {
            // Few distinct bytes and short texts, so that duplicates and prefixes are common.
            text.resize(random() % 5);
            for (char& c : text) {
                // Bytes on both sides of 0x80, so that a comparison of signed values would put
                // some of them in the wrong order.
                const unsigned char bytes[] = {'A', 'a', '/', 0x5C, 0x80, 0xC3, 0xFF};
                c = static_cast<char>(bytes[random() % sizeof bytes]);
            }
        }
        std::vector<std::string> expected = table;
        std::sort(expected.begin(), expected.end(), UnsignedByteLess);
        SortTexts(table);
        EXPECT_EQ(table, expected) << "round " << round;
    }
}

// A folder's files sort by its name with the "/" after it, not by the name alone. So "a.jpg.d/a"
// comes before the file "a.jpg.d0", because "/" is 0x2F and "0" is 0x30, while "a b/a" comes
// before "a-/a" because a space is 0x20 and "-" is 0x2D.
TEST(FindFiles, ListsATrickyTreeExactlyAsASortOfTheWholeListWould)
{
    TempDir dir;
    // Names with bytes below and above "/", names that begin other names, folders and files side by side.
    for (const std::string folder : {"", "a b/", "a-/", "a./", "a.jpg.d/", "ab c/", "é/", "Z z/", "ab c/n/", "a-/-/"}) {
        for (const std::string file : {"a.jpg", "a", "a b.jpg", "ab", "é.jpg", "Z", "-x", "a.jpg.d0", "\x7F"}) {
            dir.WriteFile(folder + file, "");
        }
    }
    std::vector<std::string> expected;
    FindFiles(dir.Text(), "*.*", expected, kFullPath, kUnsorted, kWithSubfolders);
    // 10 folders with 9 files each. Stops here if a file is missing, since the comparisons below
    // would then rest on an incomplete reference.
    ASSERT_EQ(expected.size(), 90u);
    std::sort(expected.begin(), expected.end(), UnsignedByteLess);

    std::vector<std::string> list;
    FindFiles(dir.Text(), "*.*", list, kFullPath, kSorted, kWithSubfolders);
    EXPECT_EQ(list, expected);

    // What the list held before is sorted in with the new finds, a path found twice side by side.
    std::vector<std::string> earlier = {"zzz", dir.Text() + "/a.jpg", "AAA"};
    list = earlier;
    FindFiles(dir.Text(), "*.*", list, kFullPath, kSorted, kWithSubfolders);
    // The reference gets the same three extra entries, 93 in all, with the path of a.jpg now in it
    // twice.
    expected.insert(expected.end(), earlier.begin(), earlier.end());
    std::sort(expected.begin(), expected.end(), UnsignedByteLess);
    EXPECT_EQ(list, expected);
}

// Scans the same tree into a plain list and into the compact one and expects the same paths in the
// same order, along with the same count and the same unreadable folder.
TEST(ScanFolderListOnly, GivesTheCompactListTheWindowsListForATreeWithOddNames)
{
    testing::RunAsUnprivilegedUser([] {
        TempDir dir;
        // Names with bytes below and above "/", a line feed, names that begin other names, folders and files side
        // by side, hidden ones, links to folders (one back to the top), a folder that cannot be read.
        for (const std::string folder : {"", "a b/", "a-/", "a./", "a.jpg.d/", "é/", ".hidden/", "a-/-/", "closed/"}) {
            for (const std::string file :
                 {"a.jpg", "a", "b.MP4", "ab", "é.jpg", "-x", "a.jpg.d0", "line\nfeed.jpg", "\x7F", ".h.mp4"}) {
                dir.WriteFile(folder + file, "");
            }
        }
        // Neither link changes the counts: "a b" is searched before "a-", as a space sorts before
        // "-", and the top folder is where the search began.
        std::filesystem::create_directory_symlink(dir.Path() / "a b", dir.Path() / "a-/link");
        std::filesystem::create_directory_symlink(dir.Path(), dir.Path() / "a./top");
        ASSERT_EQ(chmod((dir.Text() + "/closed").c_str(), 0), 0);
        const std::string missing = dir.Text() + "/missing";

        struct Case {
            const char* what;
            std::string path;
            bool pictures;  // the pictures option checked beside all files: two searches sorted together
            bool videosOnly;
            std::size_t count;
        };
        // Of the 9 folders with 10 files each, "closed" cannot be read, which leaves 8 * 10 = 80.
        // Three names in each folder end in .jpg, so the pictures option adds 8 * 3 = 24. Two
        // match the video pattern, "b.MP4" and ".h.mp4", which makes 16.
        const Case cases[] = {
            {"all files", dir.Text(), false, false, 80},
            {"a separator at the end", dir.Text() + "/", false, false, 80},
            {"all files and pictures", dir.Text(), true, false, 80 + 24},
            {"videos only", dir.Text(), false, true, 16},
            {"a missing folder", missing, false, false, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Both windows get their options from here, so that the two scans search for the same
            // patterns.
            auto checkOptions = [&c](RecordingWindow& window) {
                window.SetChecked(Control::单选框_处理所有文件, !c.videosOnly);
                window.SetChecked(Control::单选框_只处理视频, c.videosOnly);
                window.SetChecked(Control::单选框_只处理图片, c.pictures);
            };
            RecordingWindow windowsWindow;
            checkOptions(windowsWindow);
            std::vector<std::string> expected = {"stale entry"};
            const FolderScanResult expectedResult = ScanDroppedFolder(c.path.c_str(), expected, windowsWindow);
            EXPECT_EQ(expected.size(), c.count);

            RecordingWindow toolsWindow;
            checkOptions(toolsWindow);
            PathList compact;
            // The compact list gets a leftover entry too, given as folder text and name; it must
            // be gone after the scan.
            compact.Append("/stale/", "entry");
            // This overload takes no window; the window's part ends with giving the patterns.
            const FolderScanResult result =
                ScanFolderListOnly(c.path.c_str(), compact, CheckedFileTypePatterns(toolsWindow));
            std::vector<std::string> listed;
            for (std::size_t i = 0; i < compact.size(); ++i) {
                listed.push_back(compact.At(i));
            }
            EXPECT_EQ(listed, expected);
            EXPECT_EQ(result.fileCount, expectedResult.fileCount);
            EXPECT_EQ(result.unreadableFolders, expectedResult.unreadableFolders);
            // The closed folder is reported once even when two options search the tree; a missing
            // folder is not reported at all.
            EXPECT_EQ(result.unreadableFolders.size(), c.count > 0 ? 1u : 0u);  // the closed folder
        }
    });
}

TEST(ScanDroppedFolder, HandlesPendingEventsWhileItSearches)
{
    TempDir dir;
    for (int i = 0; i < 20; ++i) {
        dir.WriteFile("f" + std::to_string(i) + "/x.jpg", "");
    }
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are variables declared before it.
    int argc = 1;
    char name[] = "folder_scan_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    int handled = 0;
    // The queued connection puts the call into the event queue; a direct one would run at once.
    // Nothing here runs an event loop, so the counter can rise only if the scan pumps events.
    QMetaObject::invokeMethod(
        &app, [&handled] { ++handled; }, Qt::QueuedConnection);
    // With no interval to wait for, even a scan of 20 tiny folders, which may well end within the
    // usual 10 ms, gets to pump.
    SetPumpInterval(std::chrono::milliseconds(0));
    InstallQtMessagePump();
    const Scan scan = ScanOf(dir.Text().c_str());
    // Pump and interval are set through free functions and would stay in force for later tests.
    // The Qt pump is taken out while the application object still exists, and the interval goes
    // back to its default.
    SetMessagePump(nullptr);
    SetPumpInterval(std::chrono::milliseconds(10));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(scan.count, "20");
}

}  // namespace
}  // namespace quorrin
