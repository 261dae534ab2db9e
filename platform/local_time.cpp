#include "platform/local_time.h"

#include <cstdio>
#include <ctime>

namespace quorrin {

bool LocalTimeText(std::int64_t seconds, std::string& text)
{
    const std::time_t instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) {
        return false;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    text = buffer;
    return true;
}

}  // namespace quorrin
