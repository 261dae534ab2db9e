// The naming rules, as texts: no test here reads or writes a file.
#include "organiser/filing_decision.h"

#include "organiser/filed_name.h"
#include "text/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrin {
namespace {

// Only the picture's and the file's own four texts can be given here, and all are plain strings in
// a fixed order, so swapping two arguments still compiles. The file times default to empty, which
// stands for unknown.
FileFacts Facts(std::string dateTaken, std::string model, std::string creation = {}, std::string lastWrite = {})
{
    // The list fills the members of FileFacts in their declared order. videoDate and videoModel
    // come after these four and stay empty, so a test about videos sets them afterwards.
    return {std::move(dateTaken), std::move(model), std::move(creation), std::move(lastWrite)};
}

// Each row hands one source path and its facts to ChooseTarget and compares the whole resulting
// path. "2019:05:04 13:02:11" with the model "Alpha <7>, Mk#2" becomes the folders 2019/05, then
// 20190504_130211, then the model without its "<", ">", "," and "#", then the checksum and the
// extension.
TEST(ChooseTarget, NamesEachFileAsTheDateModelChecksumAndOptionRulesMakeIt)
{
    struct Case {
        const char* what;
        const char* source;
        FileFacts facts;
        // Kept as a number so that rows can hold values such as 2 and -1. The loop below turns it
        // into the bool that the layout takes, and 1 alone gives true.
        std::int32_t monthFolders;
        std::string path;  // relative to /save
        // Rows that leave this out expect the file to be accepted.
        Refusal refusal = Refusal::None;
    };
    // The file times of the rows whose picture gives no date: the creation day is the earlier one.
    const std::string created = "2018-11-05 07:08:09";
    // Creation and last write differ in day and in time of day, so a row that falls back to them
    // must show 20181105_070809. A result with 20181106_100000 would mean that the wrong one of
    // the two was chosen.
    const std::string written = "2018-11-06 10:00:00";
    // The checksum depends on the source and not on its date or model: /DCIM/IMG_0001.JPG gives
    // C038B450 in every row that uses it. It is written without padding, so B90AFBD has seven
    // digits.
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
        {"blanks and control characters around the date are trimmed", "/DCIM/IMG_0001.JPG",
         Facts("\t 2019:05:04 13:02:11 \r\x7F", "Cam"), 1, "2019/05/20190504_130211_Cam_C038B450.JPG"},
        {"dashes in the date, as some programs write it", "/DCIM/IMG_0001.JPG", Facts("2019-05-04 13:02:11", "Cam"), 1,
         "2019/05/20190504_130211_Cam_C038B450.JPG"},
        // A date that is none, or is damaged, goes by the file times, and so does one that would lead elsewhere.
        {"a blank date of spaces and colons", "/DCIM/IMG_0001.JPG",
         Facts("    :  :     :  :  ", "Cam", created, written), 1, "2018/11/20181105_070809_Cam_C038B450.JPG"},
        {"a blank date with no file times either", "/DCIM/IMG_0001.JPG", Facts("    :  :     :  :  ", "Cam"), 1,
         "//_Cam_C038B450.JPG"},
        {"a byte above 0x7F in the month", "/DCIM/IMG_0001.JPG",
         Facts("2005:0\x9e:17 10:24:13", "Cam", created, written), 1, "2018/11/20181105_070809_Cam_C038B450.JPG"},
        {"a character of several bytes between date and time", "/DCIM/IMG_0001.JPG",
         Facts("2019:05:04\xE3\x80\x80"
               "13:02:11",
               "Cam", created, written),
         1, "2018/11/20181105_070809_Cam_C038B450.JPG"},
        {"a control character inside the time", "/DCIM/IMG_0001.JPG",
         Facts("2004:06:21 2\x06:37:53", "Cam", created, written), 1, "2018/11/20181105_070809_Cam_C038B450.JPG"},
        {"no real month, day, hour or minute", "/DCIM/IMG_0001.JPG",
         Facts("2019:13:40 25:61:00", "Cam", created, written), 1, "2018/11/20181105_070809_Cam_C038B450.JPG"},
        {"a date written with slashes", "/DCIM/IMG_0001.JPG", Facts("2019/05/04 13:02:11", "Alpha", created, written),
         1, "2018/11/20181105_070809_Alpha_C038B450.JPG"},
        {"a year that climbs", "/DCIM/IMG_0001.JPG", Facts("../../../../tmp/x", "Alpha", created, written), 0,
         "2018/20181105_070809_Alpha_C038B450.JPG"},
        {"a name that holds a slash", "/DCIM/IMG_0001.JPG", Facts("2019:05:04/../../x", "Alpha", created, written), 1,
         "2018/11/20181105_070809_Alpha_C038B450.JPG"},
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
        {"a date with more after it", "/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11?*|", "Cam", created, written), 1,
         "2018/11/20181105_070809_Cam_C038B450.JPG"},
        {"characters that spoof a listing leave the model", "/DCIM/IMG_0001.JPG",
         Facts("2019:05:04 13:02:11", "Cam\xE2\x80\xAEgpj.exe\xE2\x80\x8B\xC2\x85\xEF\xBB\xBF\xC2\xAD"), 1,
         "2019/05/20190504_130211_Camgpj.exe_C038B450.JPG"},
        {"malformed bytes leave the model", "/DCIM/IMG_0001.JPG",
         Facts("2019:05:04 13:02:11", "Ca\xFFm\xC3\xA9\xE3\x80"), 1,
         "2019/05/20190504_130211_Cam\xC3\xA9_C038B450.JPG"},
        {"the extension loses unfit characters and trailing dots and spaces", "/DCIM/IMG_0001.j:pg .",
         Facts("2019:05:04 13:02:11", "Cam"), 1, "2019/05/20190504_130211_Cam_864E7A4A.jpg"},
        {"a trailing dot adds no empty extension", "/DCIM/IMG_0001.JPG.",
         Facts("2019:05:04 13:02:11", "Alpha <7>, Mk#2"), 1, "2019/05/20190504_130211_Alpha 7 Mk2_657F8B02.JPG"},
        {"the extension comes from the file name alone", "/DCIM/my.pics/IMG_0003",
         Facts("", "", "2020-03-01 09:15:00", "2020-02-28 18:40:05"), 1, "2020/02/20200228_184005_6AE43A0C"},
#ifdef _WIN32
        // On Windows a backslash is a folder separator, so the name is "pg" in the folder "IMG_0001.j".
        {"a backslash parts folder and name", "/DCIM/IMG_0001.j\\pg", Facts("2019:05:04 13:02:11", "Cam"), 1,
         "2019/05/20190504_130211_Cam_BD309FF2"},
#else
        // Refused: a name that would hold a separator.
        {"an extension that holds a backslash", "/DCIM/IMG_0001.j\\pg", Facts("2019:05:04 13:02:11", "Cam"), 1,
         "2019/05/20190504_130211_Cam_53508458.j\\pg", Refusal::UnusableName},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FilingTarget target = ChooseTarget(c.source, c.facts, {"/save", c.monthFolders == 1});
        // The path is compared for a refused row too, because a refusal leaves the pieces of the
        // name filled in. With no date at all the year, month and day pieces are empty, and the
        // full text is "/save///_AF10EDC0.mp4".
        EXPECT_EQ(target.Path(), "/save/" + c.path);
        EXPECT_EQ(target.refusal, c.refusal);
        // The pieces must join to exactly Path(), with the folder ending in its separator and a
        // dot only before an extension that is not empty. Numbered names are built from these same
        // pieces, so a difference here would part them from the first name.
        EXPECT_EQ(target.Path(),
                  target.folder + target.stem + (target.extension.empty() ? "" : "." + target.extension));
    }
}

