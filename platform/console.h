#pragma once
// What a command-line program asks of the system: its arguments as UTF-8 texts, a console that shows them, whether
// a stream is a terminal, and a stop asked for from the keyboard or by the system.

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace quorrin {

// The program's arguments after its name, as UTF-8 texts: argv as given on POSIX systems; on Windows taken from
// the wide command line, so that any file name reaches the program whatever the system's code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes the console show the UTF-8 texts the program writes (Windows consoles take a code page; elsewhere nothing
// to do). Output to a file or a pipe is UTF-8 either way.
void UseUtf8Console();

// Whether the stream is a terminal (a console window), where a progress bar may be drawn.
bool IsTerminal(std::FILE* stream);

// From now on an interrupt (Ctrl-C, SIGTERM, a hang-up of the terminal (SIGHUP); on Windows Ctrl-C, Ctrl-Break and the
// console's close, log-off and shut-down) sets `stop` instead of ending the process. A second Ctrl-C (or SIGTERM, or
// Ctrl-Break) ends the process at once; a hang-up never does. On Windows the console's close, log-off and shut-down
// give the program the time the system allows (some seconds) to end by itself. `stop` must live as long as the
// process.
void SetStopOnInterrupt(std::atomic<bool>& stop);

// Stops the process until another one continues it (SIGSTOP, for tests that change the world at a chosen moment);
// false where the system has no such stop (Windows).
bool StopThisProcess();

}  // namespace quorrin
