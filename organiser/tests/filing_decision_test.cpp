// The naming rules, as texts: no test here reads or writes a file.
#include "organiser/filing_decision.h"

#include "text/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrin {
namespace {

FileFacts Facts(std::string dateTaken, std::string model, std::string creation = {}, std::string lastWrite = {})
{
    return {std::move(dateTaken), std::move(model), std::move(creation), std::move(lastWrite)};
}

TEST(ChooseTarget, NamesEachFileAsTheDateModelChecksumAndOptionRulesMakeIt)
{
    struct Case {
        const char* what;
        const char* source;
        FileFacts facts;
        std::int32_t monthFolders;
        std::string path;  // relative to /save
        Refusal refusal = Refusal::None;
    };
    // The file times of the rows whose picture gives no date: the creation day is the earlier one.
    const std::string created = "2018-11-05 07:08:09";
    const std::string written = "2018-11-06 10:00:00";
    const std::vector<Case> cases = {
        {"a picture's date and model", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", "Alpha <7>, Mk#2"), 1,
         "2019/05/20190504_130211_Alpha 7 Mk2_C038B450.JPG"},
        {"a video by its earlier file day, into a year folder", "/Clips/VID_0007.mp4",
         Facts("", "", "2020-03-01 09:15:00", "2020-02-28 18:40:05"), 0, "2020/20200228_184005_B90AFBD.mp4"},
        {"the same day: the creation time, though later in the day", "/DCIM/clip.mp4",
         Facts("", "", "2021-07-09 23:00:00", "2021-07-09 08:00:00"), 1, "2021/07/20210709_230000_AF10EDC0.mp4"},
        {"created on an earlier day", "/DCIM/clip.mp4", Facts("", "", "2019-01-01 10:00:00", "2019-01-02 09:00:00"), 1,
         "2019/01/20190101_100000_AF10EDC0.mp4"},
        {"written on an earlier day", "/DCIM/clip.mp4", Facts("", "", "2020-03-01 09:15:00", "2020-02-28 18:40:05"), 1,
         "2020/02/20200228_184005_AF10EDC0.mp4"},
        {"no date known: empty pieces double the separators", "/DCIM/clip.mp4", {}, 1, "//_AF10EDC0.mp4"},
        {"a zero date is no date", "/DCIM/IMG_0002.JPG", Facts("0000:00:00 00:00:00", "Beta", created, written), 1,
         "2018/11/20181105_070809_Beta_8798CE80.JPG"},
        {"a zero date anywhere is no date", "/DCIM/IMG_0001.JPG", Facts("2019 0000:00:00", "Cam", created, written), 1,
         "2018/11/20181105_070809_Cam_C038B450.JPG"},
        {"the picture's date wins over the file times", "/DCIM/IMG_0001.JPG",
         Facts("2019:05:04 13:02:11", "Cam", created, written), 1, "2019/05/20190504_130211_Cam_C038B450.JPG"},
        {"line feeds", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02\n\n\n", "Cam"), 1,
         "2019/05/20190504_1302_Cam_C038B450.JPG"},
        {"a control character inside the time", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13\x06:02:11", "Cam"), 1,
         "2019/05/20190504_130211_Cam_C038B450.JPG"},
        {"tab, carriage return and DEL", "/DCIM/IMG_0001.JPG", Facts("\t2019:05:04 13:02:11\r\x7F", "Cam"), 1,
         "2019/05/20190504_130211_Cam_C038B450.JPG"},
        {"blanks around the date are trimmed", "/DCIM/IMG_0001.JPG", Facts("  2019:05:04 13:02:11  ", "Cam"), 1,
         "2019/05/20190504_130211_Cam_C038B450.JPG"},
        {"only the first two colons become -", "/DCIM/IMG_0001.JPG", Facts("2019:0000:00:00", "Cam"), 1,
         "2019/0000/201900000000_Cam_C038B450.JPG"},
        {"a blank date of spaces and colons is used as it is", "/DCIM/IMG_0001.JPG",
         Facts("    :  :     :  :  ", "Cam", created, written), 1, "-  -//__________Cam_C038B450.JPG"},
        {"a date with a character of several bytes keeps it", "/DCIM/IMG_0001.JPG",
         Facts("2019:05:04\xE3\x80\x80"
               "13:02:11",
               "Cam"),
         1,
         "2019/05/20190504\xE3\x80\x80"
         "130211_Cam_C038B450.JPG"},
        {"month folders only for the option 1", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", "Cam"), 2,
         "2019/20190504_130211_Cam_C038B450.JPG"},
        {"no month folders for -1", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", "Cam"), -1,
         "2019/20190504_130211_Cam_C038B450.JPG"},
        {"the model trimmed, inner spaces kept", "/DCIM/IMG_0001.JPG",
         Facts("2019:05:04 13:02:11", "  Canon EOS 5D Mark IV  "), 1,
         "2019/05/20190504_130211_Canon EOS 5D Mark IV_C038B450.JPG"},
        {"a model empty after its cleaning: no doubled _", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", "#/<>,#"),
         1, "2019/05/20190504_130211_C038B450.JPG"},
        {"no model", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", ""), 1, "2019/05/20190504_130211_C038B450.JPG"},
        {"no separator survives in the model", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", "..\\..\\x"), 1,
         "2019/05/20190504_130211_....x_C038B450.JPG"},
        {"nor a slash", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", "../../x"), 1,
         "2019/05/20190504_130211_....x_C038B450.JPG"},
        {"nor a control character", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", "Cam\tera\x7f\x01"), 1,
         "2019/05/20190504_130211_Camera_C038B450.JPG"},
        {"characters FAT, exFAT or NTFS refuse leave the model", "/DCIM/IMG_0001.JPG",
         Facts("2019:05:04 13:02:11", "A:B*C?D\"E|F"), 1, "2019/05/20190504_130211_ABCDEF_C038B450.JPG"},
        {"and the date", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11?*|", "Cam"), 1,
         "2019/05/20190504_130211_Cam_C038B450.JPG"},
        {"characters that spoof a listing leave the model", "/DCIM/IMG_0001.JPG",
         Facts("2019:05:04 13:02:11", "Cam\xE2\x80\xAEgpj.exe\xE2\x80\x8B\xC2\x85\xEF\xBB\xBF\xC2\xAD"), 1,
         "2019/05/20190504_130211_Camgpj.exe_C038B450.JPG"},
        {"malformed bytes leave the model", "/DCIM/IMG_0001.JPG",
         Facts("2019:05:04 13:02:11", "Ca\xFFm\xC3\xA9\xE3\x80"), 1,
         "2019/05/20190504_130211_Cam\xC3\xA9_C038B450.JPG"},
        {"the extension loses unfit characters and trailing dots and spaces", "/DCIM/IMG_0001.j:pg .",
         Facts("2019:05:04 13:02:11", "Cam"), 1, "2019/05/20190504_130211_Cam_864E7A4A.jpg"},
        {"folders lose trailing dots and spaces", "/DCIM/IMG_0001.JPG", Facts("201.:0 :04 13:02:11", "Cam"), 1,
         "201/0/201.0_04_130211_Cam_C038B450.JPG"},
        {"a trailing dot adds no empty extension", "/DCIM/IMG_0001.JPG.",
         Facts("2019:05:04 13:02:11", "Alpha <7>, Mk#2"), 1, "2019/05/20190504_130211_Alpha 7 Mk2_657F8B02.JPG"},
        {"the extension comes from the file name alone", "/DCIM/my.pics/IMG_0003",
         Facts("", "", "2020-03-01 09:15:00", "2020-02-28 18:40:05"), 1, "2020/02/20200228_184005_6AE43A0C"},
        {"a month that is no folder piece, without month folders", "/DCIM/IMG_0001.JPG",
         Facts("2019:..:01 00:00:00", "Alpha"), 0, "2019/2019..01_000000_Alpha_C038B450.JPG"},
        // Refused: the picture's date would lead out of the year or month folder.
        {"a date written with slashes", "/DCIM/IMG_0001.JPG", Facts("2019/05/04 13:02:11", "Alpha"), 1,
         "2019/02/2019/05/04_130211_Alpha_C038B450.JPG", Refusal::UnusableDate},
        {"a year that climbs", "/DCIM/IMG_0001.JPG", Facts("../../../../tmp/x", "Alpha"), 0,
         ".././../../../../tmp/x_Alpha_C038B450.JPG", Refusal::UnusableDate},
        {"a year ..", "/DCIM/IMG_0001.JPG", Facts("..", "Alpha"), 0, "../.._Alpha_C038B450.JPG", Refusal::UnusableDate},
        {"a year .", "/DCIM/IMG_0001.JPG", Facts(".", "Alpha"), 1, ".//._Alpha_C038B450.JPG", Refusal::UnusableDate},
        {"a month ..", "/DCIM/IMG_0001.JPG", Facts("2019:..:01 00:00:00", "Alpha"), 1,
         "2019/../2019..01_000000_Alpha_C038B450.JPG", Refusal::UnusableDate},
        {"a year that holds a backslash", "/DCIM/IMG_0001.JPG", Facts("20\\9:05:04 13:02:11", "Alpha"), 1,
         "20\\9/05/20\\90504_130211_Alpha_C038B450.JPG", Refusal::UnusableDate},
        {"a name that holds a slash", "/DCIM/IMG_0001.JPG", Facts("2019:05:04/../../x", "Alpha"), 0,
         "2019/20190504/../../x_Alpha_C038B450.JPG", Refusal::UnusableDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FilingTarget target = ChooseTarget(c.source, c.facts, {"/save", c.monthFolders == 1});
        EXPECT_EQ(target.Path(), "/save/" + c.path);
        EXPECT_EQ(target.refusal, c.refusal);
        EXPECT_EQ(target.Path(),
                  target.folder + target.stem + (target.extension.empty() ? "" : "." + target.extension));
    }
}

// Under a double-byte code page a "/" after a byte of 0x80 or above is still a separator: no GBK, Big5 or EUC-KR
// character ends in it.
TEST(ChooseTarget, RefusesASeparatorAfterAHighByteUnderADoubleByteCodePage)
{
    const ScopedCodePage gbk(CodePageKind::DoubleByte);
    for (const char* date : {"\x81/07:05:04 13:02:11", "2021:07\x81/\x81:04 13:02:11", "2021:07:04 13\x81/:02"}) {
        SCOPED_TRACE(date);
        EXPECT_EQ(ChooseTarget("/DCIM/IMG_0001.JPG", Facts(date, "Cam"), {"/save", true}).refusal,
                  Refusal::UnusableDate);
    }
    // A model with one loses it: the byte before it forms no character.
    EXPECT_EQ(ChooseTarget("/DCIM/IMG_0001.JPG", Facts("2021:07:04 13:02:11", "\x81/.."), {"/save", true}).Path(),
              "/save/2021/07/20210704_130211_.._C038B450.JPG");
    // A GBK character whose trail byte is a backslash stays.
    EXPECT_EQ(ChooseTarget("/DCIM/IMG_0001.JPG", Facts("2021:07:04 13:02:11", "\x95\x5C"), {"/save", true}).Path(),
              "/save/2021/07/20210704_130211_\x95\x5C_C038B450.JPG");
}

// A model too long for a name is cut, between two characters, so that the name fits with any number it may take.
TEST(ChooseTarget, CutsAModelTooLongForANameToFit)
{
    for (const std::string& model : {std::string(230, 'x'), std::string(1 << 20, 'y'), [] {
                                         std::string accents;
                                         for (int i = 0; i < 200; ++i) {
                                             accents += "\xC3\xA9";
                                         }
                                         return accents;
                                     }()}) {
        SCOPED_TRACE(model.size());
        const FilingTarget target =
            ChooseTarget("/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", model), {"/s", true});
        const std::string numbered = target.stem + "_9999999." + target.extension;
        EXPECT_LE(numbered.size(), kLongestName);
        EXPECT_GT(numbered.size(), kLongestName - 2);
        EXPECT_EQ(NameFitText(target.stem), target.stem);  // no character cut in half
        EXPECT_TRUE(target.stem.starts_with("20190504_130211_" + model.substr(0, 100)));
    }
    // A model that fits stays whole.
    EXPECT_EQ(
        ChooseTarget("/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", std::string(200, 'z')), {"/s", true}).stem,
        "20190504_130211_" + std::string(200, 'z') + "_C038B450");
}

TEST(ChooseTarget, RefusesEveryFileWithoutASaveFolder)
{
    const FilingTarget target = ChooseTarget("/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", "Cam"), {"", true});
    EXPECT_EQ(target.refusal, Refusal::NoSaveFolder);
    EXPECT_EQ(target.Path(), "/2019/05/20190504_130211_Cam_C038B450.JPG");
}

