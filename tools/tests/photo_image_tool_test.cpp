// The picture tool, run as its own program as a script would run it.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using quorrin::testing::ReadFile;
using quorrin::testing::TempDir;

using Outcome = quorrin::testing::ProgramOutcome;

Outcome RunTool(const TempDir& scratch, const std::vector<std::string>& arguments)
{
    return quorrin::testing::RunProgram(QUORRIN_PHOTO_IMAGE_PROGRAM, arguments, scratch);
}

std::string Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(PhotoImageTool, AnswersWrongArgumentsWithUsageAndTwo)
{
    TempDir dir;
    const std::string picture = dir.WriteFile("a.png", Png(4, 3));
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"resize", picture},
        {"info"},
        {"info", picture, picture},
        {"encoders", "x"},
        {"params"},
        {"params", "webp"},
        {"convert", picture},
        {"convert", picture, dir.Text() + "/b", "--format", "xyz"},
        {"convert", picture, dir.Text() + "/b", "--quality", "101"},
        {"convert", picture, dir.Text() + "/b", "--quality"},
        {"convert", picture, dir.Text() + "/b", "--colour"},
        {"rotate", picture, dir.Text() + "/b", "8"},
        {"rotate", picture, dir.Text() + "/b", "-1"},
        {"thumbnail", picture, dir.Text() + "/b", "10"},
        {"thumbnail", picture, dir.Text() + "/b", "ten", "10"},
        {"pages", dir.Text() + "/b"},
        {"frames"},
        {"set-property", picture, dir.Text() + "/b", "272", "2"},
        {"set-property", picture, dir.Text() + "/b", "274", "3", "70000"},
        {"set-property", picture, dir.Text() + "/b", "274", "5", "1"},
        {"remove-property", picture, dir.Text() + "/b"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0] + " ...");
        const Outcome outcome = RunTool(dir, arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("usage: quorrin-photo-image"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "b"));
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"--help"}, {"info", "--help"}, {"convert", "a", "--help"}, {"params", "-h"}}) {
        const Outcome outcome = RunTool(dir, help);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_NE(outcome.out.find("usage: quorrin-photo-image"), std::string::npos);
    }
}

