#include "organiser/filed_name.h"

#include "organiser/filing_decision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrin {
namespace {

// The name scheme builds names (ChooseTarget's pieces, the placement's numbers) and recognises them (the organiser's
// own copies, the placements that may meet) in one place: every name a well-formed date gives, numbered or not, with
// month folders or without, is known as filed output and as filed as its own target, and shares its target's key.
TEST(FiledName, EveryNameChooseTargetGivesIsKnownAsTheOrganisersOwn)
{
    struct Source {
        const char* path;
        FileFacts facts;
    };
    const auto picture = [](std::string date, std::string model) { return FileFacts{date, model, {}, {}}; };
    const auto fileTimes = [](std::string creation, std::string lastWrite) {
        return FileFacts{{}, {}, creation, lastWrite};
    };
    const Source sources[] = {
        {"/DCIM/IMG_0001.JPG", picture("2019:05:04 13:02:11", "Canon EOS 40D")},
        {"/DCIM/IMG_0001.JPG", picture("2019:05:04 13:02:11", "")},
        {"/DCIM/IMG_0001.JPG", picture("2019:05:04 13:02:11", "EOS_5D Mk.II")},  // "_" and "." in the model
        {"/DCIM/IMG_0001.JPG", picture("2019:05:04 13:02:11", "Alpha <7>, Mk#2")},
        {"/DCIM/IMG_0001.JPG", picture("2019:05:04 13:02:11", std::string(300, 'x'))},       // cut to fit
        {"/DCIM/IMG_0001.JPG", picture("2019:05:04 13:02:11", "\xE5\xB0\xBC\xE5\xBA\xB7")},  // not ASCII
        {"/DCIM/VID_0007.mp4", fileTimes("2020-03-01 09:15:00", "2020-02-28 18:40:05")},     // a checksum of 7 digits
        {"/DCIM/clip", fileTimes("2020-03-01 09:15:00", "2020-03-01 09:15:00")},             // no extension
        {"/DCIM/clip.", fileTimes("2020-03-01 09:15:00", "2020-03-01 09:15:00")},            // an empty one
        {"/DCIM/a.b.tar.gz", picture("2001:12:31 23:59:59", "Cam")},
        {"/DCIM/IMG_0001.JPG", {"", "Cam", "", "", "2021-07-14 11:30:05", "iPhone 12"}},  // a video's own date
    };
    for (const Source& source : sources) {
        for (const bool monthFolders : {true, false}) {
            const FilingTarget target = ChooseTarget(source.path, source.facts, {"/p/Pictures", monthFolders});
            ASSERT_EQ(target.refusal, Refusal::None) << source.path;
            for (const long number : {1, 2, 17}) {
                const std::string path = target.folder + FiledName(target.stem, number, target.extension);
                SCOPED_TRACE(path);
                EXPECT_EQ(number == 1, path == target.Path());
                EXPECT_TRUE(IsFiledOutput(path, "/p/Pictures"));
                // Examined later, the copy has the source's date and model: its own target tells it. (Not where the
                // model was cut to fit: it is cut by the length of its own name's checksum, which a copy's name may
                // have one digit more or less of. Such a copy is known by its name above, unless its date is one a
                // name cannot be read by.)
                if (source.facts.model.size() < 200) {
                    EXPECT_TRUE(IsFiledAs(path, ChooseTarget(path, source.facts, {"/p/Pictures", monthFolders})));
                }
                FilingTarget numbered = target;
                numbered.stem = FiledName(target.stem, number, "");
                EXPECT_EQ(PlacementGroupKey(numbered), PlacementGroupKey(target));
                // Not in the save folder: in a sibling whose name begins with the save folder's ("Pictures2",
                // "Pictures_2019/05/..."), or below a save folder whose name the real folder's merely begins with.
                EXPECT_FALSE(IsFiledOutput("/p/Pictures2" + path.substr(11), "/p/Pictures"));
                EXPECT_FALSE(IsFiledOutput("/p/Pictures_" + path.substr(12), "/p/Pictures"));
                EXPECT_FALSE(IsFiledOutput(path, "/p/Picture"));
            }
            // A checksum with a leading zero is none the organiser writes.
            const std::string checksum = target.stem.substr(target.stem.rfind('_') + 1);
            std::string zeroed = target.folder + target.stem;
            zeroed.insert(zeroed.size() - checksum.size(), "0");
            EXPECT_FALSE(
                IsFiledOutput(zeroed + (target.extension.empty() ? "" : "." + target.extension), "/p/Pictures"))
                << zeroed;
        }
    }
}

TEST(IsFiledOutput, TellsTheOrganisersOwnCopiesInTheSaveFolderFromEveryOtherFile)
{
    struct Case {
        const char* path;
        const char* saveFolder;
        bool filedOutput;
    };
    const Case cases[] = {
        // Where the copies go, with the names they get.
        {"/p/Pictures/2019/05/20190504_130211_Canon EOS 40D_C038B450.JPG", "/p/Pictures", true},
        {"/p/Pictures/2019/20190504_130211_Canon EOS 40D_C038B450.JPG", "/p/Pictures", true},
        {"/p/Pictures/2020/02/20200228_184005_B90AFBD.mp4", "/p/Pictures", true},
        {"/p/Pictures/2019/05/20190504_130211_Cam_C038B450_2.JPG", "/p/Pictures", true},
        {"/p/Pictures/2019/05/20190504_130211_Cam_C038B450_17.JPG", "/p/Pictures", true},
        {"/p/Pictures/2019/05/20190504_130211_0.JPG", "/p/Pictures", true},           // a checksum of 0
        {"/p/Pictures/2019/05/20190504_130211_Cam_C038B450", "/p/Pictures", true},    // no extension
        {"/p/Pictures/2019/05/20190504_130211_Mk.II_C038B450", "/p/Pictures", true},  // "." in the model
        {"/p/Pictures/2019/05/20190504_130211_EOS_5D_Mk.II_C038B450.JPG", "/p/Pictures",
         true},  // "_" and "." in the model
        {"/p/Pictures/2019/05/20190504_130211_C038B450.JPG", "/p/Pictures/", true},
        {"/p/Pictures/2019/05/20190504_130211_C038B450.JPG", "/p/Pictures//", true},
        {"/2019/05/20190504_130211_C038B450.JPG", "/", true},
        {"lib/Sorted/2019/05/20190504_130211_C038B450.JPG", "lib/Sorted", true},
        // A shot's members: extensions with dots of their own, numbered together.
        {"/p/Pictures/2008/05/20080530_155601_Canon_84EA5B20.CR2.xmp", "/p/Pictures", true},
        {"/p/Pictures/2008/05/20080530_155601_Canon_84EA5B20_2.CR2.xmp", "/p/Pictures", true},

        // The user's own files, also in the year and month folders: filed.
        {"/p/Pictures/Import/IMG_0001.JPG", "/p/Pictures", false},
        {"/p/Pictures/IMG_0001.JPG", "/p/Pictures", false},
        {"/p/Pictures/20190504_130211_C038B450.JPG", "/p/Pictures", false},  // directly in the save folder
        {"/p/Pictures/2019/beach.jpg", "/p/Pictures", false},
        {"/p/Pictures/2019/IMG_20190504_1234.jpg", "/p/Pictures", false},
        {"/p/Pictures/2019/05/beach_C038B450.jpg", "/p/Pictures", false},
        {"/p/Pictures/Import/2019/05/20190504_130211_C038B450.JPG", "/p/Pictures", false},  // too deep
        {"/p/Pictures/2019/05/x/20190504_130211_C038B450.JPG", "/p/Pictures", false},

        // Names close to the organiser's but not its own.
        {"/p/Pictures/2019/05/20180504_130211_C038B450.JPG", "/p/Pictures", false},  // another year than its folder
        {"/p/Pictures/2019/05/20190604_130211_C038B450.JPG", "/p/Pictures", false},  // another month
        {"/p/Pictures/2019/20180504_130211_C038B450.JPG", "/p/Pictures", false},
        {"/p/Pictures/2019/05/20190504_1302_C038B450.JPG", "/p/Pictures", false},
        {"/p/Pictures/2019/05/2019050x_130211_C038B450.JPG", "/p/Pictures", false},
        {"/p/Pictures/2019/05/20190504_130211_c038b450.JPG", "/p/Pictures", false},   // lower case
        {"/p/Pictures/2019/05/20190504_130211_0C038B45.JPG", "/p/Pictures", false},   // a leading zero
        {"/p/Pictures/2019/05/20190504_130211_1C038B450.JPG", "/p/Pictures", false},  // nine digits
        {"/p/Pictures/2019/05/20190504_130211_Cam_.JPG", "/p/Pictures", false},
        {"/p/Pictures/2019/05/20190504_130211_.JPG", "/p/Pictures", false},
        {"/p/Pictures/2019/05/20190504_130211_", "/p/Pictures", false},
        {"/p/Pictures/2019/05/20190504_130211_Cam_holiday_02.JPG", "/p/Pictures", false},
        {"/p/Pictures/2019/05/20190504_130211_Cam_holiday.C038B450.JPG", "/p/Pictures", false},
        {"/p/Pictures/19/05/19190504_130211_C038B450.JPG", "/p/Pictures", false},
        {"/p/Pictures/2019/5/20190504_130211_C038B450.JPG", "/p/Pictures", false},

        // Not beneath the save folder at all.
        {"/p/lib/Sorted2/2019/05/20190504_130211_C038B450.JPG", "/p/lib/Sorted", false},
        {"/p/Pictures_2019/05/20190504_130211_C038B450.JPG", "/p/Pictures", false},  // a sibling, not a year folder
        {"/p/lib/Sorted/2019/05/20190504_130211_C038B450.JPG", "/p/lib/Sorted2", false},
        {"/q/Pictures/2019/05/20190504_130211_C038B450.JPG", "/p/Pictures", false},
        {"/p/Pictures/2019/05/20190504_130211_C038B450.JPG", "", false},
        {"/p/Pictures", "/p/Pictures", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFiledOutput(c.path, c.saveFolder), c.filedOutput) << c.path << " in " << c.saveFolder;
    }
}

// A file in the save folder is told by the target its own facts give it: the same folder, the same stem but for the
// checksum (the copy's is of its source's name), numbered or not, the same extension. Copies that earlier versions
// filed under a blank date ("-  -/", its blank month piece left out; or as it was, "-  -/  /") are known too.
TEST(IsFiledCopy, KnowsACopyByTheTargetItsOwnDateAndModelGive)
{
    const FilingLayout layout{"/p/Sorted", true};
    const auto filedCopy = [&](const std::string& path, const char* date, const char* model) {
        const FileFacts facts{date, model, "", ""};
        return IsFiledCopy(path, facts, ChooseTarget(path, facts, layout), layout);
    };
    const char* blank = "    :  :     :  :  ";
    struct Case {
        const char* what;
        std::string path;
        const char* date;
        bool filedAs;
    };
    const Case cases[] = {
        {"filed under a blank date", "/p/Sorted/-  -/__________Cam_C038B450.JPG", blank, true},
        {"numbered", "/p/Sorted/-  -/__________Cam_C038B450_2.JPG", blank, true},
        {"as the blank date was", "/p/Sorted/-  -/  /__________Cam_C038B450.JPG", blank, true},
        {"a well-formed date too", "/p/Sorted/2019/05/20190504_130211_Cam_C038B450.JPG", "2019:05:04 13:02:11", true},
        {"any checksum", "/p/Sorted/2019/05/20190504_130211_Cam_E2D5C5A9.JPG", "2019:05:04 13:02:11", true},
        {"another date than its own", "/p/Sorted/2019/05/20190504_130211_Cam_C038B450.JPG", "2019:05:04 13:02:12",
         false},
        {"in another folder than its own", "/p/Sorted/2019/06/20190504_130211_Cam_C038B450.JPG", "2019:05:04 13:02:11",
         false},
        {"deeper", "/p/Sorted/2019/05/x/20190504_130211_Cam_C038B450.JPG", "2019:05:04 13:02:11", false},
        {"no checksum", "/p/Sorted/-  -/__________Cam_holiday.JPG", blank, false},
        {"no numbered name", "/p/Sorted/-  -/__________Cam_C038B450_1.JPG", blank, false},
        {"the user's own file there", "/p/Sorted/-  -/IMG_0001.JPG", blank, false},
        {"a blank date is no other date", "/p/Sorted/2019/05/20190504_130211_Cam_C038B450.JPG", blank, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filedCopy(c.path, c.date, "Cam"), c.filedAs) << c.what;
    }
    // Another model, or none.
    const std::string path = "/p/Sorted/2019/05/20190504_130211_Cam_C038B450.JPG";
    EXPECT_FALSE(filedCopy(path, "2019:05:04 13:02:11", "Other"));
    EXPECT_FALSE(filedCopy(path, "2019:05:04 13:02:11", ""));
    // A refused target is no one's.
    EXPECT_FALSE(IsFiledAs(path, ChooseTarget(path, {"2019:05:04 13:02:11", "Cam", "", ""}, {"", true})));
}

FilingTarget Target(std::string folder, std::string stem, std::string extension)
{
    FilingTarget target;
    target.folder = std::move(folder);
    target.stem = std::move(stem);
    target.extension = std::move(extension);
    return target;
}

// Every name that two targets' placements may try (the stem, then stem_2, stem_3, ...) that the target's file system
// may take for one name gives them one key.
TEST(PlacementGroupKey, IsOneForEveryTwoTargetsWhoseNamesMayMeet)
{
    // Models that hold "_" and digits, and checksums of digits alone: numbered names of one stem that are stems of
    // others.
    std::vector<FilingTarget> targets;
    for (const char* model : {"", "M_", "M_1_", "M_12_", "M_2_", "1_"}) {
        for (const char* checksum : {"1", "2", "12", "AB", "1_2"}) {
            targets.push_back(Target("/s/2019/05/", std::string("20190504_130211_") + model + checksum, "JPG"));
        }
    }
    int meetings = 0;
    for (const FilingTarget& a : targets) {
        for (const FilingTarget& b : targets) {
            for (int n = 1; n <= 3; ++n) {
                for (int m = 1; m <= 3; ++m) {
                    const auto name = [](const FilingTarget& t, int k) {
                        return t.stem + (k > 1 ? "_" + std::to_string(k) : std::string());
                    };
                    if (name(a, n) == name(b, m)) {
                        ++meetings;
                        EXPECT_EQ(PlacementGroupKey(a), PlacementGroupKey(b)) << a.stem << " and " << b.stem;
                    }
                }
            }
        }
    }
    EXPECT_GT(meetings, static_cast<int>(targets.size() * 3));  // more than each name with itself

    struct Case {
        const char* what;
        FilingTarget a;
        FilingTarget b;
    };
    const Case sameOnACaseBlindFileSystem[] = {
        {"the case of the extension", Target("/s/2019/05/", "20190504_130211_Cam_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_Cam_AB", "jpg")},
        {"the case of the model", Target("/s/2019/05/", "20190504_130211_Canon_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_CANON_AB", "JPG")},
        {"the case of a folder", Target("/s/Ab/05/", "Ab_AB", "JPG"), Target("/s/aB/05/", "Ab_AB", "JPG")},
        {"an accented capital", Target("/s/2019/05/", "20190504_130211_\xC3\x89t\xC3\xA9_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_\xC3\xA9t\xC3\xA9_AB", "JPG")},
        {"an accent composed or following its letter", Target("/s/2019/05/", "20190504_130211_Caf\xC3\xA9_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_Cafe\xCC\x81_AB", "JPG")},
        {"a numbered name in another case", Target("/s/2019/05/", "20190504_130211_cam_AB_2", "JPG"),
         Target("/s/2019/05/", "20190504_130211_Cam_AB", "jpg")},
        {"the Kelvin sign and K",
         Target("/s/2019/05/",
                "20190504_130211_\xE2\x84\xAA"
                "1_AB",
                "JPG"),
         Target("/s/2019/05/", "20190504_130211_K1_AB", "JPG")},
        {"sharp s and ss",
         Target("/s/2019/05/",
                "20190504_130211_Stra\xC3\x9F"
                "e_AB",
                "JPG"),
         Target("/s/2019/05/", "20190504_130211_STRASSE_AB", "JPG")},
        {"long s and s", Target("/s/2019/05/", "20190504_130211_\xC5\xBFony_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_Sony_AB", "JPG")},
        {"dotless i and I", Target("/s/2019/05/", "20190504_130211_N\xC4\xB1kon_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_NIKON_AB", "JPG")},
        {"a ligature and its letters", Target("/s/2019/05/", "20190504_130211_\xEF\xAC\x81ne_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_FINE_AB", "JPG")},
        {"an accent on a letter that is left out", Target("/s/2019/05/", "20190504_130211_es\xCC\x81_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_e\xC5\x9B_AB", "JPG")},
    };
    // The members of a shot share a stem and differ in their extensions: they are placed one after the other.
    const Case oneShot[] = {
        {"other extensions", Target("/s/2019/05/", "20190504_130211_Cam_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_Cam_AB", "CR2.xmp")},
        {"an extension or none", Target("/s/2019/05/", "20190504_130211_Cam_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_Cam_AB.JPG", "")},
    };
    for (const Case& c : oneShot) {
        EXPECT_EQ(PlacementGroupKey(c.a), PlacementGroupKey(c.b)) << c.what;
    }
    for (const Case& c : sameOnACaseBlindFileSystem) {
        EXPECT_EQ(PlacementGroupKey(c.a), PlacementGroupKey(c.b)) << c.what;
    }
    const Case neverMeet[] = {
        {"other checksums", Target("/s/2019/05/", "20190504_130211_Cam_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130211_Cam_AC", "JPG")},
        {"other folders", Target("/s/2019/05/", "20190504_130211_Cam_AB", "JPG"),
         Target("/s/2019/06/", "20190504_130211_Cam_AB", "JPG")},
        {"other seconds", Target("/s/2019/05/", "20190504_130211_Cam_AB", "JPG"),
         Target("/s/2019/05/", "20190504_130212_Cam_AB", "JPG")},
    };
    for (const Case& c : neverMeet) {
        EXPECT_NE(PlacementGroupKey(c.a), PlacementGroupKey(c.b)) << c.what;
    }
}

}  // namespace
}  // namespace quorrin