TEST(ChooseTarget, AsksForTheFileTimesOnlyWhereNeitherThePictureNorTheVideoGivesADate)
{
    EXPECT_TRUE(NeedsFileTimes(""));
    EXPECT_TRUE(NeedsFileTimes("0000:00:00 00:00:00"));
    EXPECT_TRUE(NeedsFileTimes(" \x01 "));
    EXPECT_FALSE(NeedsFileTimes("2019:05:04 13:02:11"));
    EXPECT_FALSE(NeedsFileTimes("    :  :     :  :  "));
    EXPECT_TRUE(NeedsFileTimes("", ""));
    EXPECT_FALSE(NeedsFileTimes("", "2021-07-14 11:30:05"));
    EXPECT_FALSE(NeedsFileTimes("0000:00:00 00:00:00", "2021-07-14 11:30:05"));
}

// Where a run files videos by their own records, a video's date and model are taken as a picture's EXIF date and model
// are, and the target says which of the three gave its date.
TEST(ChooseTarget, TakesAVideosOwnDateAndModelAsAPicturesAndSaysWhereTheDateCameFrom)
{
    const auto video = [](std::string date, std::string model) {
        FileFacts facts = Facts("", "", "2018-11-05 07:08:09", "2018-11-06 10:00:00");
        facts.videoDate = std::move(date);
        facts.videoModel = std::move(model);
        return facts;
    };
    FileFacts pictureAndVideo = video("2021-07-14 11:30:05", "iPhone 12");
    pictureAndVideo.dateTaken = "2019:05:04 13:02:11";
    pictureAndVideo.model = "Cam";
    const struct {
        const char* what;
        FileFacts facts;
        std::int32_t monthFolders;
        std::string path;  // relative to /save
        DateSource source;
    } cases[] = {
        {"a video by the date it recorded", video("2021-07-14 11:30:05", "iPhone 12"), 1,
         "2021/07/20210714_113005_iPhone 12_EDDD7919.MOV", DateSource::Video},
        {"into its year folder", video("2021-07-14 11:30:05", ""), 0, "2021/20210714_113005_EDDD7919.MOV",
         DateSource::Video},
        {"its model cleaned as a picture's", video("2021-07-14 11:30:05", " DC/GH5 <II>\t"), 1,
         "2021/07/20210714_113005_DCGH5 II_EDDD7919.MOV", DateSource::Video},
        {"without a date of its own: the file times, and its model", video("", "iPhone 12"), 1,
         "2018/11/20181105_070809_iPhone 12_EDDD7919.MOV", DateSource::FileTimes},
        {"neither date nor model", video("", ""), 1, "2018/11/20181105_070809_EDDD7919.MOV", DateSource::FileTimes},
        {"the picture's date and model first", pictureAndVideo, 1, "2019/05/20190504_130211_Cam_EDDD7919.MOV",
         DateSource::Exif},
        {"a picture", Facts("2019:05:04 13:02:11", "Cam"), 1, "2019/05/20190504_130211_Cam_EDDD7919.MOV",
         DateSource::Exif},
        {"no date at all", {}, 1, "//_EDDD7919.MOV", DateSource::FileTimes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FilingTarget target = ChooseTarget("/DCIM/IMG_0007.MOV", c.facts, {"/save", c.monthFolders == 1});
        EXPECT_EQ(target.Path(), "/save/" + c.path);
        EXPECT_EQ(target.refusal, Refusal::None);
        EXPECT_EQ(target.dateSource, c.source);
    }
}

}  // namespace
}  // namespace quorrin
