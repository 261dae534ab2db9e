/*
 * Holds one process-wide pump pointer and runs it on the calling thread.
 */
#include "platform/message_pump.h"

#include <atomic>

namespace quorrin {

namespace {

std::atomic<MessagePump> installedPump{nullptr};

}  // namespace

void SetMessagePump(MessagePump pump) { installedPump.store(pump); }

void PumpMessages()
{
    // Loaded once, so a concurrent removal cannot null it between test and call.
    if (const MessagePump pump = installedPump.load(); pump != nullptr) {
        pump();
    }
}

}  // namespace quorrin
