/*
 * Starts a program with posix_spawn, its input from /dev/null and its two output streams going to
 * files, waits for it and reads the files back. Files, unlike pipes, cannot fill up and block the
 * child while the parent waits. Their names are fixed, so another run in the same folder
 * overwrites them.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace quorrin::testing {

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments, const TempDir& scratch)
{
    const std::string out = (scratch.Path() / "stdout.txt").string();
    const std::string err = (scratch.Path() / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // These pointers lead into words, which must stay unchanged until posix_spawn returns.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramOutcome outcome;
    if (started != 0) {
        return outcome;
    }
    int status = 0;
    pid_t waited = -1;
    // A signal handled by the test process can interrupt the wait; the child is still running
    // then.
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        return outcome;
    }
    // A program killed by a signal gives -1, yet its output is still read.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadFile(out);
    outcome.err = ReadFile(err);
    return outcome;
}

}  // namespace quorrin::testing
