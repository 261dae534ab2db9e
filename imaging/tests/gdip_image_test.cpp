/*
 * Checks an image object from load to release: what a load accepts, which EXIF properties it then
 * gives, and when the picture and its file are let go. Small JPEG, HEIC, video and text files are
 * written to a temporary directory and loaded, and properties come back as records of id, length,
 * type and value bytes. The last status, the count of live images and the count of open files are
 * asked for without an image object, so the tests compare counts with a baseline taken beforehand,
 * or force a failure first, to tie a result to the call under test.
 */
#include "imaging/gdip_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/library/image_library.h"
#include "imaging/tests/picture_files.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace quorrin {
namespace {

using testing::Bytes;
using testing::ExifEntry;
using testing::TempDir;
using testing::WriteJpeg;

// The ids are EXIF tag numbers in decimal, as the property calls take them: 36867 is 0x9003, 272
// is 0x0110 and 274 is 0x0112.
constexpr std::int32_t kDateTimeOriginal = 36867;
constexpr std::int32_t kModel = 272;
constexpr std::int32_t kOrientation = 274;

// A record that a failed read must leave exactly as it was.
PropertyItemRecord Sentinel() { return PropertyItemRecord{7, 1, 9, {0xAB}}; }

// The checks are EXPECTs, so one mismatch still lets the other fields be reported. The length is
// compared apart from the bytes because the record carries it as a field of its own.
void ExpectSame(const PropertyItemRecord& actual, const PropertyItemRecord& expected)
{
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.length, expected.length);
    EXPECT_EQ(actual.type, expected.type);
    EXPECT_EQ(actual.value, expected.value);
}

// A failed load, so that LastStatus is known to be non-zero.
void FailOneLoad(const TempDir& dir)
{
    // A separate object takes the failure, so the caller's image keeps its picture while the
    // status they share becomes non-zero.
    GdipImage other;
    ASSERT_FALSE(other.LoadFile(dir.WriteFile("not-a-picture.txt", std::string(600, 'x'))));
    ASSERT_NE(GdipImage::LastStatus(), 0);
}

TEST(GdipImageProperties, ReportsDateTimeOriginalAndModelAsStored)
{
    TempDir dir;
    // The explicit sizes carry the closing NUL into the file: 19 characters and a NUL make 20.
    // Built from the bare literal, the string would stop before the NUL and the stored value would
    // be one byte shorter.
    const std::string jpeg = WriteJpeg(dir, "shot.jpg",
                                       {{"Exif.Photo.DateTimeOriginal", std::string("2019:05:01 10:20:30\0", 20)},
                                        {"Exif.Image.Model", std::string("NIKON D70\0", 10)}});
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(jpeg));
    EXPECT_EQ(GdipImage::LastStatus(), 0);

    PropertyItemRecord date;
    ASSERT_TRUE(image.GetPropertyItem(kDateTimeOriginal, date));
    // The expected record reads id, length, type, value; type 2 is ASCII text, and its length
    // counts the NUL.
    ExpectSame(date, {36867, 20, 2, Bytes(std::string_view("2019:05:01 10:20:30\0", 20))});

    PropertyItemRecord model;
    ASSERT_TRUE(image.GetPropertyItem(kModel, model));
    ExpectSame(model, {272, 10, 2, Bytes(std::string_view("NIKON D70\0", 10))});
}

