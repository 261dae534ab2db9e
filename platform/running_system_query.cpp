#include "platform/windows_version_facts.h"

namespace quorrin::detail {

// Not Windows: the version query fails, and nothing else is asked.
WindowsVersionFacts QueryRunningSystem() { return WindowsVersionFacts{}; }

}  // namespace quorrin::detail
