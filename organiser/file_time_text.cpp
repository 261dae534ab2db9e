/*
 * Turns a file's two times into local texts, either read from a path or handed in already read.
 */
#include "organiser/file_time_text.h"

#include "platform/local_time.h"

#include <utility>

namespace quorrin {

bool ReadFileTimeTexts(const std::string& path, std::string& creationText, std::string& lastWriteText)
{
    FileTimes times;
    return ReadFileTimes(path, times) && FileTimeTexts(times, creationText, lastWriteText);
}

bool FileTimeTexts(const FileTimes& times, std::string& creationText, std::string& lastWriteText)
{
    // Converted into locals first: if only the last-write time fails, the caller's creation text
    // must not change either.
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