TEST(GdipImageProperties, KeepEveryStoredByteOfTheValue)
{
    struct Case {
        const char* what;
        std::string stored;
    };
    // The length must be the stored byte count, not the text length: "ION230", a NUL and "F" give
    // 8, and the 32 characters without a NUL give 32, with none added. The empty value is still a
    // property that is found, with length 0.
    const std::vector<Case> cases = {
        {"trailing spaces", std::string("EX-Z3  \0", 8)},
        {"NUL padding", std::string("DS-7\0\0\0\0", 8)},
        {"bytes after the NUL", std::string("ION230\0F", 8)},
        {"no terminating NUL", "KODAK CX7530 ZOOM DIGITAL CAMERA"},
        {"only a NUL", std::string("\0", 1)},
        {"empty", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string jpeg = WriteJpeg(dir, std::string(c.what) + ".jpg", {{"Exif.Image.Model", c.stored}});
        GdipImage image;
        ASSERT_TRUE(image.LoadFile(jpeg));
        // Starting from the sentinel shows that each field is overwritten; in the empty case its
        // 0xAB byte must be gone too.
        PropertyItemRecord model = Sentinel();
        ASSERT_TRUE(image.GetPropertyItem(kModel, model));
        ExpectSame(model, {272, static_cast<std::uint32_t>(c.stored.size()), 2, Bytes(c.stored)});
    }
}

TEST(GdipImageProperties, PreferTheExifSubDirectoryOverTheFirstImageDirectory)
{
    TempDir dir;
    const std::string onlyFirst =
        WriteJpeg(dir, "first-only.jpg", {{"Exif.Image.DateTimeOriginal", std::string("2006:05:27 12:37:03\0", 20)}});
    // The two dates differ by one second and only the sub-directory's has a NUL, so both the bytes
    // and the length (20, not 19) tell which one was returned.
    const std::string both = WriteJpeg(dir, "both.jpg",
                                       {{"Exif.Image.DateTimeOriginal", "2004:03:13 12:33:04"},
                                        {"Exif.Photo.DateTimeOriginal", std::string("2004:03:13 12:33:05\0", 20)}});
    GdipImage image;
    PropertyItemRecord date;
    ASSERT_TRUE(image.LoadFile(onlyFirst));
    ASSERT_TRUE(image.GetPropertyItem(kDateTimeOriginal, date));
    EXPECT_EQ(date.value, Bytes(std::string_view("2006:05:27 12:37:03\0", 20)));

    // The same object and record are used again, so the date of the first file must not survive
    // this load.
    ASSERT_TRUE(image.LoadFile(both));
    ASSERT_TRUE(image.GetPropertyItem(kDateTimeOriginal, date));
    EXPECT_EQ(date.length, 20u);
    EXPECT_EQ(date.value, Bytes(std::string_view("2004:03:13 12:33:05\0", 20)));
}

TEST(GdipImageProperties, GiveNumbersInLittleEndianOrderWhateverTheFileUses)
{
    TempDir dir;
    // The big-endian file stores orientation 6 as 00 06, and the record must hold 06 00. Type 3 is
    // an unsigned short, hence length 2.
    const std::string motorola = WriteJpeg(
        dir, "mm.jpg", {{"Exif.Image.Orientation", std::string("\0\x06", 2), Exiv2::unsignedShort}}, Exiv2::bigEndian);
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(motorola));
    PropertyItemRecord orientation;
    ASSERT_TRUE(image.GetPropertyItem(kOrientation, orientation));
    ExpectSame(orientation, {274, 2, 3, {0x06, 0x00}});
}

TEST(GdipImageProperties, AreAbsentFromAJpegWithoutExif)
{
    TempDir dir;
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(WriteJpeg(dir, "plain.jpg", {})));
    // Both records start with recognisable contents, so a failed read that cleared or partly
    // filled them would show.
    PropertyItemRecord date = Sentinel();
    PropertyItemRecord model = Sentinel();
    EXPECT_FALSE(image.GetPropertyItem(kDateTimeOriginal, date));
    EXPECT_NE(GdipImage::LastStatus(), 0);
    EXPECT_FALSE(image.GetPropertyItem(kModel, model));
    ExpectSame(date, Sentinel());
    ExpectSame(model, Sentinel());
}

TEST(GdipImageLoad, OfAVideoAfterAJpegLeavesNothingOfTheJpeg)
{
    TempDir dir;
    const std::string jpeg = WriteJpeg(dir, "shot.jpg",
                                       {{"Exif.Photo.DateTimeOriginal", std::string("2019:05:01 10:20:30\0", 20)},
                                        {"Exif.Image.Model", std::string("NIKON D70\0", 10)}});
    const std::string video = dir.WriteFile("clip.mp4", testing::VideoFile("isom", {"isom", "iso2", "mp41"}));
    const std::size_t liveBefore = LiveImageCount();
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(jpeg));

    // A refused load does not bring the earlier picture back: the object ends up empty, with a
    // null native image and no properties.
    EXPECT_FALSE(image.LoadFile(video));
    EXPECT_NE(GdipImage::LastStatus(), 0);
    EXPECT_EQ(image.NativeImage(), nullptr);
    EXPECT_EQ(LiveImageCount(), liveBefore);  // the JPEG was disposed of
    PropertyItemRecord date;
    PropertyItemRecord model;
    EXPECT_FALSE(image.GetPropertyItem(kDateTimeOriginal, date));
    EXPECT_FALSE(image.GetPropertyItem(kModel, model));
    ExpectSame(date, PropertyItemRecord{});
    ExpectSame(model, PropertyItemRecord{});
}