TEST(PhotoImageTool, InfoShowsThePictureAsTheObjectSeesIt)
{
    TempDir dir;
    const Outcome outcome = RunTool(dir, {"info", dir.WriteFile("a.png", Png(5, 3))});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("raw format: {B96B3CAF-0728-11D3-9D7B-0000F81EF32E} (PNG)"), std::string::npos);
    EXPECT_NE(outcome.out.find("size: 5 x 3"), std::string::npos);
    EXPECT_NE(outcome.out.find("pixel format: 0x00021808"), std::string::npos);
    EXPECT_NE(outcome.out.find("frames: {7462DC86-6180-4C7E-8E3F-EE7333A7A483} (page) 1"), std::string::npos);

    const Outcome missing = RunTool(dir, {"info", dir.Text() + "/missing.png"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.png: FileNotFound"), std::string::npos);
}

TEST(PhotoImageTool, ListsEncodersAndTheirParameters)
{
    TempDir dir;
    const Outcome encoders = RunTool(dir, {"encoders"});
    ASSERT_EQ(encoders.status, 0);
    EXPECT_NE(encoders.out.find("{557CF401-1A04-11D3-9A73-0000F81EF32E} {B96B3CAE-0728-11D3-9D7B-0000F81EF32E}"),
              std::string::npos);
    EXPECT_NE(encoders.out.find("image/tiff"), std::string::npos);
    const Outcome jpeg = RunTool(dir, {"params", "jpeg"});
    ASSERT_EQ(jpeg.status, 0) << jpeg.err;
    EXPECT_NE(jpeg.out.find("{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB} type 6 values 1: 0 100"), std::string::npos);
    EXPECT_EQ(RunTool(dir, {"params", "png"}).out, "no parameters\n");
}

TEST(PhotoImageTool, ConvertsBetweenFormats)
{
    TempDir dir;
    const std::string png = dir.WriteFile("a.png", Png(6, 4));
    const std::string jpeg = dir.Text() + "/a.jpg";
    ASSERT_EQ(RunTool(dir, {"convert", png, jpeg, "--format", "jpeg", "--quality", "80"}).status, 0);
    EXPECT_EQ(ReadFile(jpeg).substr(0, 2), "\xFF\xD8");
    ASSERT_EQ(RunTool(dir, {"convert", jpeg, dir.Text() + "/b"}).status, 0);
    EXPECT_EQ(ReadFile(dir.Path() / "b").substr(1, 3), "PNG");
    ASSERT_EQ(
        RunTool(dir, {"convert", png, dir.Text() + "/c.gif", "--format", "{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}"})
            .status,
        0);
    EXPECT_EQ(ReadFile(dir.Path() / "c.gif").substr(0, 6), "GIF89a");

    const Outcome refused = RunTool(dir, {"convert", png, dir.Text() + "/d.png", "--quality", "50"});
    EXPECT_EQ(refused.status, 1);  // the PNG encoder takes no quality
    EXPECT_NE(refused.err.find("d.png: InvalidParameter"), std::string::npos);
    const Outcome notPicture =
        RunTool(dir, {"convert", dir.WriteFile("n.txt", std::string(100, 'n')), dir.Text() + "/e"});
    EXPECT_EQ(notPicture.status, 1);
    EXPECT_NE(notPicture.err.find("n.txt: UnknownImageFormat"), std::string::npos);
}

TEST(PhotoImageTool, EditsAndSavesPictures)
{
    TempDir dir;
    const std::string png = dir.WriteFile("a.png", Png(6, 4));
    ASSERT_EQ(RunTool(dir, {"rotate", png, dir.Text() + "/r.png", "1"}).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(dir.Text() + "/r.png")).size(), QSize(4, 6));
    ASSERT_EQ(RunTool(dir, {"thumbnail", png, dir.Text() + "/t.png", "3", "2"}).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(dir.Text() + "/t.png")).size(), QSize(3, 2));
    const Outcome zero = RunTool(dir, {"thumbnail", png, dir.Text() + "/z.png", "0", "0"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_NE(zero.err.find("InvalidParameter"), std::string::npos);

    const std::string tiff = dir.Text() + "/pages.tif";
    ASSERT_EQ(RunTool(dir, {"pages", tiff, png, dir.Text() + "/r.png", dir.Text() + "/t.png"}).status, 0);
    const Outcome frames = RunTool(dir, {"frames", tiff});
    ASSERT_EQ(frames.status, 0);
    EXPECT_EQ(frames.out, "{7462DC86-6180-4C7E-8E3F-EE7333A7A483} (page) 3\n");
    const Outcome brokenPage =
        RunTool(dir, {"pages", dir.Text() + "/broken.tif", png, dir.WriteFile("n.txt", std::string(100, 'n'))});
    EXPECT_EQ(brokenPage.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "broken.tif"));

    const std::string jpeg = dir.Text() + "/a.jpg";
    ASSERT_EQ(RunTool(dir, {"convert", png, jpeg, "--format", "jpeg"}).status, 0);
    ASSERT_EQ(RunTool(dir, {"set-property", jpeg, dir.Text() + "/m.jpg", "272", "2", "Tool model"}).status, 0);
    ASSERT_EQ(RunTool(dir, {"set-property", dir.Text() + "/m.jpg", dir.Text() + "/o.jpg", "274", "3", "6"}).status, 0);
    const Outcome info = RunTool(dir, {"info", dir.Text() + "/o.jpg"});
    EXPECT_NE(info.out.find(" 272"), std::string::npos);
    EXPECT_NE(info.out.find(" 274"), std::string::npos);
    ASSERT_EQ(RunTool(dir, {"remove-property", dir.Text() + "/o.jpg", dir.Text() + "/p.jpg", "272"}).status, 0);
    EXPECT_EQ(RunTool(dir, {"info", dir.Text() + "/p.jpg"}).out.find(" 272"), std::string::npos);
    const Outcome absent = RunTool(dir, {"remove-property", png, dir.Text() + "/q.png", "272"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_NE(absent.err.find("PropertyNotFound"), std::string::npos);
}

}  // namespace
