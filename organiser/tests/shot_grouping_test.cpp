// Which files form a shot, and which member dates and names it, as texts: no test here reads or writes a file.
#include "organiser/shot_grouping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace quorrin {
namespace {

// A name that forms no shot yields an empty base and an empty extension, so both functions must
// agree on every row.
TEST(ShotBaseOf, SplitsANameAtItsFirstDotWhereExtensionsFollow)
{
    struct Case {
        const char* name;
        const char* base;
        const char* extension;
    };
    // Everything after the first dot is kept as one extension, which gives IMG_0001.CR2.xmp the
    // same base as the RAW file it belongs to. A first dot alone is not enough: otherwise
    // 2019.05.04 party.jpg and 2019.05.04.jpg would both get the base 2019 and be taken for one
    // shot.
    const std::vector<Case> cases = {
        {"IMG_0001.JPG", "IMG_0001", "JPG"},
        {"IMG_0001.CR2.xmp", "IMG_0001", "CR2.xmp"},
        {"IMG_0001.JPG.json", "IMG_0001", "JPG.json"},
        {"clip 7.m2ts", "clip 7", "m2ts"},
        {"DSC_0001.3gp", "DSC_0001", "3gp"},
        {"Ürlaub.jpeg", "Ürlaub", "jpeg"},
        // No shot: no dot, a dot first, or what follows the first dot is no extension.
        {"IMG_0001", "", ""},
        {".IMG_0001.JPG", "", ""},
        {"IMG_0001.", "", ""},
        {"IMG_0001..JPG", "", ""},
        {"IMG_0001.JPG.", "", ""},
        {"2019.05.04 party.jpg", "", ""},
        {"2019.05.04.jpg", "", ""},
        {"photo.edited.jpg", "", ""},
        {"IMG_0001.jp g", "", ""},
        {"IMG_0001.jpgé", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShotBaseOf(c.name), c.base);
        EXPECT_EQ(ShotExtensionOf(c.name), c.extension);
    }
}

// Being sorted does not put a shot's files side by side: img_0001.aae at 13 belongs with 0 to 3,
// but other names and a subfolder's file lie between them.
TEST(FindShotCandidates, GroupsAFoldersFilesThatShareANameButForTheirExtensions)
{
    // A sorted list, as a scan gives it.
    const std::vector<std::string> list = {
        "/card/DCIM/100CANON/IMG_0001.CR2",        // 0
        "/card/DCIM/100CANON/IMG_0001.CR2.xmp",    // 1
        "/card/DCIM/100CANON/IMG_0001.JPG",        // 2
        "/card/DCIM/100CANON/IMG_0001.xmp",        // 3
        "/card/DCIM/100CANON/IMG_0002.JPG",        // 4: alone
        "/card/DCIM/100CANON/IMG_0003.JPG",        // 5: its pair is not filed (the list says so)
        "/card/DCIM/100CANON/IMG_0003.RAF",        // 6
        "/card/DCIM/100CANON/IMG_0004.JPG",        // 7: meets img_0004.jpg on one name
        "/card/DCIM/100CANON/IMG_0004.NEF",        // 8
        "/card/DCIM/100CANON/IMG_00041.JPG",       // 9: another name
        "/card/DCIM/100CANON/MVI_0005.AVI",        // 10
        "/card/DCIM/100CANON/MVI_0005.THM",        // 11
        "/card/DCIM/100CANON/sub/IMG_0001.JPG",    // 12: another folder
        "/card/DCIM/100CANON/img_0001.aae",        // 13: the same name but for case
        "/card/DCIM/100CANON/img_0004.jpg",        // 14
        "/card/DCIM/101APPLE/2019.05.04 a.jpg",    // 15: no extensions after the first dot
        "/card/DCIM/101APPLE/2019.05.05 b.jpg",    // 16
        "/card/DCIM/101APPLE/IMG_0001",            // 17: no dot
        "/card/DCIM/101APPLE/IMG_0001.HEIC",       // 18
        "/card/DCIM/101APPLE/IMG_0001.MOV",        // 19
        "/card/DCIM/101APPLE/._IMG_0001.HEIC",     // 20
        "/card/DCIM/101APPLE/.IMG_0001.HEIC.xmp",  // 21
        "/card/IMG_0001.JPG",                      // 22: another folder
    };
    const std::set<std::size_t> notFiled = {6};
    // The callback fills in the path for an index and returns whether that file is to be filed; a
    // false keeps it out of every group. With 6 left out, 5 has no partner and forms no group
    // either.
    const auto groups = FindShotCandidates(list.size(), [&](std::size_t index, std::string& path) {
        path = list.at(index);
        return !notFiled.contains(index);
    });
    // Groups hold indices into the list. 7, 8 and 14 are missing as a whole: IMG_0004.JPG and
    // img_0004.jpg are equal but for case, and that drops the NEF beside them too. 20 and 21 start
    // with a dot, so they do not join 18 and 19.
    const std::vector<std::vector<std::size_t>> expected = {{0, 1, 2, 3, 13}, {10, 11}, {18, 19}};
    EXPECT_EQ(groups, expected);
}

TEST(FindShotCandidates, KeepsEveryGroupApartInAListOfManyFolders)
{
    // Many keys, so that their hashes are sorted far from the list's order; each folder holds two pairs.
    std::vector<std::string> list;
    for (int folder = 0; folder < 500; ++folder) {
        for (const char* name : {"IMG_1.CR2", "IMG_1.JPG", "IMG_2.CR2", "IMG_2.JPG", "IMG_3.JPG"}) {
            list.push_back("/card/" + std::to_string(folder) + "/" + name);
        }
    }
    // Sorted as text, so folder 10 comes before folder 2. The indices in the groups refer to this
    // order.
    std::sort(list.begin(), list.end());
    const auto groups = FindShotCandidates(list.size(), [&](std::size_t index, std::string& path) {
        path = list[index];
        return true;
    });
    // 500 folders with two pairs each; IMG_3.JPG is alone in its folder and adds none.
    ASSERT_EQ(groups.size(), 1000u);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // An ASSERT, as the lines below read both members and must not run on a shorter group.
        ASSERT_EQ(groups[i].size(), 2u);
        const std::string& first = list[groups[i][0]];
        // Swapping the last three letters of the whole path checks folder and base at once:
        // /card/7/IMG_1.CR2 must be paired with /card/7/IMG_1.JPG.
        EXPECT_EQ(list[groups[i][1]], first.substr(0, first.size() - 3) + "JPG");
        EXPECT_TRUE(first.ends_with(".CR2"));
        // Groups come in the order of their first members, whatever order the hashes had. The
        // strict comparison also catches a group returned twice.
        if (i > 0) {
            EXPECT_LT(groups[i - 1][0], groups[i][0]);
        }
    }
}

