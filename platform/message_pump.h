#pragma once
// The window's message pump, for work that runs a long while on the UI thread (the search of a large tree): such
// work calls PumpMessages now and then, so that the window keeps painting and answering meanwhile.
//
// The window program installs its pump at start-up (platform/qt/qt_message_pump.h). A program without a window
// installs none and PumpMessages does nothing there, so the layers below the window need no window library.

namespace quorrin {

// Handles every message waiting for the calling thread, without waiting for new ones.
using MessagePump = void (*)();

// Installs `pump` for the whole process; null removes it. Safe to call from any thread.
void SetMessagePump(MessagePump pump);

// Runs the installed pump; does nothing when there is none.
void PumpMessages();

}  // namespace quorrin
