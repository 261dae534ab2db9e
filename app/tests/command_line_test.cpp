// The window program's command line, and what it says without a display: run as its own program, as a script or a
// packaging tool would run it.
#include "app/command_line.h"

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

// A display that is named but answers nobody: one line naming it and the exit status 1, never the toolkit's page about
// its plugins and a core dump.
TEST(WindowProgram, SaysInOneLineThatTheNamedDisplayCannotBeOpened)
{
    // No server listens on a display of that number here.
    const char* display = ":59123";
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X59123"));
    for (const char* platform : {static_cast<const char*>(nullptr), "xcb"}) {
        SCOPED_TRACE(platform != nullptr ? platform : "(no platform asked for)");
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", display, 1);
        if (platform != nullptr) {
            setenv("QT_QPA_PLATFORM", platform, 1);
        } else {
            unsetenv("QT_QPA_PLATFORM");
        }
        const TempDir scratch;
        const ProgramOutcome outcome = testing::RunProgram(QUORRIN_PHOTO_PROGRAM, {}, scratch);
        EXPECT_EQ(outcome.status, 1);  // -1 for a program killed by a signal (abort)
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, DisplayUnreachableText(platform, display, nullptr));
    }
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
}

TEST(DisplayUnreachableText, NamesTheDisplayThatWasTried)
{
    EXPECT_EQ(DisplayUnreachableText(nullptr, ":7", nullptr),
              "quorrin-photo: cannot open the display :7 (DISPLAY): no display server answers there, or this user may "
              "not use it (quorrin-photo-batch files without a display)\n");
    const std::string wayland = DisplayUnreachableText("wayland", ":7", "wayland-1");
    EXPECT_EQ(wayland.rfind("quorrin-photo: cannot open the display wayland-1 (WAYLAND_DISPLAY): ", 0), 0u) << wayland;
    const std::string onlyWayland = DisplayUnreachableText(nullptr, nullptr, "wayland-1");
    EXPECT_EQ(onlyWayland.rfind("quorrin-photo: cannot open the display wayland-1 (WAYLAND_DISPLAY): ", 0), 0u);
    const std::string other = DisplayUnreachableText("eglfs", nullptr, nullptr);
    EXPECT_EQ(other.rfind("quorrin-photo: cannot open the display of the window platform eglfs (QT_QPA_PLATFORM): ", 0),
              0u)
        << other;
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