TEST(GdipImageLoad, TwiceInARowDisposesOfTheFirstPicture)
{
    TempDir dir;
    const std::string first = WriteJpeg(dir, "a.jpg", {{"Exif.Image.Model", std::string("First\0", 6)}});
    const std::string second = WriteJpeg(dir, "b.jpg", {{"Exif.Image.Model", std::string("Second\0", 7)}});
    const std::size_t liveBefore = LiveImageCount();
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(first));
    ASSERT_TRUE(image.LoadFile(second, true));
    // One more than the baseline, not two: the second load released the first picture and holds
    // its own.
    EXPECT_EQ(LiveImageCount(), liveBefore + 1);
    EXPECT_NE(image.NativeImage(), nullptr);
    PropertyItemRecord model;
    ASSERT_TRUE(image.GetPropertyItem(kModel, model));
    EXPECT_EQ(model.value, Bytes(std::string_view("Second\0", 7)));
}

TEST(GdipImageDispose, OnAnEmptyObjectFailsAndKeepsLastStatus)
{
    TempDir dir;
    // The status has to be non-zero beforehand; otherwise a Dispose that reset it to 0 could not
    // be told from one that left it alone.
    FailOneLoad(dir);
    const std::int32_t before = GdipImage::LastStatus();
    GdipImage image;
    EXPECT_FALSE(image.Dispose());
    EXPECT_EQ(GdipImage::LastStatus(), before);
}

TEST(GdipImageDispose, FreesTheLoadedPictureOnce)
{
    TempDir dir;
    const std::size_t liveBefore = LiveImageCount();
    GdipImage image;
    ASSERT_TRUE(image.LoadFile(WriteJpeg(dir, "a.jpg", {{"Exif.Image.Model", std::string("M\0", 2)}})));
    // This failure comes between the load and Dispose, so the 0 checked afterwards can only have
    // been set by Dispose itself.
    FailOneLoad(dir);
    EXPECT_TRUE(image.Dispose());
    EXPECT_EQ(GdipImage::LastStatus(), 0);
    EXPECT_EQ(image.NativeImage(), nullptr);
    EXPECT_EQ(LiveImageCount(), liveBefore);
    PropertyItemRecord model = Sentinel();
    EXPECT_FALSE(image.GetPropertyItem(kModel, model));
    ExpectSame(model, Sentinel());
    // With the picture already released, a second call finds nothing to free and reports failure.
    EXPECT_FALSE(image.Dispose());
}

TEST(GdipImageDestruction, DisposesOfAPictureStillLoaded)
{
    TempDir dir;
    const std::size_t liveBefore = LiveImageCount();
    {
        // The inner scope ends the object's life without a call to Dispose, so the count can
        // return to the baseline only through the destructor.
        GdipImage image;
        ASSERT_TRUE(image.LoadFile(WriteJpeg(dir, "a.jpg", {})));
        EXPECT_EQ(LiveImageCount(), liveBefore + 1);
    }
    EXPECT_EQ(LiveImageCount(), liveBefore);
}

