#pragma once
// The process entry: start-up, the message loop, and the exit clean-up.

#include "app/window_events.h"

namespace quorrin {

// Brings up the window platform, creates the shared objects, registers the exit clean-up, starts the image
// library, shows the main window and runs the message loop until that window is closed. Returns 0 then.
// Command-line arguments are not used.
int RunApplication();

// RunApplication within an application object that already exists, with the window's events handed to
// `routines`: everything after bringing up the window platform. Closing the main window ends the message loop;
// the exit clean-up, run as the application quits, first waits for a running batch. Returns the loop's code.
int RunMainWindow(const EventRoutines& routines = EventRoutines::Default());

}  // namespace quorrin
