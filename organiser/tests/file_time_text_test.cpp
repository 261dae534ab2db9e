#include "organiser/file_time_text.h"

#include "tests/support/temp_dir.h"
#include "tests/support/time_zone.h"
#include "tests/support/unprivileged_user.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quorrin {
namespace {

using quorrin::testing::ScopedTimeZone;
using quorrin::testing::TempDir;

void SetLastWriteTime(const std::string& path, std::time_t seconds, long nanoseconds = 0)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string LocalText(std::time_t seconds)
{
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

TEST(ReadFileTimeTexts, GivesTheLastWriteTimeOnTheLocalClockOfThatDay)
{
    // Berlin keeps summer time, so a conversion with today's offset for every date gets either the winter or
    // the summer rows wrong, whatever the day the test runs.
    const ScopedTimeZone berlin("Europe/Berlin");
    TempDir dir;
    const std::string file = dir.WriteFile("photo.jpg", "x");
    const struct {
        std::time_t utcSeconds;
        long nanoseconds;
        const char* expected;
    } cases[] = {
        {1583050500, 0, "2020-03-01 09:15:00"},          // winter
        {1563184800, 0, "2019-07-15 12:00:00"},          // summer
        {1547550000, 0, "2019-01-15 12:00:00"},          // winter, a year earlier
        {1609455600, 0, "2021-01-01 00:00:00"},          // local midnight, the day before in UTC
        {1554069599, 999999999, "2019-03-31 23:59:59"},  // fractions are cut, never rounded into the next day
        {951829445, 0, "2000-02-29 14:04:05"},          {0, 0, "1970-01-01 01:00:00"},
    };
    for (const auto& c : cases) {
        SetLastWriteTime(file, c.utcSeconds, c.nanoseconds);
        std::string creation;
        std::string lastWrite;
        ASSERT_TRUE(ReadFileTimeTexts(file, creation, lastWrite)) << c.expected;
        EXPECT_EQ(lastWrite, c.expected);
    }
}

TEST(ReadFileTimeTexts, GivesTheBirthTimeAsTheCreationText)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    TempDir dir;
    const std::string file = dir.WriteFile("photo.jpg", "x");
    SetLastWriteTime(file, 1547550000);

    std::string creation;
    std::string lastWrite;
    ASSERT_TRUE(ReadFileTimeTexts(file, creation, lastWrite));
    EXPECT_EQ(lastWrite, "2019-01-15 12:00:00");
    struct statx info {};
    ASSERT_EQ(statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &info), 0);
    if ((info.stx_mask & STATX_BTIME) != 0) {
        // The file system's own clock stamps the birth time; on a host-backed or network file system it can run
        // a second ahead of this process's clock, so the text is checked against what the file system says.
        EXPECT_EQ(creation, LocalText(static_cast<std::time_t>(info.stx_btime.tv_sec)));
    } else {
        EXPECT_EQ(creation, lastWrite) << "without a birth time the last-write time stands in";
    }
}

TEST(ReadFileTimeTexts, LeavesBothTextsUntouchedWhenTheFileCannotBeOpened)
{
    TempDir dir;
    const std::string file = dir.WriteFile("photo.jpg", "x");
    const std::string cases[] = {
        dir.Text() + "/missing.jpg",
        dir.Text(),  // a folder is no file
        file + "/inner.jpg",
        "",
        dir.Text() + std::string("/photo.jpg\0x", 11),
    };
    for (const std::string& path : cases) {
        std::string creation = "kept";
        std::string lastWrite = "kept too";
        EXPECT_FALSE(ReadFileTimeTexts(path, creation, lastWrite)) << path;
        EXPECT_EQ(creation, "kept") << path;
        EXPECT_EQ(lastWrite, "kept too") << path;
    }
}

TEST(ReadFileTimeTexts, FailsForAFileItMayNotRead)
{
    testing::RunAsUnprivilegedUser([] {
        TempDir dir;
        const std::string file = dir.WriteFile("photo.jpg", "x");
        ASSERT_EQ(chmod(file.c_str(), 0), 0);
        std::string creation;
        std::string lastWrite;
        EXPECT_FALSE(ReadFileTimeTexts(file, creation, lastWrite));
        EXPECT_TRUE(creation.empty());
        EXPECT_TRUE(lastWrite.empty());
    });
}

}  // namespace
}  // namespace quorrin
