#include "platform/local_time.h"

#include <cstddef>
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
    const int year = local.tm_year + 1900;
    if (year < 0 || year > 9999) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour, local.tm_min, local.tm_sec);
        text = buffer;
        return true;
    }
    // What the format above gives, without its cost: every file of a filing run that has no picture date comes here
    // twice.
    char buffer[] = "yyyy-MM-dd HH:mm:ss";
    const auto put = [&buffer](std::size_t at, int value, int digits) {
        for (int k = digits - 1; k >= 0; --k, value /= 10) {
            buffer[at + static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
        }
    };
    put(0, year, 4);
    put(5, local.tm_mon + 1, 2);
    put(8, local.tm_mday, 2);
    put(11, local.tm_hour, 2);
    put(14, local.tm_min, 2);
    put(17, local.tm_sec, 2);
    text.assign(buffer, sizeof buffer - 1);
    return true;
}

}  // namespace quorrin
