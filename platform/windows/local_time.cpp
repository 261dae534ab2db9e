// Local date texts on Windows: the time zone's rule for that instant (summer or winter time as it was then), as a
// POSIX system's local time gives it.
#include "platform/local_time.h"

#include "platform/windows/windows_calls.h"

#include <cstdio>

namespace quorrin {

bool LocalTimeText(std::int64_t seconds, std::string& text)
{
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    const FILETIME instant = windows::FileTimeOf(seconds, 0);
    if (seconds < -11644473600LL || !FileTimeToSystemTime(&instant, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        return false;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond);
    text = buffer;
    return true;
}

}  // namespace quorrin
