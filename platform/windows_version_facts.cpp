#include "platform/windows_version_facts.h"

#include <mutex>

namespace quorrin {

namespace {

std::mutex& StandInMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<WindowsVersionFacts>& StandInFacts()
{
    static std::optional<WindowsVersionFacts> facts;
    return facts;
}

}  // namespace

WindowsVersionFacts GatherWindowsVersionFacts()
{
    std::lock_guard lock(StandInMutex());
    if (StandInFacts()) {
        return *StandInFacts();
    }
    return detail::QueryRunningSystem();
}

ScopedWindowsVersionFacts::ScopedWindowsVersionFacts(const WindowsVersionFacts& facts)
{
    std::lock_guard lock(StandInMutex());
    previous_ = StandInFacts();
    StandInFacts() = facts;
}

// Puts back what the constructor found, so nested objects must end in reverse order of creation.
ScopedWindowsVersionFacts::~ScopedWindowsVersionFacts()
{
    std::lock_guard lock(StandInMutex());
    StandInFacts() = previous_;
}

}  // namespace quorrin
