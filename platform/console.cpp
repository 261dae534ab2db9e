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
    // SA_RESETHAND: the handler is used once; a second Ctrl-C or SIGTERM ends the process.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal hangs up its programs once from the kernel and once more from the shell that ran them: every
    // hang-up only asks for the stop, which lets the files in flight end whole.
    action.sa_flags = 0;
    sigaction(SIGHUP, &action, nullptr);
}

bool StopThisProcess() { return raise(SIGSTOP) == 0; }

}  // namespace quorrin