TEST(ChooseShot, DatesAShotByItsBestMemberAndKeepsApartWhatWasTakenApart)
{
    struct Case {
        const char* what;
        // Each member lists its name, EXIF date, video date and file times, in that order.
        std::vector<ShotMemberFacts> members;
        bool together;
        // An index into members. It and dateKind are left out in the rows that form no shot, where
        // they are not compared.
        std::size_t best = 0;
        ShotDateKind dateKind = ShotDateKind::Exif;
    };
    const char* morning = "2008-05-30 09:00:00";
    const char* later = "2024-03-01 10:00:00";
    // The kind of date ranks before its value: EXIF, then video, then file times. GX01.THM has
    // file times in 2008, yet the MP4's video date of 2021 wins. Within a kind the earliest date
    // wins, and on a tie the first member. Only dates of one kind are held against each other:
    // MVI_5 stays together though its video date is eight seconds after the thumbnail's EXIF date.
    // The limit of three seconds covers the whole spread, so 13:02:11, :13 and :15 are apart at
    // four seconds, though neighbours differ by two.
    const std::vector<Case> cases = {
        {"RAW and JPEG of one date: the first of the list",
         {{"IMG_1.CR2", "2008-05-30 15:56:01", "", ""}, {"IMG_1.JPG", "2008-05-30 15:56:01", "", ""}},
         true,
         0},
        {"a sidecar goes by the picture's date",
         {{"IMG_2.JPG", "2008-05-30 15:56:01", "", ""}, {"IMG_2.xmp", "", "", later}},
         true,
         0},
        {"the picture wins though a sidecar's file times are earlier",
         {{"IMG_2.JPG", "2008-05-30 15:56:01", "", ""}, {"IMG_2.aae", "", "", "2001-01-01 00:00:00"}},
         true,
         0},
        {"dates up to three seconds apart: the earliest",
         {{"IMG_3.CR2", "2008-05-30 15:56:03", "", ""}, {"IMG_3.JPG", "2008-05-30 15:56:00", "", ""}},
         true,
         1},
        {"across midnight",
         {{"IMG_3.CR2", "2008-05-31 00:00:01", "", ""}, {"IMG_3.JPG", "2008-05-30 23:59:59", "", ""}},
         true,
         1},
        {"a clip by its thumbnail's EXIF date, though the clip has a date of its own",
         {{"MVI_5.AVI", "", "2008-05-30 15:56:09", ""}, {"MVI_5.THM", "2008-05-30 15:56:01", "", ""}},
         true,
         1},
        {"a Live Photo: the photo's EXIF date",
         {{"IMG_6.HEIC", "2016-09-28 18:18:05", "", ""},
          {"IMG_6.MOV", "", "2016-09-28 18:18:04", ""},
          {"IMG_6.aae", "", "", later}},
         true,
         0},
        {"no EXIF date: the earliest video date",
         {{"GX01.LRV", "", "2021-07-14 11:30:06", ""},
          {"GX01.MP4", "", "2021-07-14 11:30:05", ""},
          {"GX01.THM", "", "", morning}},
         true,
         1,
         ShotDateKind::Video},
        {"no dates: the earliest file times",
         {{"IMG_7.CR2", "", "", later}, {"IMG_7.JPG", "", "", morning}, {"IMG_7.xmp", "", "", later}},
         true,
         1,
         ShotDateKind::FileTimes},
        {"file times on one second: the first",
         {{"IMG_7.CR2", "", "", morning}, {"IMG_7.JPG", "", "", morning}},
         true,
         0,
         ShotDateKind::FileTimes},
        {"unknown file times count only where no member's are known",
         {{"IMG_8.CR2", "", "", ""}, {"IMG_8.JPG", "", "", later}},
         true,
         1,
         ShotDateKind::FileTimes},
        {"no member's file times known",
         {{"IMG_8.CR2", "", "", ""}, {"IMG_8.JPG", "", "", ""}},
         true,
         0,
         ShotDateKind::FileTimes},
        // No shot: every member is filed by itself.
        {"a file alone", {{"IMG_9.JPG", "2008-05-30 15:56:01", "", ""}}, false},
        {"two cameras' IMG_0001, years apart",
         {{"IMG_0001.JPG", "2008-05-30 15:56:01", "", ""},
          {"IMG_0001.xmp", "", "", later},
          {"img_0001.jpeg", "2015-07-16 15:38:54", "", ""}},
         false},
        {"ben.jpg and ben.jpeg, four seconds apart",
         {{"ben.jpeg", "2019-05-04 13:02:15", "", ""}, {"ben.jpg", "2019-05-04 13:02:11", "", ""}},
         false},
        {"three members spread over more than three seconds, each pair closer",
         {{"IMG_4.CR2", "2019-05-04 13:02:11", "", ""},
          {"IMG_4.HEIC", "2019-05-04 13:02:13", "", ""},
          {"IMG_4.JPG", "2019-05-04 13:02:15", "", ""}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShotChoice choice = ChooseShot(c.members);
        EXPECT_EQ(choice.together, c.together);
        // For members kept apart, the test asks nothing of best and dateKind, so callers should
        // look at together first.
        if (c.together) {
            EXPECT_EQ(choice.best, c.best);
            EXPECT_EQ(choice.dateKind, c.dateKind);
        }
    }
}

}  // namespace
}  // namespace quorrin
