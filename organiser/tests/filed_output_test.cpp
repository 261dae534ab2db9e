#include "organiser/filed_output.h"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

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
        {"/p/Pictures/19/05/19190504_130211_C038B450.JPG", "/p/Pictures", false},
        {"/p/Pictures/2019/5/20190504_130211_C038B450.JPG", "/p/Pictures", false},

        // Not beneath the save folder at all.
        {"/p/lib/Sorted2/2019/05/20190504_130211_C038B450.JPG", "/p/lib/Sorted", false},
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
// checksum (the copy's is of its source's name), numbered or not, the same extension.
TEST(IsFiledAs, KnowsACopyByTheTargetItsOwnDateAndModelGive)
{
    const auto own = [](const std::string& path, const char* date, const char* model) {
        return ChooseTarget(path, {date, model, "", ""}, "/p/Sorted", 1);
    };
    const char* blank = "    :  :     :  :  ";  // files into "-  -/" (its blank month piece is left out)
    struct Case {
        const char* what;
        std::string path;
        const char* date;
        bool filedAs;
    };
    const Case cases[] = {
        {"filed under a blank date", "/p/Sorted/-  -/__________Cam_C038B450.JPG", blank, true},
        {"numbered", "/p/Sorted/-  -/__________Cam_C038B450_2.JPG", blank, true},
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFiledAs(c.path, own(c.path, c.date, "Cam")), c.filedAs) << c.what;
    }
    // Another model, or none.
    const std::string path = "/p/Sorted/2019/05/20190504_130211_Cam_C038B450.JPG";
    EXPECT_FALSE(IsFiledAs(path, own(path, "2019:05:04 13:02:11", "Other")));
    EXPECT_FALSE(IsFiledAs(path, own(path, "2019:05:04 13:02:11", "")));
    // A refused target is no one's.
    EXPECT_FALSE(IsFiledAs(path, ChooseTarget(path, {"2019:05:04 13:02:11", "Cam", "", ""}, "", 1)));
}

}  // namespace
}  // namespace quorrin
