#pragma once
// The message pump of Qt's event loop, for the window program (see platform/message_pump.h).

namespace quorrin {

// Installs the pump that handles every event waiting for the calling thread (QCoreApplication::processEvents), and
// does nothing while there is no application object.
void InstallQtMessagePump();

}  // namespace quorrin
