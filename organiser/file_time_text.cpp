#include "organiser/file_time_text.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>

namespace quorrin {

namespace {

// "yyyy-MM-dd HH:mm:ss" of a UTC instant, on the local clock as it stood at that instant (the offset of that
// day, summer or winter, not the one of today). False when the instant lies outside the calendar.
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

}  // namespace

bool ReadFileTimeTexts(const std::string& path, std::string& creationText, std::string& lastWriteText)
{
    FileTimes times;
    return ReadFileTimes(path, times) && FileTimeTexts(times, creationText, lastWriteText);
}

bool FileTimeTexts(const FileTimes& times, std::string& creationText, std::string& lastWriteText)
{
    std::string creation;
    std::string lastWrite;
    if (!LocalTimeText(times.creation, creation) || !LocalTimeText(times.lastWrite, lastWrite)) {
        return false;
    }
    creationText = std::move(creation);
    lastWriteText = std::move(lastWrite);
    return true;
}

}  // namespace quorrin
