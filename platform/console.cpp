#include "platform/console.h"

#include <unistd.h>

#include <csignal>

namespace quorrin {

namespace {

std::atomic<bool>* stopFlag = nullptr;

extern "C" void RequestStop(int) { stopFlag->store(true); }

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void UseUtf8Console() {}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void SetStopOnInterrupt(std::atomic<bool>& stop)
{
    stopFlag = &stop;
    // SA_RESETHAND: the handler is used once; a second interrupt ends the process.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopThisProcess() { return raise(SIGSTOP) == 0; }

}  // namespace quorrin
