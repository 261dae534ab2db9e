// The console of a command-line program on Windows.
#include "platform/console.h"

#include "platform/windows/windows_calls.h"

#include <io.h>
#include <shellapi.h>

namespace quorrin {

namespace {

std::atomic<bool>* stopFlag = nullptr;
std::atomic<int> interrupts{0};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            // The first asks the program to stop after the files in flight; a second is left to the system, which
            // ends the process.
            if (interrupts.fetch_add(1) == 0) {
                stopFlag->store(true);
                return TRUE;
            }
            return FALSE;
        default:
            // Closing the console, logging off, shutting down: the system ends the process once this returns, or once
            // its time is up. The run is asked to stop and given that time to end its files in flight; the process
            // ends when it has (the program's end ends this thread too).
            stopFlag->store(true);
            Sleep(INFINITE);
            return TRUE;
    }
}

}  // namespace

std::vector<std::string> ProgramArguments(int, char**)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(windows::Utf8FromWide(wide[i], wcslen(wide[i])));
    }
    LocalFree(wide);
    return arguments;
}

void UseUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

bool IsTerminal(std::FILE* stream)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void SetStopOnInterrupt(std::atomic<bool>& stop)
{
    stopFlag = &stop;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StopThisProcess() { return false; }

}  // namespace quorrin