TEST(GdipImageLoad, KeepsNoFileOpen)
{
    TempDir dir;
    const std::string jpeg = WriteJpeg(dir, "a.jpg", {{"Exif.Image.Model", std::string("M\0", 2)}});
    const std::string heic = dir.WriteFile("b.heic", testing::StillPictureFile("heic", {"mif1", "heic"}));
    const std::string video = dir.WriteFile("c.mp4", testing::VideoFile("mp42", {"mp42", "isom"}));
    GdipImage image;
    // Taken after the fixtures are written and before the first load. The later counts are read
    // while the object still exists, so a descriptor it kept would raise them, whether the load
    // succeeded or was refused.
    const int before = testing::OpenFileCount();
    ASSERT_TRUE(image.LoadFile(jpeg));
    EXPECT_EQ(testing::OpenFileCount(), before);
    ASSERT_TRUE(image.LoadFile(heic));
    EXPECT_EQ(testing::OpenFileCount(), before);
    ASSERT_FALSE(image.LoadFile(video));
    EXPECT_EQ(testing::OpenFileCount(), before);

    // While the picture is loaded its file can be moved away and removed.
    ASSERT_TRUE(image.LoadFile(jpeg));
    std::filesystem::rename(jpeg, dir.Path() / "moved.jpg");
    EXPECT_TRUE(std::filesystem::remove(dir.Path() / "moved.jpg"));
    PropertyItemRecord model;
    // The file is gone by now, so the property has to come from what the load kept.
    EXPECT_TRUE(image.GetPropertyItem(kModel, model));
}

TEST(GdipImageLoad, FindsFilesWhateverTheirNames)
{
    TempDir dir;
    const std::vector<std::string> names = {
        "Olympus \xCE\xBC Digital 800.JPG",  // UTF-8 mu
        "FujiFilm DS-7 (1).jpg",
        "WWL_(Polaroid)_ION230.jpg",
        "\xE7\x85\xA7\xE7\x89\x87 #1 & [2] 'x'.jpg",
        "latin1-\xE9t\xE9.jpg",  // not valid UTF-8: the bytes must still reach the file system
        "no extension",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = WriteJpeg(dir, name, {{"Exif.Image.Model", std::string("M\0", 2)}});
        // A new object for each name, so the model found cannot be left over from the file before.
        GdipImage image;
        ASSERT_TRUE(image.LoadFile(path));
        PropertyItemRecord model;
        EXPECT_TRUE(image.GetPropertyItem(kModel, model));
    }
    GdipImage image;
    // A path to no file and an empty path are both ordinary failures that return false.
    EXPECT_FALSE(image.LoadFile(dir.Text() + "/missing.jpg"));
    EXPECT_FALSE(image.LoadFile(""));
}

// Filing opens each file once and hands the open file to the picture load: the load must read the file from its
// start whatever was read before, leave the read position alone, and fail for what is no picture.
TEST(GdipImageLoad, FromAnOpenFileReadsItWhereverItsReadPositionIs)
{
    TempDir dir;
    const std::string jpeg = WriteJpeg(dir, "a.jpg", {{"Exif.Image.Model", std::string("NIKON D70\0", 10)}});
    const std::string text = dir.WriteFile("b.txt", std::string(600, 'x'));
    for (const std::string& path : {jpeg, text}) {
        SCOPED_TRACE(path);
        const FileDescriptor file = OpenForReading(path);
        FileStatus status;
        ASSERT_TRUE(file.IsOpen() && StatusOfOpenFile(file, status));
        char first[7] = {};
        // Moves the read position to 7, past the start of the file, so a load that began at the
        // current position would miss the JPEG's first bytes.
        ASSERT_EQ(ReadUpTo(file, first, sizeof first), 7);

        GdipImage image;
        // The caller's descriptor is already part of this count. An equal count afterwards means
        // the load neither left another file open nor closed the one it was given.
        const int before = testing::OpenFileCount();
        const bool loaded = image.LoadOpenFile(path, file, status);
        EXPECT_EQ(testing::OpenFileCount(), before);
        char next = 0;
        // The next byte read must be the one at index 7, just after the seven read before the
        // load. This is checked for the refused text file as well as for the JPEG.
        ASSERT_EQ(ReadUpTo(file, &next, 1), 1);
        EXPECT_EQ(next, testing::ReadFile(path)[7]) << "the read position moved";
        if (path == text) {
            EXPECT_FALSE(loaded);
            EXPECT_NE(GdipImage::LastStatus(), 0);
            continue;
        }
        ASSERT_TRUE(loaded);
        PropertyItemRecord model;
        ASSERT_TRUE(image.GetPropertyItem(kModel, model));
        ExpectSame(model, {272, 10, 2, Bytes(std::string_view("NIKON D70\0", 10))});
    }
}

}  // namespace
}  // namespace quorrin
