/*
 * Sorts the program's start into printing a text, refusing or opening the window, and words the
 * messages for a missing or unreachable display. Nothing here keeps state or reads the
 * environment: RunApplication passes in the arguments and the getenv results, null included. It
 * calls ReadCommandLine first and DisplayAvailable only for a window start; DisplayUnreachableText
 * serves the later case, when the toolkit fails fatally while starting.
 */
#include "app/command_line.h"

#include <string_view>

namespace quorrin {
namespace {

// A variable set to an empty string counts as not set. The null test has to come first, as *value
// would otherwise read through null.
bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        return {};
    }
    const std::string& first = arguments.front();
    if (first == "--help" || first == "-h") {
        return {StartRequest::Help, {}};
    }
    if (first == "--version") {
        return {StartRequest::Version, {}};
    }
    // Later arguments are not looked at: "--help x" gives Help, while "x --help" gives Unknown
    // with "x".
    return {StartRequest::Unknown, first};
}

std::string UsageText()
{
    return "usage: quorrin-photo\n"
           "       quorrin-photo --help | --version\n"
           "\n"
           "Opens the Quorrin photo organiser's window: drop a folder onto it, choose a save folder and press the\n"
           "start button to file every photo and video beneath the folder into year and month folders by date.\n"
           "Speaks Chinese under a Chinese locale or none, and English under any other (LC_ALL, LC_MESSAGES, LANG).\n"
           "Needs a graphical display; quorrin-photo-batch files the same way without one.\n"
           "\n"
           "  --help     show this text\n"
           "  --version  show the version\n";
}

namespace {

// The platform plugin asked for in QT_QPA_PLATFORM ("name:options", or several names separated by ";" of which the
// first is tried first); empty when none is.
std::string_view AskedPlatform(const char* qpaPlatform)
{
    if (!IsSet(qpaPlatform)) {
        return {};
    }
    const std::string_view platform = qpaPlatform;
    // "wayland;xcb" gives "wayland" and "vnc:size=1x1" gives "vnc"; without a separator
    // find_first_of returns npos, which keeps the whole name.
    return platform.substr(0, platform.find_first_of(":;"));
}

}  // namespace

bool DisplayAvailable(const char* qpaPlatform, const char* display, const char* waylandDisplay)
{
    if (IsSet(qpaPlatform)) {
        const std::string_view platform = AskedPlatform(qpaPlatform);
        if (platform == "xcb") {
            return IsSet(display);
        }
        // Comparing the prefix also accepts names such as "wayland-egl"; substr shortens itself
        // for a name under seven characters.
        if (platform.substr(0, 7) == "wayland") {
            return IsSet(waylandDisplay);
        }
        return true;
    }
    return IsSet(display) || IsSet(waylandDisplay);
}

std::string DisplayUnreachableText(const char* qpaPlatform, const char* display, const char* waylandDisplay)
{
    const std::string_view platform = AskedPlatform(qpaPlatform);
    // With no platform asked for, DISPLAY wins when both variables are set.
    const bool wayland = platform.substr(0, 7) == "wayland" || (platform.empty() && !IsSet(display));
    std::string named;
    if (wayland && IsSet(waylandDisplay)) {
        named = std::string(" ") + waylandDisplay + " (WAYLAND_DISPLAY)";
    } else if (!wayland && IsSet(display)) {
        named = std::string(" ") + display + " (DISPLAY)";
    } else if (!platform.empty()) {
        named = " of the window platform " + std::string(platform) + " (QT_QPA_PLATFORM)";
    }
    return "quorrin-photo: cannot open the display" + named +
           ": no display server answers there, or this user may not use it (quorrin-photo-batch files without a "
           "display)\n";
}

std::string NoDisplayText()
{
    return "quorrin-photo: needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY names one "
           "(quorrin-photo-batch files without a display)\n";
}

}  // namespace quorrin
