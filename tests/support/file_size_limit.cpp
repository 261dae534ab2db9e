/*
 * The constructor ignores SIGXFSZ before it lowers the limit, so no write in between can end the
 * process; the destructor puts the limit back first and the signal second, and does nothing unless
 * both steps had worked.
 */
#include "tests/support/file_size_limit.h"

#include <algorithm>

namespace quorrin::testing {

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uintmax_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &former_) != 0) {
        return;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, &formerSignal_) != 0) {
        return;
    }
    // The hard limit stays as it was, so the destructor may raise the soft one again.
    rlimit limited = former_;
    // Lowering the soft limit needs no rights; a limit already lower stays.
    limited.rlim_cur = std::min<rlim_t>(former_.rlim_cur, static_cast<rlim_t>(bytes));
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        sigaction(SIGXFSZ, &formerSignal_, nullptr);
        return;
    }
    active_ = true;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    if (!active_) {
        return;
    }
    setrlimit(RLIMIT_FSIZE, &former_);
    sigaction(SIGXFSZ, &formerSignal_, nullptr);
}

}  // namespace quorrin::testing
