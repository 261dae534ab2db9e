#pragma once
// The process entry: start-up, the message loop, and the exit clean-up.

namespace quorrin {

// Brings up the window platform, creates the shared objects, registers the exit clean-up, starts the image
// library, shows the main window and runs the message loop until that window is closed. Returns 0 then.
// Command-line arguments are not used.
int RunApplication();

}  // namespace quorrin
