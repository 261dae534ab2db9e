#pragma once
// The process entry: start-up, the message loop, and the exit clean-up.

#include "app/window_events.h"

namespace quorrin {

// Answers --help and --version (printing to standard output, returning 0) and refuses any other argument (usage on
// standard error, 2) without a display. Otherwise, without a display it says so in one line and returns 1; with
// one it brings up the window platform, creates the shared objects, registers the exit clean-up, starts the image
// library, shows the main window and runs the message loop until that window is closed, and returns 0 then.
int RunApplication(int argc, char** argv);

// RunApplication within an application object that already exists, with the window's events handed to
// `routines`: everything after bringing up the window platform. Closing the main window ends the message loop;
// the exit clean-up, run as the application quits, first waits for a running batch. Returns the loop's code.
int RunMainWindow(const EventRoutines& routines = EventRoutines::Default());

}  // namespace quorrin
