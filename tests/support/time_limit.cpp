/*
 * Forks a child to run the step, then polls it every 10 ms until it ends or the deadline passes.
 */
#include "tests/support/time_limit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace quorrin::testing {

std::optional<int> ResultWithin(std::chrono::milliseconds limit, const std::function<int()>& step)
{
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    // _exit skips the exit handlers and stream buffers copied from the parent. Only the low eight
    // bits survive: a step returning 256 reads as 0.
    if (child == 0) {
        ::_exit(step() & 0xFF);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!WIFEXITED(status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

}  // namespace quorrin::testing