// Under a double-byte code page a "/" after a byte of 0x80 or above is still a separator: no GBK, Big5 or EUC-KR
// character ends in it. A date that holds one is no date: the file goes by its file times.
TEST(ChooseTarget, TakesNoDateWithASeparatorAfterAHighByteUnderADoubleByteCodePage)
{
    // A named object lives to the end of the test, so the setting also covers the two model checks
    // after the loop. An unnamed temporary would be gone before the first call.
    const ScopedCodePage gbk(CodePageKind::DoubleByte);
    // The three dates carry the high byte and its slash in the year, in the month and in the time,
    // so each piece that goes into a folder or a name is tried once.
    for (const char* date : {"\x81/07:05:04 13:02:11", "2021:07\x81/\x81:04 13:02:11", "2021:07:04 13\x81/:02"}) {
        SCOPED_TRACE(date);
        const FilingTarget target = ChooseTarget(
            "/DCIM/IMG_0001.JPG", Facts(date, "Cam", "2018-11-05 07:08:09", "2018-11-06 10:00:00"), {"/save", true});
        EXPECT_EQ(target.Path(), "/save/2018/11/20181105_070809_Cam_C038B450.JPG");
        EXPECT_EQ(target.refusal, Refusal::None);
        // The path alone shows which date was used; this checks that the target also reports it,
        // since the picture did have a date text, though not a usable one.
        EXPECT_EQ(target.dateSource, DateSource::FileTimes);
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
    // All three models are too long, each in its own way: 230 bytes is moderately over, 1 << 20 is
    // a megabyte, and the last, made by a lambda called on the spot, has characters of two bytes
    // each, so that a cut at a fixed byte count could split one.
    for (const std::string& model : {std::string(230, 'x'), std::string(1 << 20, 'y'), [] {
                                         std::string accents;
                                         // 200 characters of two bytes each make 400 bytes.
                                         for (int i = 0; i < 200; ++i) {
                                             accents += "\xC3\xA9";
                                         }
                                         return accents;
                                     }()}) {
        SCOPED_TRACE(model.size());
        const FilingTarget target =
            ChooseTarget("/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", model), {"/s", true});
        // The longest numbered name the cut has to leave room for, with a number of seven digits.
        // Around the model it holds 16 bytes of date and time, 9 of "_C038B450", 8 of "_9999999"
        // and 4 of ".JPG", 37 in all.
        const std::string numbered = target.stem + "_9999999." + target.extension;
        EXPECT_LE(numbered.size(), kLongestName);
        // The cut must not take more than it needs. One-byte characters can fill the name to the
        // limit exactly; two-byte ones may leave a single byte over, so the length is the limit or
        // one less.
        EXPECT_GT(numbered.size(), kLongestName - 2);
        EXPECT_EQ(NameFitText(target.stem), target.stem);  // no character cut in half
        // The model loses its end, not its start. 100 bytes is an even count, so for the accented
        // model the compared text ends after 50 whole characters.
        EXPECT_TRUE(target.stem.starts_with("20190504_130211_" + model.substr(0, 100)));
    }
    // A model that fits stays whole.
    EXPECT_EQ(
        ChooseTarget("/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", std::string(200, 'z')), {"/s", true}).stem,
        "20190504_130211_" + std::string(200, 'z') + "_C038B450");
}

