#include "platform/open_file_limit.h"

#include <sys/resource.h>

#include <cstdio>
#include <limits>

namespace quorrin {

namespace {

// The most a process may ask for where the hard limit is "unlimited": the kernel's own ceiling.
rlim_t KernelCeiling()
{
    unsigned long long ceiling = 1024 * 1024;
    if (std::FILE* file = std::fopen("/proc/sys/fs/nr_open", "r")) {
        if (std::fscanf(file, "%llu", &ceiling) != 1) {
            ceiling = 1024 * 1024;
        }
        std::fclose(file);
    }
    return static_cast<rlim_t>(ceiling);
}

}  // namespace

std::size_t RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 256;  // what every system gives at least
    }
    if (limit.rlim_cur != RLIM_INFINITY && (limit.rlim_max == RLIM_INFINITY || limit.rlim_cur < limit.rlim_max)) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? KernelCeiling() : limit.rlim_max;
        if (raised.rlim_cur > limit.rlim_cur && setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > std::numeric_limits<std::size_t>::max()) {
        return std::numeric_limits<std::size_t>::max();
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace quorrin
