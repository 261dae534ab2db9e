#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <limits>
#include <mutex>

namespace quorrin {

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0) {
        const int saved = errno;
        close(fd_);
        errno = saved;
    }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        FileDescriptor old(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::size_t MemoryPageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

FileDescriptor OpenForReading(const std::string& path, bool noFollow)
{
    if (path.empty() || path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return FileDescriptor();
    }
    return FileDescriptor(
        open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0)));
}

namespace {

// A page of a mapped file that cannot be read (a failing sector, or a page past the end of a file that another
// program truncated) raises SIGBUS in the thread that touched it, which would end the whole run. The views of
// files are listed here; the handler puts a page of zeros over such a page of a listed view, notes the failure for
// the view's owner and lets the reading instruction run again. Every other SIGBUS goes on as before.
struct GuardedView {
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> start{0};  // 0 while the slot lists no view
    std::atomic<std::uintptr_t> end{0};
    std::atomic<int> failure{0};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handler of failed page reads may only use lock-free atomics");

// One view per reading thread at a time; a run never has nearly as many threads.
constexpr int kGuardedViews = 1024;
GuardedView guardedViews[kGuardedViews];
std::uintptr_t guardPageSize = 0;
struct sigaction busActionBefore {};

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const int saved = errno;
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedView& view : guardedViews) {
        const std::uintptr_t start = view.start.load(std::memory_order_acquire);
        if (start == 0 || at < start || at >= view.end.load(std::memory_order_relaxed)) {
            continue;
        }
        void* page = reinterpret_cast<void*>(at & ~(guardPageSize - 1));
        if (mmap(page, guardPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            int none = 0;
            view.failure.compare_exchange_strong(none, EIO);
            errno = saved;
            return;
        }
        break;
    }
    errno = saved;
    if ((busActionBefore.sa_flags & SA_SIGINFO) != 0 && busActionBefore.sa_sigaction != nullptr) {
        busActionBefore.sa_sigaction(signal, info, context);
        return;
    }
    if (busActionBefore.sa_handler != SIG_DFL && busActionBefore.sa_handler != SIG_IGN) {
        busActionBefore.sa_handler(signal);
        return;
    }
    // The fault repeats once this returns and ends the process as it would have without this handler.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &standard, nullptr);
}

bool InstallBusErrorHandler()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        guardPageSize = static_cast<std::uintptr_t>(MemoryPageSize());
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        installed = sigaction(SIGBUS, &action, &busActionBefore) == 0;
    });
    return installed;
}

// The slot that now lists the view of `size` bytes at `data`; -1 when every slot is taken.
int GuardView(const std::uint8_t* data, std::size_t size)
{
    for (int slot = 0; slot < kGuardedViews; ++slot) {
        GuardedView& view = guardedViews[slot];
        bool free = false;
        if (view.taken.compare_exchange_strong(free, true, std::memory_order_acquire)) {
            view.failure.store(0, std::memory_order_relaxed);
            view.end.store(reinterpret_cast<std::uintptr_t>(data) + size, std::memory_order_relaxed);
            view.start.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
            return slot;
        }
    }
    return -1;
}

void UnguardView(int slot)
{
    GuardedView& view = guardedViews[slot];
    view.start.store(0, std::memory_order_release);
    view.end.store(0, std::memory_order_relaxed);
    view.taken.store(false, std::memory_order_release);
}

}  // namespace

bool ReadOnlyMapping::Map(const FileDescriptor& file, std::size_t size)
{
    Release();
    if (size == 0) {
        errno = EINVAL;
        return false;
    }
    // Zero pages reserved behind the file's pages, so that zero bytes follow the file's even when it ends on a page
    // end (the kernel fills the rest of the file's last page with zeros).
    const std::size_t page = MemoryPageSize();
    if (size > std::numeric_limits<std::size_t>::max() - 2 * page) {
        errno = ENOMEM;
        return false;
    }
    const std::size_t length = (size / page + 1) * page;
    void* reserved = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) {
        return false;
    }
    if (!InstallBusErrorHandler()) {
        munmap(reserved, length);
        errno = ENOTSUP;
        return false;
    }
    const int guard = GuardView(static_cast<std::uint8_t*>(reserved), length);
    if (guard < 0) {
        munmap(reserved, length);
        errno = ENOMEM;
        return false;
    }
    if (mmap(reserved, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, file.Get(), 0) == MAP_FAILED) {
        const int saved = errno;
        UnguardView(guard);
        munmap(reserved, length);
        errno = saved;
        return false;
    }
    data_ = static_cast<std::uint8_t*>(reserved);
    size_ = length;
    guard_ = guard;
    return true;
}

int ReadOnlyMapping::Failure() const
{
    return guard_ >= 0 ? guardedViews[guard_].failure.load(std::memory_order_relaxed) : 0;
}

void ReadOnlyMapping::Release() noexcept
{
    if (data_ != nullptr) {
        const int saved = errno;
        if (guard_ >= 0) {
            UnguardView(guard_);
            guard_ = -1;
        }
        munmap(data_, size_);
        errno = saved;
        data_ = nullptr;
        size_ = 0;
    }
}

namespace {

// Reads by readSome(done) (the count of bytes it got, 0 at the end, -1 on an error) until `size` bytes or the end,
// resuming after interruptions.
template <typename ReadSome>
std::int64_t ReadWhole(std::size_t size, ReadSome readSome)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = readSome(done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace

std::int64_t ReadUpTo(const FileDescriptor& file, char* data, std::size_t size)
{
    return ReadWhole(size, [&](std::size_t done) { return read(file.Get(), data + done, size - done); });
}

std::int64_t ReadUpToAt(const FileDescriptor& file, std::uint64_t offset, char* data, std::size_t size)
{
    constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > kLargestOffset || size > kLargestOffset - offset) {
        errno = EINVAL;
        return -1;
    }
    if (const int fault = detail::InjectedReadFault(offset, size); fault != 0) {
        errno = fault;
        return -1;
    }
    return ReadWhole(size, [&](std::size_t done) {
        return pread(file.Get(), data + done, size - done, static_cast<off_t>(offset + done));
    });
}

}  // namespace quorrin