// An empty save folder is a refusal of its own, whatever the facts say: these would otherwise give
// a good name.
TEST(ChooseTarget, RefusesEveryFileWithoutASaveFolder)
{
    const FilingTarget target = ChooseTarget("/DCIM/IMG_0001.JPG", Facts("2019:05:04 13:02:11", "Cam"), {"", true});
    EXPECT_EQ(target.refusal, Refusal::NoSaveFolder);
    // With nothing in front, the path starts at the root of the file system. It looks usable, so a
    // caller has to check the refusal before it goes by Path().
    EXPECT_EQ(target.Path(), "/2019/05/20190504_130211_Cam_C038B450.JPG");
}

// The question is answered from the date texts alone, so file times need not be read to ask it.
// The second argument is the video's date and may be left out.
TEST(ChooseTarget, AsksForTheFileTimesOnlyWhereNeitherThePictureNorTheVideoGivesADate)
{
    EXPECT_TRUE(NeedsFileTimes(""));
    EXPECT_TRUE(NeedsFileTimes("0000:00:00 00:00:00"));
    // Trimming takes blanks and control characters off both ends, and here nothing remains.
    EXPECT_TRUE(NeedsFileTimes(" \x01 "));
    EXPECT_FALSE(NeedsFileTimes("2019:05:04 13:02:11"));
    // The text is not empty after trimming, as its colons stay, but it has no digits and so is no
    // date.
    EXPECT_TRUE(NeedsFileTimes("    :  :     :  :  "));
    EXPECT_TRUE(NeedsFileTimes("", ""));
    EXPECT_FALSE(NeedsFileTimes("", "2021-07-14 11:30:05"));
    // A zero date from the picture counts as none, and the video's date is then enough.
    EXPECT_FALSE(NeedsFileTimes("0000:00:00 00:00:00", "2021-07-14 11:30:05"));
    // A video's date must be well formed to its end as well: with more text after the seconds it
    // does not count, and the file times are needed.
    EXPECT_TRUE(NeedsFileTimes("", "2021:07:14 11:30:05 garbled"));
}

