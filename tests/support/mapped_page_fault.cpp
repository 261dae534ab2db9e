/*
 * Forks a child that maps a two-page temporary file, cuts the file to nothing and reads from the
 * second page, then judges by how the child ended.
 */
#include "tests/support/mapped_page_fault.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quorrin::testing {

namespace {

bool TryInAChild()
{
    const long page = sysconf(_SC_PAGESIZE);
    std::string path = (std::filesystem::temp_directory_path() / "quorrin-fault-XXXXXX").string();
    const int file = mkstemp(path.data());
    if (file < 0) {
        return false;
    }
    const std::vector<char> bytes(static_cast<std::size_t>(2 * page), 'x');
    const bool written = write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const pid_t child = written ? fork() : -1;
    if (child == 0) {
        // A child inherits an ignored SIGBUS, and a handler too; with either, it might not die of
        // the signal.
        signal(SIGBUS, SIG_DFL);
        void* view = mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, file, 0);
        if (view == MAP_FAILED || ftruncate(file, 0) != 0) {
            // Any normal exit, 2 or 0, counts as no fault.
            _exit(2);
        }
        // The volatile read keeps the compiler from dropping an access whose value goes unused.
        static_cast<void>(static_cast<const volatile char*>(view)[page]);
        _exit(0);
    }
    int status = 0;
    const bool faulted =
        child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
    close(file);
    unlink(path.c_str());
    return faulted;
}

}  // namespace

bool CutMappedPagesFault()
{
    static const bool faults = TryInAChild();
    return faults;
}

}  // namespace quorrin::testing
