#pragma once
// The window program's command line and what it needs before a window can open. The program takes no arguments
// but --help and --version, which it answers without a display, as scripts and packaging tools expect.

#include <string>
#include <vector>

namespace quorrin {

enum class StartRequest {
    Window,   // no arguments: open the window
    Help,     // --help or -h: print the usage
    Version,  // --version: print the version
    Unknown,  // anything else: name it, print the usage, exit with 2
};

struct CommandLine {
    StartRequest request = StartRequest::Window;
    std::string unknown;  // the first argument not understood, for Unknown
};

// The first argument decides; the arguments exclude the program's name.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// The usage text, for --help and after an unknown argument.
std::string UsageText();

// Whether the window platform that the toolkit would choose can open a window, from the environment variables
// that choose it (null when not set): the platform asked for in QT_QPA_PLATFORM ("xcb" needs DISPLAY, "wayland..."
// needs WAYLAND_DISPLAY, any other, such as "offscreen" or "vnc", needs neither), or else DISPLAY or
// WAYLAND_DISPLAY. Without this check the toolkit aborts with a page about its plugins.
bool DisplayAvailable(const char* qpaPlatform, const char* display, const char* waylandDisplay);

// The one line said when there is no display.
std::string NoDisplayText();

// The one line said when the display that the environment names (as for DisplayAvailable; null when not set) cannot
// be opened: no server there, or this user may not use it.
std::string DisplayUnreachableText(const char* qpaPlatform, const char* display, const char* waylandDisplay);

}  // namespace quorrin
