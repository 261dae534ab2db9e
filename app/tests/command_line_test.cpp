// The window program's command line, and what it says without a display: run as its own program, as a script or a
// packaging tool would run it.
#include "app/command_line.h"

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorrin {
namespace {

using testing::ProgramOutcome;
using testing::TempDir;

// The program run with no display at all.
ProgramOutcome RunWithoutDisplay(const std::vector<std::string>& arguments)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        unsetenv(name);
    }
    const TempDir scratch;
    return testing::RunProgram(QUORRIN_PHOTO_PROGRAM, arguments, scratch);
}

TEST(WindowProgram, AnswersHelpAndVersionAndSaysInOneLineThatItNeedsADisplay)
{
    const ProgramOutcome help = RunWithoutDisplay({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, UsageText());
    EXPECT_EQ(help.err, "");

    const ProgramOutcome version = RunWithoutDisplay({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quorrin-photo 1.", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");

    const ProgramOutcome window = RunWithoutDisplay({});
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(window.out, "");
    EXPECT_EQ(window.err, NoDisplayText());

    const ProgramOutcome unknown = RunWithoutDisplay({"--frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "quorrin-photo: unknown argument --frobnicate\n\n" + UsageText());
}

TEST(DisplayAvailable, FollowsThePlatformTheToolkitWouldChoose)
{
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, "", "", false},
        {nullptr, ":0", nullptr, true},
        {nullptr, nullptr, "wayland-0", true},
        {"", ":0", nullptr, true},
        {"xcb", nullptr, "wayland-0", false},
        {"xcb", ":1", nullptr, true},
        {"wayland", ":0", nullptr, false},
        {"wayland-egl", nullptr, "wayland-0", true},
        {"wayland;xcb", ":0", nullptr, false},  // the first is tried first
        {"offscreen", nullptr, nullptr, true},
        {"vnc:size=800x600", nullptr, nullptr, true},
        {"xcb:nograb", ":0", nullptr, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayAvailable(c.platform, c.display, c.wayland), c.available)
            << (c.platform ? c.platform : "(unset)") << " " << (c.display ? c.display : "(unset)") << " "
            << (c.wayland ? c.wayland : "(unset)");
    }
}

}  // namespace
}  // namespace quorrin
