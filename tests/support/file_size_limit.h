#pragma once
// Makes a write run out of room without root or a file system of its own: while the object lives, no file this
// process writes may grow past a given size. A write past it fails with EFBIG, part way as on a full disk (where
// it fails with ENOSPC). The signal the system sends for such a write (SIGXFSZ, which would end the process) is
// ignored meanwhile. The former limit and signal handling come back when the object goes away.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace quorrin::testing {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(std::uintmax_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    // False when the limit could not be set (the test should then stop: writes would not fail).
    bool Active() const { return active_; }

private:
    rlimit former_{};
    struct sigaction formerSignal_ {};
    bool active_ = false;
};

}  // namespace quorrin::testing