// Where a run files videos by their own records, a video's date and model are taken as a picture's EXIF date and model
// are, and the target says which of the three gave its date.
TEST(ChooseTarget, TakesAVideosOwnDateAndModelAsAPicturesAndSaysWhereTheDateCameFrom)
{
    // The file times are always filled in, so a row that wrongly passes over the video's date
    // shows 20181105_070809 instead of failing to get a date.
    const auto video = [](std::string date, std::string model) {
        FileFacts facts = Facts("", "", "2018-11-05 07:08:09", "2018-11-06 10:00:00");
        facts.videoDate = std::move(date);
        facts.videoModel = std::move(model);
        return facts;
    };
    // All three sources of a date are present in this one, each with a different day, so the path
    // shows which of them came first.
    FileFacts pictureAndVideo = video("2021-07-14 11:30:05", "iPhone 12");
    pictureAndVideo.dateTaken = "2019:05:04 13:02:11";
    pictureAndVideo.model = "Cam";
    // Date and model are chosen separately: a video that recorded a model but no date is filed by
    // its file times and still carries the model in its name.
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
        // One source path serves all rows, so the checksum stays EDDD7919 and the paths differ
        // only by the facts and the month option.
        const FilingTarget target = ChooseTarget("/DCIM/IMG_0007.MOV", c.facts, {"/save", c.monthFolders == 1});
        EXPECT_EQ(target.Path(), "/save/" + c.path);
        EXPECT_EQ(target.refusal, Refusal::None);
        // FileTimes is also the answer where the file times are empty, as in the last row, so it
        // does not promise that a date was found.
        EXPECT_EQ(target.dateSource, c.source);
    }
}

}  // namespace
}  // namespace quorrin

