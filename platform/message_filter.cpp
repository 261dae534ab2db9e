/*
 * Accepts each filter change and appends it to one process-wide list, with a single mutex covering
 * adding, reading and clearing.
 */
#include "platform/message_filter.h"

#include <mutex>

namespace quorrin {

namespace {

struct Record {
    std::mutex mutex;
    std::vector<MessageFilterChange> changes;
};

Record& TheRecord()
{
    static Record record;
    return record;
}

}  // namespace

bool ChangeWindowMessageFilter(std::uint32_t message, std::uint32_t action)
{
    Record& record = TheRecord();
    std::lock_guard lock(record.mutex);
    record.changes.push_back({message, action});
    return true;
}

std::vector<MessageFilterChange> RecordedMessageFilterChanges()
{
    Record& record = TheRecord();
    std::lock_guard lock(record.mutex);
    // The copy is made before the lock is released, so later changes cannot alter what the caller
    // gets.
    return record.changes;
}

void ClearRecordedMessageFilterChanges()
{
    Record& record = TheRecord();
    std::lock_guard lock(record.mutex);
    record.changes.clear();
}

}  // namespace quorrin
