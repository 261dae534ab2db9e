// What both systems share of reading open files: comparing two of them, through ReadUpToAt, and the read faults that
// tests inject.
#include "platform/file_descriptor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace quorrin {

namespace {

std::atomic<detail::ReadFaultHook> readFaultHook{nullptr};

}  // namespace

namespace detail {

void SetReadFaultHook(ReadFaultHook hook) { readFaultHook.store(hook); }

int InjectedReadFault(std::uint64_t offset, std::size_t size)
{
    const ReadFaultHook hook = readFaultHook.load(std::memory_order_relaxed);
    return hook != nullptr ? hook(offset, size) : 0;
}

}  // namespace detail

ContentMatch CompareFileContents(const FileDescriptor& a, const FileDescriptor& b, std::int64_t size)
{
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 18;
    std::uint64_t left = static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0));
    // Each read asks for one byte more than the size leaves, so that the read that meets the end confirms it.
    const auto chunk = static_cast<std::size_t>(std::min(kChunk, left + 1));
    const auto buffers = std::make_unique_for_overwrite<char[]>(2 * chunk);
    char* bytesA = buffers.get();
    char* bytesB = bytesA + chunk;
    std::uint64_t offset = 0;
    for (;;) {
        const auto ask = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, left + 1));
        const std::int64_t readA = ReadUpToAt(a, offset, bytesA, ask);
        const std::int64_t readB = readA < 0 ? -1 : ReadUpToAt(b, offset, bytesB, ask);
        if (readA < 0 || readB < 0) {
            return ContentMatch::Unreadable;
        }
        if (readA != readB || std::memcmp(bytesA, bytesB, static_cast<std::size_t>(readA)) != 0) {
            return ContentMatch::Differs;
        }
        if (static_cast<std::size_t>(readA) < ask) {
            return ContentMatch::Same;  // both ended here
        }
        offset += static_cast<std::uint64_t>(readA);
        left -= std::min(left, static_cast<std::uint64_t>(readA));
    }
}

}  // namespace quorrin