namespace quorrin {
namespace {

// A shot is filed as one: every member into one folder under one stem, each with its own extensions.
TEST(ChooseShotTargets, FilesAShotUnderItsBestMembersDateAndModelWithTheChecksumOfItsSharedName)
{
    // Every picture gets file times in 2024, years from its EXIF date, so a target dated by the
    // wrong source stands out.
    const auto picture = [](std::string date, std::string model) {
        return Facts(std::move(date), std::move(model), "2024-03-01 10:00:00", "2024-03-02 10:00:00");
    };
    // A sidecar has no date or model of its own and must take both from the shot; a 2025 in its
    // target would mean it was dated by itself.
    const FileFacts sidecar = Facts("", "", "2025-01-05 08:00:00", "2025-01-05 08:00:00");
    struct Case {
        const char* what;
        // paths, facts and targets run in parallel: entry i of each is about the same file, and
        // the results are expected in the order the paths were given.
        std::vector<std::string> paths;
        std::vector<FileFacts> facts;
        std::vector<std::string> targets;  // relative to /save; none where the files are no shot
        // One value for the whole shot, as its members share the date. It is not looked at where
        // no targets are expected.
        DateSource source = DateSource::Exif;
    };
    // Files one second apart are one shot and take date and model together from the earlier, so
    // 13:02:11 brings "NIKON D90" and not "D90". Files four seconds apart are none, and the result
    // is empty. Without any EXIF date the earliest file time of any member counts: the WAV's
    // 2021-07-08 dates the AVI too.
    const std::vector<Case> cases = {
        {"a RAW, its JPEG and their sidecars",
         {"/c/IMG_0002.CR2", "/c/IMG_0002.CR2.xmp", "/c/IMG_0002.JPG"},
         {picture("2008:05:30 15:56:01", "Canon EOS 40D"), sidecar, picture("2008:05:30 15:56:01", "Canon EOS 40D")},
         {"2008/05/20080530_155601_Canon EOS 40D_1DE30A9A.CR2",
          "2008/05/20080530_155601_Canon EOS 40D_1DE30A9A.CR2.xmp",
          "2008/05/20080530_155601_Canon EOS 40D_1DE30A9A.JPG"}},
        {"the earliest EXIF date within the spread, case of each extension kept",
         {"/c/DSC_0001.jpg", "/c/DSC_0001.NEF"},
         {picture("2019:05:04 13:02:12", "D90"), picture("2019:05:04 13:02:11", "NIKON D90")},
         {"2019/05/20190504_130211_NIKON D90_B39FEB74.jpg", "2019/05/20190504_130211_NIKON D90_B39FEB74.NEF"}},
        {"two cameras' files, shot apart: no shot",
         {"/c/IMG_0001.JPG", "/c/IMG_0001.RW2"},
         {picture("2019:05:04 13:02:11", "A"), picture("2019:05:04 13:02:15", "B")},
         {}},
        {"no picture's date: the earliest file times",
         {"/c/MVI_0007.AVI", "/c/MVI_0007.WAV"},
         {Facts("", "", "2021-07-09 10:00:00", "2021-07-09 10:00:00"),
          Facts("", "", "2021-07-08 10:00:00", "2021-07-09 10:00:00")},
         {"2021/07/20210708_100000_B61059AB.AVI", "2021/07/20210708_100000_B61059AB.WAV"},
         DateSource::FileTimes},
        {"a clip dated by its thumbnail's picture",
         {"/c/MVI_0007.AVI", "/c/MVI_0007.THM"},
         {Facts("", "", "2021-07-09 10:00:00", "2021-07-09 10:00:00"), picture("2009:01:02 03:04:05", "Canon")},
         {"2009/01/20090102_030405_Canon_B61059AB.AVI", "2009/01/20090102_030405_Canon_B61059AB.THM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const FileFacts*> facts;
        // The loop variable has to be a reference. Its address is kept, and the address of a copy
        // would dangle as soon as the iteration ends.
        for (const FileFacts& f : c.facts) {
            facts.push_back(&f);
        }
        const std::vector<FilingTarget> targets = ChooseShotTargets(c.paths, facts, {"/save", true});
        // This must stop the test on a mismatch, because the loop indexes c.targets by the size of
        // the result. Where the files are no shot both are empty, and targets[0] is never touched.
        ASSERT_EQ(targets.size(), c.targets.size());
        for (std::size_t i = 0; i < targets.size(); ++i) {
            EXPECT_EQ(targets[i].Path(), "/save/" + c.targets[i]);
            // The source is the shot's, not the member's: the AVI beside its THM has file times
            // only, yet reports Exif because the thumbnail gave the date.
            EXPECT_EQ(targets[i].dateSource, c.source);
            EXPECT_EQ(targets[i].refusal, Refusal::None);
            // The members differ only in their extensions and must still share one key, or they
            // could be placed apart and end up with different numbers.
            EXPECT_EQ(PlacementGroupKey(targets[i]), PlacementGroupKey(targets[0]));
        }
    }
}

}  // namespace
}  // namespace quorrin
