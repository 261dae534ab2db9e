#include "app/command_line.h"

#include <string_view>

namespace quorrin {
namespace {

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
    return {StartRequest::Unknown, first};
}

std::string UsageText()
{
    return "usage: quorrin-photo\n"
           "       quorrin-photo --help | --version\n"
           "\n"
           "Opens the Quorrin photo organiser's window: drop a folder onto it, choose a save folder and press the\n"
           "start button to file every photo and video beneath the folder into year and month folders by date.\n"
           "Needs a graphical display; quorrin-photo-batch files the same way without one.\n"
           "\n"
           "  --help     show this text\n"
           "  --version  show the version\n";
}

bool DisplayAvailable(const char* qpaPlatform, const char* display, const char* waylandDisplay)
{
    if (IsSet(qpaPlatform)) {
        // "name:options", or several names separated by ";" of which the first is tried first.
        std::string_view platform = qpaPlatform;
        platform = platform.substr(0, platform.find_first_of(":;"));
        if (platform == "xcb") {
            return IsSet(display);
        }
        if (platform.substr(0, 7) == "wayland") {
            return IsSet(waylandDisplay);
        }
        return true;
    }
    return IsSet(display) || IsSet(waylandDisplay);
}

std::string NoDisplayText()
{
    return "quorrin-photo: needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY names one "
           "(quorrin-photo-batch files without a display)\n";
}

}  // namespace quorrin
