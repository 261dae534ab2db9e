#pragma once
// The process's user-interface message filter: which window messages may reach this process from processes of
// lower integrity (a file manager running with fewer rights, for one).
//
// On Windows this is ChangeWindowMessageFilter. Elsewhere there is no such filter: the call does nothing but is
// recorded, so that tests can see which messages were let through and in which order.

#include <cstdint>
#include <vector>

namespace quorrin {

constexpr std::uint32_t kMessageFilterAdd = 1;     // MSGFLT_ADD
constexpr std::uint32_t kMessageFilterRemove = 2;  // MSGFLT_REMOVE

// Adds (kMessageFilterAdd) or removes a message. True when the filter took the change.
bool ChangeWindowMessageFilter(std::uint32_t message, std::uint32_t action);

struct MessageFilterChange {
    std::uint32_t message = 0;
    std::uint32_t action = 0;
    bool operator==(const MessageFilterChange&) const = default;
};

// Every ChangeWindowMessageFilter call of this process so far, in order (since the last Clear).
std::vector<MessageFilterChange> RecordedMessageFilterChanges();
void ClearRecordedMessageFilterChanges();

}  // namespace quorrin
